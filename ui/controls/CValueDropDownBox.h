#pragma once
// The face of a drop-down: a list of items (text, value, shown flag), the current item's
// text in capitals beside a small arrow, and the list opened as a popup menu by the owning
// control. The value 0xFFFF (or an empty text) marks a separator.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ui/controls/CValueComponent.h"

class CValueDropDownBox : public CValueComponent {
public:
    static constexpr int32_t kSeparatorValue = 0xFFFF;
    // Face styles: flat with a separate arrow button, one round button; any other value a
    // button face of that style with a separate arrow button.
    static constexpr int32_t kStyleFlat = 1;
    static constexpr int32_t kStyleRound = 4;

    CValueDropDownBox(CGenericControl* owner, CValueHolder* holder)
        : CValueComponent(owner, holder) {}

    void Paint(ControlDraw& draw) override;

    virtual int32_t GetStyle() { return style; }
    virtual int32_t& StyleRef() { return style; }
    virtual void SetStyle(int32_t v) { style = v; }
    virtual int32_t GetInset() { return inset; }
    virtual int32_t& InsetRef() { return inset; }
    virtual void SetInset(int32_t v) { inset = v; }
    // An item whose value is its index.
    virtual void AddItemText(const char16_t* text);
    virtual void AddItem(const char16_t* text, int32_t value, bool shown);
    virtual void AddSeparator();
    // The disabled values stay.
    virtual void ClearItems();
    virtual void SelectValue(int32_t value) { SetValue(value); }
    virtual void SetItemEnabled(int32_t value, bool enabled);
    virtual int32_t ItemCount() { return static_cast<int32_t>(texts.size()); }
    // The value of the item at the index, of the last item past either end, 0 for an empty
    // list.
    virtual int32_t GetItemValue(int32_t index);
    // The first item holding the current value; 0 when none does.
    virtual int32_t GetCurrentIndex();
    // The current item's text; empty for an empty list.
    virtual void GetItemText(std::u16string& out);
    // Shows the shown items as a menu below the box with the current one checked; a chosen
    // entry sets its value, closing the menu without a choice changes nothing.
    virtual void OpenList();

    int32_t GetCornerShape() const { return cornerShape; }
    void SetCornerShape(int32_t shape) { cornerShape = shape; }
    bool IsItemDisabled(int32_t value) const { return disabled.count(value) != 0; }

private:
    // The index of the first item with the value, -1 when none has it.
    int32_t FindValue(int32_t value) const;

    int32_t style = 0;
    int32_t inset = 0;
    std::vector<std::u16string> texts;
    std::vector<int32_t> values;
    std::vector<bool> shown;
    std::set<int32_t> disabled;
    int32_t cornerShape = 7;
};
