#pragma once
// Popup menus: items with a command id and a text (a tab starts the accelerator column),
// separators and submenus, check marks and greyed items; shown at a screen point until the
// user picks an item or dismisses the menu. UI thread only; needs the widget application.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/NativeWindow.h"

namespace qv::platform {

class PopupMenu {
public:
    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    void AppendItem(std::u16string_view text, int32_t id);
    void AppendSeparator();
    // The submenu becomes part of this menu.
    void AppendSubmenu(std::u16string_view text, std::unique_ptr<PopupMenu> submenu);

    int ItemCount() const;
    // The command id of the item at a position; 0 for separators, submenus and positions
    // past the end.
    int32_t ItemId(int position) const;
    // The item with the command id, searched in submenus too; false when there is none.
    bool CheckItem(int32_t id, bool checked);
    bool EnableItem(int32_t id, bool enabled);
    bool SetItemText(int32_t id, std::u16string_view text);
    std::u16string ItemText(int32_t id) const;
    bool IsItemChecked(int32_t id) const;
    bool IsItemEnabled(int32_t id) const;

    // Shows the menu with its top-left corner at the screen point and waits: the command
    // id of the chosen item, 0 when the menu was dismissed.
    int32_t Track(NativeWindow* owner, WindowPoint screen);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// For tests and automation, while a menu is being tracked: picks the item with the command
// id (0 dismisses the menu). False when no menu is open or it has no such item.
bool ChooseInOpenMenu(int32_t id);

}  // namespace qv::platform
