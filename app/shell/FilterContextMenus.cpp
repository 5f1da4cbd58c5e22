/*
 * Hands out four menu providers through a registry keyed by name, and fills a menu when a
 * provider's FillMenu is called. Three of them share FillSliderMenu and differ only in the flags
 * they pass; the fourth lists its zoom and layout commands itself. The items carry only a label, a
 * command id and a shortcut or hint, so nothing here changes a slider or the preview.
 */
#include "app/shell/FilterContextMenus.h"

#include "platform/ui/VirtualKeys.h"

namespace {

namespace pf = qv::platform;
using namespace filtermenu;

// The name alone picks the provider: one already stored under it is returned whatever its class,
// hence the base-class pointer. Provider matters only when a new one has to be made.
template <typename Provider>
CContextMenuProvider* InstanceOf(const std::u16string& name) {
    return AcquireContextMenuProvider(name, [] { return new Provider(); });
}

// The slider menus: undo and redo, then the value commands, each group closed by a
// separator; the steps are named in the slider's unit.
void FillSliderMenu(CContextMenu& menu, bool withSetToZero, bool percent = false) {
    menu.AddContextMenuItem(u"Undo", kUndo, kMenuCtrl, 'Z', nullptr);
    menu.AddContextMenuItem(u"Redo", kRedo, kMenuCtrl, 'Y', nullptr);
    menu.AddSeparator();
    // Without this item the step commands follow the separator directly, so the group still has
    // entries.
    if (withSetToZero)
        menu.AddContextMenuItem(u"Set to zero (0)", kSetToZero, 0, 0, u"Double Click");
    // Only the label depends on percent; the id and shortcut stay the same, so the command handler
    // cannot tell a percentage slider from a plain one by the command.
    menu.AddContextMenuItem(percent ? u"Increase by 10 (+10%)" : u"Increase by 10 (+10)",
                            kIncreaseBy10, kMenuShift, pf::kKeyUp, nullptr);
    menu.AddContextMenuItem(percent ? u"Decrease by 10 (-10%)" : u"Decrease by 10 (-10)",
                            kDecreaseBy10, kMenuShift, pf::kKeyDown, nullptr);
    menu.AddSeparator();
}

}  // namespace

CContextMenuProvider* C1239ContextMenuProvider::Instance(const std::u16string& name) {
    return InstanceOf<C1239ContextMenuProvider>(name);
}

void C1239ContextMenuProvider::FillMenu(CContextMenu& menu) {
    FillSliderMenu(menu, true);
}

CContextMenuProvider* C1237ContextMenuProvider::Instance(const std::u16string& name) {
    return InstanceOf<C1237ContextMenuProvider>(name);
}

void C1237ContextMenuProvider::FillMenu(CContextMenu& menu) {
    FillSliderMenu(menu, true, true);
}

CContextMenuProvider* C1240ContextMenuProvider::Instance(const std::u16string& name) {
    return InstanceOf<C1240ContextMenuProvider>(name);
}

void C1240ContextMenuProvider::FillMenu(CContextMenu& menu) {
    FillSliderMenu(menu, false);
}

CContextMenuProvider* C1259ContextMenuProvider::Instance(const std::u16string& name) {
    return InstanceOf<C1259ContextMenuProvider>(name);
}

void C1259ContextMenuProvider::FillMenu(CContextMenu& menu) {
    menu.AddContextMenuItem(u"Zoom In", kZoomIn, kMenuCtrl, pf::kKeyPlus, nullptr);
    menu.AddContextMenuItem(u"Zoom Out", kZoomOut, kMenuCtrl, pf::kKeyMinus, nullptr);
    menu.AddSeparator();
    menu.AddContextMenuItem(u"Best Fit", kBestFit, kMenuCtrl, '0', nullptr);
    menu.AddContextMenuItem(u"10%", kZoom10, 0, 0, nullptr);
    menu.AddContextMenuItem(u"25%", kZoom25, 0, 0, nullptr);
    menu.AddContextMenuItem(u"50%", kZoom50, 0, 0, nullptr);
    // Shares the 0 key with Best Fit; Alt alone tells the two apart.
    menu.AddContextMenuItem(u"100%", kZoom100, kMenuCtrl | kMenuAlt, '0', nullptr);
    menu.AddContextMenuItem(u"200%", kZoom200, 0, 0, nullptr);
    menu.AddContextMenuItem(u"400%", kZoom400, 0, 0, nullptr);
    menu.AddSeparator();
    menu.AddContextMenuItem(u"Full Window", kFullWindow, kMenuCtrl | kMenuAlt, 'F', nullptr);
    menu.AddContextMenuItem(u"Split Horizontally", kSplitHorizontally, kMenuCtrl | kMenuAlt, 'H',
                            nullptr);
    menu.AddContextMenuItem(u"Split Vertically", kSplitVertically, kMenuCtrl | kMenuAlt, 'V',
                            nullptr);
}
