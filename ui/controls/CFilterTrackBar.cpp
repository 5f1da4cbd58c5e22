/*
 * Turns wheel, step, arrow-key and double-click gestures into changes of the bound value.
 * StepValue and ResetValue only set the value and keep it in range; the handler that calls them
 * sends the notification afterwards, so a new gesture has to do both in that order.
 */
#include "ui/controls/CFilterTrackBar.h"

#include <algorithm>

#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/KeyState.h"

namespace {

int32_t Sign(int32_t v) {
    return (v > 0) - (v < 0);
}

}  // namespace

CFilterTrackBar::CFilterTrackBar(CGenericContainer* parent, const char16_t* caption,
                                 int32_t* variable, const char16_t* tooltip, int32_t min,
                                 int32_t max, int32_t, int32_t kind)
    : CFilterParameterButton(parent, caption, variable, kind) {
    SetOwnMin(min);
    SetOwnMax(max);
    SetTooltipText(tooltip);
}

CFilterTrackBar::CFilterTrackBar(CGenericContainer* parent, const char16_t* caption, CValue* value,
                                 int32_t kind)
    : CFilterParameterButton(parent, caption, value, kind) {}

CFilterTrackBar::~CFilterTrackBar() = default;

void CFilterTrackBar::StepValue(int32_t delta) {
    // The sum is taken in 64 bits, because a value of 2147483647 plus 1 would overflow int32_t
    // before the clamp could catch it.
    int64_t v = int64_t{GetValue()} + delta;
    if (v < GetMin())
        v = GetMin();
    if (v > GetMax())
        v = GetMax();
    SetValue(static_cast<int32_t>(v));
}

void CFilterTrackBar::ResetValue() {
    // 0 when the range holds it, else the range's end nearest to 0 (also for a range below
    // zero, which 0 would leave).
    SetValue(std::clamp(0, GetMin(), std::max(GetMin(), GetMax())));
    TakeFocus();
}

bool CFilterTrackBar::IsMenuCommandEnabled(int32_t id) {
    // Without a dialog there is no history to ask, so undo and redo are disabled; every other id
    // stays enabled.
    CGenericDialog* dialog = GetDialog();
    if (id == kMenuUndo)
        return dialog && dialog->CanUndo();
    if (id == kMenuRedo)
        return dialog && dialog->CanRedo();
    return true;
}

void CFilterTrackBar::OnLButtonDblClk(UiPoint) {
    if (!IsEnabled())
        return;
    ResetValue();
    NotifyValueChanged();
    RefreshDisplay();
}

void CFilterTrackBar::OnMouseWheel(UiPoint, int32_t notches) {
    // Only the direction of the wheel counts, not the distance: -3 notches with Shift step by -10,
    // not by -30.
    StepValue(Sign(notches) * (IsShiftKeyDown() ? 10 : 1));
    NotifyValueChanged();
}

void CFilterTrackBar::OnStep(UiPoint, int32_t count) {
    StepValue(10 * Sign(count));
    NotifyValueChanged();
}

bool CFilterTrackBar::OnKeyDown(int32_t key) {
    int32_t delta;
    if (key == qv::platform::kKeyUp)
        delta = 1;
    else if (key == qv::platform::kKeyDown)
        delta = -1;
    else
        return false;
    StepValue(delta * (IsShiftKeyDown() ? 10 : 1));
    NotifyValueChanged();
    return true;
}
