/*
 * Applies a built-in preset on a click and picks the caption colour from the row's shared
 * selection when painting. The click hands the preset to the session and the window before the
 * checkbox's own click handling runs.
 */
#include "products/noise/CFilterPresetButton.h"

#include "app/shell/CPhotoApplication.h"
#include "foundation/CValue.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"

namespace dusmere {

namespace {

constexpr int32_t kDefaultLevel = -1;
constexpr int32_t kSelectedCaptionTheme = 1;

}  // namespace

CFilterPresetButton::CFilterPresetButton(CGenericContainer* parent, const char16_t* caption,
                                         int32_t* selected)
    : CFilterCheckbox(parent, caption, selected) {
    SetRadioMode(true);
    SetCheckedValue(kNoPreset);
}

CFilterPresetButton::~CFilterPresetButton() = default;

void CFilterPresetButton::ApplyBuiltinPreset(CGenericControl* control, int32_t id) {
    auto* application = dynamic_cast<CPhotoApplication*>(control->GetApplication());
    if (application == nullptr)
        return;
    // The selection is recorded before the window is told, so handlers of the change already find
    // the new id.
    if (CValue* selection = application->FindSessionValue(kSelectionKey))
        selection->values[kDefaultLevel] = id;
    application->GetSession()->ApplyPreset(id);
    if (CGenericDialog* window = control->GetDialog())
        window->OnValuesChanged(0, false, true);
}

// A disabled button, or one still without a preset id, skips the preset, but the click goes on to
// the base class.
void CFilterPresetButton::OnClick(UiPoint point) {
    const int32_t id = GetPresetId();
    if (IsEnabled() && id != kNoPreset)
        ApplyBuiltinPreset(this, id);
    CFilterCheckbox::OnClick(point);
}

void CFilterPresetButton::Paint(ControlDraw& draw) {
    if (GetValue() == GetPresetId()) {
        uint32_t color = 0;
        SetCaptionColor(static_cast<int32_t>(*draw.GetThemeColor(color, kSelectedCaptionTheme)));
    } else {
        SetCaptionColor(kNoColor);
    }
    // Goes straight to the generic button's painting, past the direct base class.
    CGenericButton::Paint(draw);
}

}  // namespace dusmere
