#pragma once
// The on/off and choice parameters' check box. In toggle mode a click makes any value other
// than 1 (a "mixed" -1 included) 1 and 1 0; in radio mode a click selects the box's checked
// value, and several boxes on one value with their own checked values form a radio group
// that nobody else keeps. A disabled box ignores clicks. The plain box draws a tick for any
// value above 0 and a filled square for a mixed value below 0; CImageCheckbox draws the
// same behaviour as a skinned button whose checked face shows IsChecked.

#include <cstdint>

#include "ui/controls/CFilterParameterButton.h"

class CFilterCheckbox : public CFilterParameterButton {
public:
    static constexpr int32_t kLayoutHeight = 16;

    CFilterCheckbox(CGenericContainer* parent, const char16_t* caption, int32_t* variable);
    CFilterCheckbox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CFilterCheckbox() override;

    virtual bool IsRadioMode() { return radioMode; }
    virtual void SetRadioMode(bool v) { radioMode = v; }
    virtual int32_t GetCheckedValue() { return checkedValue; }
    virtual int32_t& CheckedValueRef() { return checkedValue; }
    virtual void SetCheckedValue(int32_t v) { checkedValue = v; }

    // The value is the checked value.
    bool IsChecked() override;
    void OnClick(UiPoint point) override;
    void Paint(ControlDraw& draw) override;

private:
    bool radioMode = false;
    int32_t checkedValue = 1;
};

class CImageCheckbox : public CFilterCheckbox {
public:
    using CFilterCheckbox::CFilterCheckbox;
    void Paint(ControlDraw& draw) override;
};
