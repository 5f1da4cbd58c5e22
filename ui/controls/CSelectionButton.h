#pragma once
// The caption area of a list-choice drop-down: shows the current choice, and its input goes
// on to the drop-down, which places it over its caption rectangle.

#include <string>

#include "ui/controls/CPushButton.h"

class CComboDropDown;

class CSelectionButton : public CPushButton {
public:
    CSelectionButton(CGenericContainer* parent, const char16_t* caption, CComboDropDown* owner);

    virtual std::u16string GetDefaultText() { return defaultText; }
    virtual std::u16string& DefaultTextRef() { return defaultText; }
    // The caption shown while nothing is selected.
    virtual void SetDefaultText(std::u16string text) { defaultText = std::move(text); }

    void OnClick(UiPoint point) override;
    bool OnKeyDown(int32_t key) override;
    bool OnKeyUp(int32_t key) override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void SetRect(const UiRect& rect) override {}
    bool IsTabStop() override { return true; }
    void Paint(ControlDraw& draw) override;

    // The owner's caption rectangle with the owner's content inset.
    void Layout();
    // Two blanks and the selected item's name, or the default text.
    void UpdateCaption();

private:
    std::u16string defaultText;
    CComboDropDown* owner;
};
