#pragma once
// The base of every button-like parameter control (check boxes, sliders, drop-downs): a
// skinned button that is also the value holder of what it edits. After each user edit the
// control calls NotifyValueChanged, which tells the dialog (OnValuesChanged) only for a
// control bound to a parameter value, and only on a real change or after a SetValue since
// the last notification; calling it again without either sends nothing. Controls bound to
// a plain int never call the dialog: their owners read the variable or take the command id.

#include <cstdint>

#include "ui/controls/CGenericButton.h"
#include "ui/controls/CValueHolder.h"

class CFilterParameterButton : public CGenericButton, public CValueHolder {
public:
    // The value noted before any notification, one no control takes, so the first
    // notification always reaches the dialog.
    static constexpr int32_t kNeverNotified = 0xEFFF;

    // Bound to the variable; the tooltip is the caption.
    CFilterParameterButton(CGenericContainer* parent, const char16_t* caption, int32_t* variable,
                           int32_t kind);
    // Bound to the value; the tooltip is the value's caption with its range, or the caption
    // when the value gives none.
    CFilterParameterButton(CGenericContainer* parent, const char16_t* caption, CValue* value,
                           int32_t kind);
    ~CFilterParameterButton() override;

    virtual bool GetSecondaryFlag() { return secondaryFlag; }
    virtual void SetSecondaryFlag(bool v) { secondaryFlag = v; }
    virtual bool IsNotifyEnabled() { return notifyEnabled; }
    virtual bool& NotifyEnabledRef() { return notifyEnabled; }
    virtual void SetNotifyEnabled(bool v) { notifyEnabled = v; }

    // The next notification reaches the dialog whatever the value (after the values were
    // replaced under the control).
    void ForgetNotified() {
        lastNotified = kNeverNotified;
        changed = true;
    }

    bool IsValueBound() override { return true; }
    void SetValue(int32_t value) override;
    void NotifyValueChanged() override;

private:
    int32_t lastNotified = kNeverNotified;
    bool changed = true;
    bool secondaryFlag = false;
    bool notifyEnabled;
};
