/*
 * Turns a check box into a selector of dialog previews. A click first writes the variable, then
 * tells the dialog, and only then runs the check box's own click handling.
 */
#include "ui/controls/CFilterPreviewButton.h"

#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"

CFilterPreviewButton::CFilterPreviewButton(CGenericContainer* parent, const char16_t* caption,
                                           int32_t* variable)
    : CFilterCheckbox(parent, caption, variable) {
    SetCheckedValue(-1);
    SetStyleValue(1);
}

CFilterPreviewButton::~CFilterPreviewButton() = default;

void CFilterPreviewButton::OnClick(UiPoint point) {
    if (!IsEnabled())
        return;
    SetValue(IsChecked() ? -1 : GetCheckedValue());
    if (CGenericDialog* dialog = GetDialog()) {
        dialog->SelectPreview(previewIndex);
        dialog->OnValuesChanged(0, false, true);
    }
    CFilterCheckbox::OnClick(point);
}

void CFilterPreviewButton::Paint(ControlDraw& draw) {
    uint32_t text;
    // Chosen again at each paint, so the caption also follows a selection that changed without a
    // click here.
    SetCaptionColor(IsChecked() ? static_cast<int32_t>(*draw.TextColor(text)) : kNoColor);
    CGenericButton::Paint(draw);
}
