/*
 * Builds popup menus on top of a platform menu and runs them over a control. Item texts are
 * composed with the shortcut behind a tab. The editing methods first check that the platform menu
 * is still there, because adding a menu as a submenu moves it out, and Reset supplies a fresh one.
 * Track shows the finished menu, then clears the dialog's mouse capture state before it returns
 * the command.
 */
#include "ui/controls/CContextMenu.h"

#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CGenericControl.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/DisplayScale.h"

namespace ui = qv::platform;

namespace {

std::u16string KeyName(int32_t key) {
    switch (key) {
        case ui::kKeyBackspace:
            return u"Backspace";
        case ui::kKeyTab:
            return u"Tab";
        case ui::kKeyEnter:
            return u"Enter";
        case ui::kKeyEscape:
            return u"Esc";
        case ui::kKeyEnd:
            return u"End";
        case ui::kKeyHome:
            return u"Home";
        case ui::kKeyLeft:
            return u"Left";
        case ui::kKeyUp:
            return u"Up";
        case ui::kKeyRight:
            return u"Right";
        case ui::kKeyDown:
            return u"Down";
        case ui::kKeyDelete:
            return u"Delete";
        case ui::kKeyAdd:
            return u"Num +";
        case ui::kKeySubtract:
            return u"Num -";
        case ui::kKeyPlus:
            return u"Plus";
        case ui::kKeyMinus:
            return u"Minus";
        default:
            break;
    }
    // The ten number pad digits follow each other, so kKeyNumpad0 + 7 gives "Num 7".
    if (key >= ui::kKeyNumpad0 && key <= ui::kKeyNumpad0 + 9)
        return u"Num " + std::u16string(1, static_cast<char16_t>(u'0' + key - ui::kKeyNumpad0));
    // Any other code is taken as the character itself: the key 'S' reads "S".
    return std::u16string(1, static_cast<char16_t>(key));
}

}  // namespace

std::u16string ContextMenuItemText(const char16_t* text, int32_t modifiers, int32_t key,
                                   const char16_t* extraText) {
    // "Copy" with kMenuCtrl | kMenuShift (6), key 'C' and extra text "Ins" gives "Copy", a tab and
    // "Ctrl+Shift+C, Ins". With key 0 the modifiers are ignored and only "Ins" follows the tab.
    std::u16string item = text != nullptr ? text : u"";
    const bool hasExtra = extraText != nullptr && *extraText != 0;
    if (key != 0 || hasExtra)
        item += u'\t';
    if (key != 0) {
        if ((modifiers & kMenuCtrl) != 0)
            item += u"Ctrl+";
        if ((modifiers & kMenuShift) != 0)
            item += u"Shift+";
        if ((modifiers & kMenuAlt) != 0)
            item += u"Alt+";
        item += KeyName(key);
    }
    if (hasExtra) {
        if (key != 0)
            item += u", ";
        item += extraText;
    }
    return item;
}

CContextMenu::CContextMenu() : menu(std::make_unique<ui::PopupMenu>()) {}

CContextMenu::~CContextMenu() = default;

void CContextMenu::AddContextMenuItem(const char16_t* text, int32_t id, int32_t modifiers,
                                      int32_t key, const char16_t* extraText) {
    if (menu)
        menu->AppendItem(ContextMenuItemText(text, modifiers, key, extraText), id);
}

void CContextMenu::AddSeparator() {
    if (menu)
        menu->AppendSeparator();
}

void CContextMenu::AddSubmenu(const char16_t* text, CContextMenu& submenu) {
    // Adding the same submenu a second time does nothing, since the first call took its platform
    // menu. Fill a submenu before adding it, as items added to it later are dropped.
    if (!menu || !submenu.menu)
        return;
    menu->AppendSubmenu(text != nullptr ? text : u"", std::move(submenu.menu));
}

ui::PopupMenu* CContextMenu::Reset() {
    // Destroys the previous platform menu, so pointers obtained earlier from Menu() or Reset()
    // become stale. This also makes a menu usable again after it was handed over as a submenu.
    menu = std::make_unique<ui::PopupMenu>();
    return menu.get();
}

int32_t CContextMenu::GetItemCount() {
    return menu ? menu->ItemCount() : 0;
}

int32_t CContextMenu::GetItemId(int32_t position) {
    return menu ? menu->ItemId(position) : 0;
}

void CContextMenu::CheckItem(int32_t id, bool checked) {
    if (menu)
        menu->CheckItem(id, checked);
}

void CContextMenu::EnableItem(int32_t id, bool enabled) {
    if (menu)
        menu->EnableItem(id, enabled);
}

void CContextMenu::SetItemText(int32_t id, const char16_t* text) {
    if (menu && text != nullptr)
        menu->SetItemText(id, text);
}

int32_t Track(CContextMenu* menu, CGenericControl* control, UiPoint point) {
    if (menu == nullptr || menu->Menu() == nullptr || control == nullptr)
        return 0;
    // A control without a window of its own borrows an ancestor's window for the coordinate
    // conversion.
    CGenericControl* windowed = control->HasWindow() ? control : control->GetWindowedAncestor();
    const DisplayScale s = GetDisplayScale();
    // The point is scaled to device units first, because the window-to-screen conversion does not
    // know the display scale.
    const ui::WindowPoint screen = ui::ClientToScreen(
        windowed->GetWindow(), {LogicalToDevice(point.x, s.x), LogicalToDevice(point.y, s.y)});
    ui::NativeWindow* dialogWindow = control->GetDialogWindow();
    const int32_t command = menu->Menu()->Track(dialogWindow, screen);
    // Only a capture held by this dialog's window is released; one held by another window is left
    // alone.
    if (dialogWindow != nullptr && ui::GetMouseCapture() == dialogWindow)
        ui::ReleaseMouseCapture();
    // The dialog's own record of a captured control is separate from the window capture and has to
    // be cleared as well.
    if (CGenericDialog* dialog = control->GetDialog())
        dialog->SetCapturedControl(nullptr);
    return command;
}
