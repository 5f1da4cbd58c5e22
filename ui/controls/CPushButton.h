#pragma once
// A push button: a button that can be the dialog's default button, drawn emphasised then;
// its caption is centred.

#include "ui/controls/CGenericButton.h"

class CPushButton : public CGenericButton {
public:
    CPushButton(CGenericContainer* parent, const char16_t* caption);

    uint32_t* GetFocusColor(uint32_t& out, ControlDraw& draw) override;
    bool IsEmphasized() override;

    virtual bool IsDefault() { return isDefault; }
    virtual void SetDefault(bool value) { isDefault = value; }
    virtual int32_t GetExtraValue() { return extraValue; }
    virtual int32_t& ExtraValueRef() { return extraValue; }
    virtual void SetExtraValue(int32_t v) { extraValue = v; }

protected:
    bool isDefault = false;
    int32_t extraValue = 0;
};

// The default buttons of a dialog: OK ends it with 1 when it agrees, Cancel with 2.
class COKButton : public CPushButton {
public:
    using CPushButton::CPushButton;
    void OnClick(UiPoint point) override;
};

class CCancelButton : public CPushButton {
public:
    using CPushButton::CPushButton;
    void OnClick(UiPoint point) override;
};
