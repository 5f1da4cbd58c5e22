#pragma once
// A popup menu of a control: items with a command id, an optional key shortcut and an extra
// text in the accelerator column, separators and submenus. Every operation does nothing
// (and answers 0) once the menu is gone, e.g. after it was handed over as a submenu.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/PopupMenu.h"
#include "ui/controls/UiGeometry.h"

class CGenericControl;

// Modifier bits of a menu shortcut.
inline constexpr int32_t kMenuAlt = 1;
inline constexpr int32_t kMenuCtrl = 2;
inline constexpr int32_t kMenuShift = 4;

// The item text: the text, then after a tab the shortcut ("Ctrl+", "Shift+", "Alt+" and the
// key's name) and the extra text, separated by ", ". No tab without key or extra text.
std::u16string ContextMenuItemText(const char16_t* text, int32_t modifiers, int32_t key,
                                   const char16_t* extraText);

class CContextMenu {
public:
    CContextMenu();
    virtual ~CContextMenu();
    CContextMenu(const CContextMenu&) = delete;
    CContextMenu& operator=(const CContextMenu&) = delete;

    virtual void AddContextMenuItem(const char16_t* text, int32_t id, int32_t modifiers,
                                    int32_t key, const char16_t* extraText);
    virtual void AddSeparator();
    // Takes the other menu's items over as a submenu; the other menu holds none afterwards.
    virtual void AddSubmenu(const char16_t* text, CContextMenu& submenu);
    virtual qv::platform::PopupMenu* Reset();
    virtual int32_t GetItemCount();
    virtual int32_t GetItemId(int32_t position);
    virtual void CheckItem(int32_t id, bool checked);
    virtual void EnableItem(int32_t id, bool enabled);
    virtual void SetItemText(int32_t id, const char16_t* text);

    qv::platform::PopupMenu* Menu() { return menu.get(); }

private:
    std::unique_ptr<qv::platform::PopupMenu> menu;
};

// Shows the menu at a point of the control's window (logical units) and answers the chosen
// command, 0 when dismissed. Afterwards no window holds the mouse capture and the dialog
// has no captured control.
int32_t Track(CContextMenu* menu, CGenericControl* control, UiPoint point);
