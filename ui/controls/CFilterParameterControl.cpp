/*
 * Copies a parameter value's range, step and flags into a panel once, at construction, and keeps a
 * separate label in step with that panel. Create, Show and Enable act on the base control first
 * and then on the label, unless LabelFollowsState says otherwise.
 */
#include "ui/controls/CFilterParameterControl.h"

#include <string>

#include "foundation/CValue.h"
#include "ui/controls/ValueText.h"

CFilterParameterControl::CFilterParameterControl(CGenericContainer* parent, const char16_t* caption,
                                                 CValue* bound)
    : CGenericControl(parent, nullptr) {
    label = new CParamLabel(parent, caption, this);
    if (label->GetText().empty() && bound && !bound->label.empty())
        label->SetText((bound->label + u":").c_str());
    label->SetLabelValue(0);
    SetText(caption);
    value = bound;
    if (!bound)
        return;
    // Kind 1 with a minimum of -100 gives 1 | 2 = 3. Kind 3 does not set the percent flag, though
    // its tooltip range is in percent.
    flags = (bound->kind == 1 ? kFlagPercent : 0) | (bound->min < 0 ? kFlagSigned : 0);
    min = bound->min;
    max = bound->max;
    step = bound->step;
    // Percentages show their range in percent, other ranges as plain numbers, an on/off
    // value (maximum 1) its label alone.
    std::u16string tooltip;
    // The limits count steps, so -10 to 10 with a step of 5 is captioned as -50 to 50.
    if (bound->kind == 1 || bound->kind == 3)
        tooltip = RangeCaption(bound->longLabel, min * step, max * step, true);
    else if (bound->kind == 0 && max != 1)
        tooltip = RangeCaption(bound->longLabel, min * step, max * step, false);
    else
        tooltip = bound->longLabel;
    SetTooltipText(tooltip.c_str());
    label->SetTooltipText(tooltip.c_str());
}

CFilterParameterControl::~CFilterParameterControl() {
    delete label;
}

CValue* CFilterParameterControl::GetEditedValue() {
    // The reference is followed at each call, so a pointer replaced behind it takes effect at
    // once.
    return valueRef ? *valueRef : value;
}

void CFilterParameterControl::Create(bool refresh) {
    CGenericControl::Create(refresh);
    if (LabelFollowsState() && !label->HasWindow())
        label->Create(refresh);
}

void CFilterParameterControl::Show(bool visible) {
    const bool shown = visible && IsDrawingEnabled();
    CGenericControl::Show(shown);
    if (LabelFollowsState())
        label->Show(shown);
}

void CFilterParameterControl::Enable(bool enabled) {
    const bool on = enabled && IsInteractive();
    CGenericControl::Enable(on);
    if (LabelFollowsState())
        label->Enable(on);
}
