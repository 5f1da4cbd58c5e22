#pragma once
// A drop-down whose caption area is a text box: the user types a name or picks one from the
// list. While typing, the list shows only the names that begin with the typed text (ASCII
// letters compared without case) and opens; when nothing matches it closes and holds every
// name again. The caller fills and sorts the list and reads the final text through a buffer
// it registered.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/CGenericDropDown.h"
#include "ui/controls/CTextBox.h"

class CEditDropDown;

class CEditDropDownTextBox : public CTextBox {
public:
    CEditDropDownTextBox(CGenericContainer* parent, CEditDropDown* dropDown);

    bool OnKeyDown(int32_t key) override;
    // Runs after every key, so that the list follows the text.
    bool OnKeyUp(int32_t key) override;
    void OnFocusChanged(bool gained) override;
    void OnOutsideClick() override;
    // Placed by the drop-down.
    void SetRect(const UiRect& rect) override {}

private:
    CEditDropDown* dropDown;
};

class CEditDropDown : public CGenericDropDown {
public:
    CEditDropDown(CGenericContainer* parent, const char16_t* caption, CGenericDialog* ownerDialog);

    // The list's items; nothing happens before the list exists (the drop-down's Create).
    void AddItem(const char16_t* name);
    // Empty for an index off the list.
    std::u16string GetItemText(int32_t index);
    int32_t GetItemCount();
    void ClearItems();
    // By plain code-unit order of the names, equal names keeping their order; only the
    // names are kept.
    void SortItems();
    // The caller's buffer for the final text, of size characters; not owned.
    void SetTextBuffer(char16_t* buffer, int32_t size);
    // The text into the registered buffer: size - 1 characters at most and the terminator.
    void CopyTextToBuffer();
    // Keeps every name and leaves those that begin with the typed text.
    void FilterItems();
    // Puts every kept name back.
    void RestoreItems();

    void SetRect(const UiRect& rect) override;
    void SetText(const char16_t* text) override;
    const std::u16string& GetText() override;
    void OnItemSelected(CTreeItem* item, bool byUser) override;
    void ShowDropList(bool open) override;
    void Show(bool visible) override;
    void Enable(bool enabled) override;
    void RefreshDisplay() override;
    void TakeFocus() override;

    CEditDropDownTextBox* GetTextBox() { return textBox; }
    bool IsFiltered() const { return filtered; }
    bool IsNavigating() const { return navigating; }

private:
    friend class CEditDropDownTextBox;
    // The list selection moved by the arrow keys, without taking a name into the box.
    void Navigate(int32_t direction);
    void ReplaceItems(const std::vector<std::u16string>& names);

    CEditDropDownTextBox* textBox = nullptr;
    bool navigating = false;
    char16_t* textBuffer = nullptr;
    int32_t textBufferSize = 0;
    bool filtered = false;
    std::vector<std::u16string> savedNames;
};
