#pragma once
// The control library's controls as the ux binder makes them: thin subclasses that call the
// elements' callbacks after the library has done its own part.

#include <functional>
#include <memory>
#include <string>

#include "foundation/CValue.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CGenericButton.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CSliderBar.h"
#include "ui/controls/CValueDropDownBox.h"
#include "ui/controls/CValueEditBox.h"
#include "ui/controls/CValueHolder.h"

namespace ux {
class item_text_provider;
}

class CPushButtonUX : public CPushButton {
public:
    using CPushButton::CPushButton;
    using CPushButton::OnClick;
    // The library's click (the command), then the click callback.
    void OnClick(UiPoint point) override;
    std::function<void()> click;
};

class CFilterCheckboxUX : public CFilterCheckbox {
public:
    CFilterCheckboxUX(CGenericContainer* parent, const char16_t* caption, int32_t* variable)
        : CFilterCheckbox(parent, caption, variable) {}
    // The library's notification, then the change callback with the value.
    void NotifyValueChanged() override;
    // The text while checked, the off text while not.
    const std::u16string& GetText() override;
    std::function<void(int)> changed;
    std::u16string offText;
};

class CFilterSliderUX : public CFilterSlider {
public:
    using CFilterSlider::CFilterSlider;
    void NotifyValueChanged() override;
    std::function<void(int)> changed;
};

class CValueDropDownBoxUX : public CValueDropDownBox {
public:
    using CValueDropDownBox::CValueDropDownBox;
    // The provider's text of the current item when there is a provider.
    void GetItemText(std::u16string& out) override;
    // Made before the drop-down it belongs to: the drop-down is its owner and holder.
    void Attach(CGenericControl* control, CValueHolder* valueHolder) {
        owner = control;
        holder = valueHolder;
    }
    ux::item_text_provider* provider = nullptr;
};

class CFilterDropDownUX : public CFilterDropDown {
public:
    using CFilterDropDown::CFilterDropDown;
    // The getter's and setter's value when they are set, the library's otherwise.
    int32_t GetValue() override;
    void SetValue(int32_t value) override;
    std::function<int()> getter;
    std::function<void(int)> setter;
};

// A numeric edit box of its own, bound to a parameter.
class CEditBoxUX : public CGenericButton {
public:
    CEditBoxUX(CGenericContainer* parent, const char16_t* caption, CValue* parameter);
    bool OnKeyDown(int32_t key) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void OnMouseMove(UiPoint point) override;
    bool OnSetCursor(UiPoint point) override;
    void SetRect(const UiRect& rect) override;
    void Paint(ControlDraw& draw) override;
    bool IsTabStop() override { return true; }
    CValueEditBox& Box() { return *box; }
    std::function<void(int)> changed;

private:
    // Repaints, and reports the value when it differs from before.
    void ReportIfChanged(int32_t before);
    // A mouse event for the box when it is inside it and the control is enabled, reported
    // when it changed the value.
    void ForwardMouse(UiPoint point, void (CValueEditBox::*handler)(UiPoint));

    CValueHolder holder;
    std::unique_ptr<CValueEditBox> box;
};

// A bare slider bar bound to a parameter.
class CGenericSliderUX : public CGenericButton {
public:
    CGenericSliderUX(CGenericContainer* parent, const char16_t* caption, CValue* parameter);
    void OnLButtonDown(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void SetRect(const UiRect& rect) override;
    void Paint(ControlDraw& draw) override;
    CSliderBarTouch& Bar() { return *bar; }
    bool IsDragging() const { return dragging; }
    std::function<void(int)> changed;

private:
    void Report();

    bool dragging = false;
    CValue fallback;  // edited when no parameter is given
    CValueHolder holder;
    std::unique_ptr<CSliderBarTouch> bar;
};

// A group of the ux tree: the library's group, on a darker or lighter shade of its colour.
class CGenericContainerUX : public CFilterParamGroup {
public:
    explicit CGenericContainerUX(CGenericContainer* parent, const char16_t* caption);
    // 0 the group's colour, 1 darker, 2 lighter.
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;
    int32_t shade = 0;
};
