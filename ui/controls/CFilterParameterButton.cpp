/*
 * Ties a skinned button to the value it edits and decides when an edit is reported to the dialog.
 * SetValue leaves a mark that NotifyValueChanged reads and clears.
 */
#include "ui/controls/CFilterParameterButton.h"

#include <string>

#include "ui/controls/CGenericDialog.h"

CFilterParameterButton::CFilterParameterButton(CGenericContainer* parent, const char16_t* caption,
                                               int32_t* variable, int32_t kind)
    : CGenericButton(parent, caption), CValueHolder(variable, kind), notifyEnabled(false) {
    SetTooltipText(caption);
}

CFilterParameterButton::CFilterParameterButton(CGenericContainer* parent, const char16_t* caption,
                                               CValue* value, int32_t kind)
    : CGenericButton(parent, caption), CValueHolder(value, kind), notifyEnabled(true) {
    std::u16string tooltip;
    GetCaption(tooltip);
    SetTooltipText(tooltip.empty() ? caption : tooltip.c_str());
}

CFilterParameterButton::~CFilterParameterButton() = default;

void CFilterParameterButton::SetValue(int32_t value) {
    CValueHolder::SetValue(value);
    // Set even when the value stays the same, so writing 5 over 5 still lets the next notification
    // through.
    changed = true;
}

void CFilterParameterButton::NotifyValueChanged() {
    const int32_t value = GetValue();
    if (notifyEnabled && (value != lastNotified || changed)) {
        if (CGenericDialog* dialog = GetDialog())
            dialog->OnValuesChanged(0, secondaryFlag, true);
    }
    // Read again after the dialog's handler has run, so a value it wrote meanwhile counts as
    // already notified.
    lastNotified = GetValue();
    changed = false;
}
