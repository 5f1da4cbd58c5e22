/*
 * Gives the portrait window's controls their wording, images and click behaviour on top of the
 * library's check box, drop-down and slider. The check boxes share one look, set in their
 * constructors, and derive text or image from the checked state whenever asked. The preset
 * drop-down applies a preset before passing the change on. The helpers at the end create a control
 * and hand it to its container.
 */
#include "products/portrait/PortraitWindowControls.h"

#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CPhotoApplication.h"
#include "foundation/CValueList.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CGenericContainer.h"

namespace velisse {

namespace {

// The look of the control library's image check boxes: 26 high with square corners.
constexpr int32_t kImageBoxHeight = 26;

void StyleImageCheckbox(CImageCheckbox& box) {
    box.SetHeight(kImageBoxHeight);
    box.SetFaceShape(0);
}

}  // namespace

CAutoMaskCheckBox::CAutoMaskCheckBox(CGenericContainer* parent, const char16_t* caption,
                                     CValue* value)
    : CImageCheckbox(parent, caption, value) {
    StyleImageCheckbox(*this);
}

CAutoMaskCheckBox::~CAutoMaskCheckBox() = default;

// Returns a reference, so both texts are static and outlive the call.
const std::u16string& CAutoMaskCheckBox::GetText() {
    static const std::u16string on = u"AutoMask On";
    static const std::u16string off = u"AutoMask Off";
    return IsChecked() ? on : off;
}

void CAutoMaskCheckBox::OnClick(UiPoint point) {
    if (!IsEnabled())
        return;
    const int32_t v = GetValue();
    if (!IsRadioMode()) {
        // Anything but Auto goes to Auto: 1 becomes 2, while 2 and 0 both become 1.
        SetValue(v == kAuto ? kCustom : kAuto);
    } else if (v != GetCheckedValue()) {
        SetValue(GetCheckedValue());
        NotifyValueChanged();
    }
    // The command, not the check box's own toggle: the window re-applies the mask values.
    CGenericButton::OnClick(point);
}

COnOffCheckBox::COnOffCheckBox(CGenericContainer* parent, const char16_t* caption, CValue* value)
    : CImageCheckbox(parent, caption, value) {
    StyleImageCheckbox(*this);
}

COnOffCheckBox::~COnOffCheckBox() = default;

const std::u16string& COnOffCheckBox::GetText() {
    static const std::u16string on = u"On";
    static const std::u16string off = u"Off";
    return IsChecked() ? on : off;
}

CPickerButton::CPickerButton(CGenericContainer* parent, const char16_t* caption, int32_t* variable)
    : CImageCheckbox(parent, caption, variable) {
    StyleImageCheckbox(*this);
}

CPickerButton::~CPickerButton() = default;

// Drops the thousands digit before theming: 10008 and 11008 both reduce to 10008, so an image
// already moved on is not moved twice.
int64_t CPickerButton::ThemedImage(int64_t image, int32_t theme, bool checked) {
    const int64_t plain = image % 1000 + image / 10000 * 10000;
    return theme == 1 && checked ? plain + 1000 : plain;
}

int64_t CPickerButton::GetImage() {
    // Stays 0, the unthemed look, when the application, its preferences or the theme value is
    // absent.
    int32_t theme = 0;
    if (CControlApplication* application = GetApplication()) {
        if (CValueList* preferences = application->GetPreferences()) {
            if (const CValue* value = preferences->Find(kThemePreference))
                theme = value->GetValue(value->currentLevel);
        }
    }
    return ThemedImage(CImageCheckbox::GetImage(), theme, IsChecked());
}

CFilterEnhPresetDropDown::CFilterEnhPresetDropDown(CGenericContainer* parent,
                                                   const char16_t* caption, int32_t* variable)
    : CFilterDropDown(parent, caption, variable) {}

CFilterEnhPresetDropDown::~CFilterEnhPresetDropDown() = default;

void CFilterEnhPresetDropDown::NotifyValueChanged() {
    const int32_t id = GetValue();
    // Id 0 or a disabled control skips the preset, but the base class is still notified.
    if (IsEnabled() && id != 0) {
        // Applied before the base notification, so the preset's values are in place when the
        // change is passed on.
        dusmere::CFilterPresetButton::ApplyBuiltinPreset(this, id);
    }
    CFilterDropDown::NotifyValueChanged();
}

void CFilterEnhPresetDropDown::SetLabelWidth(int32_t width) {
    if (CaptionLabel() != nullptr)
        CFilterDropDown::SetLabelWidth(width);
}

CPortaitSizeSlider::CPortaitSizeSlider(CGenericContainer* parent, const char16_t* caption,
                                       CValue* value, int32_t kind)
    : CFilterSliderWithText(parent, caption, value, kind) {}

CPortaitSizeSlider::~CPortaitSizeSlider() = default;

const char16_t* CPortaitSizeSlider::SizeText(int32_t value, int32_t min, int32_t max,
                                             bool zeroIsAuto) {
    // For 0..100 the third is 33: up to 33 is Small, 34 to 66 Medium, 67 and above Large. The
    // limits count from 0, so the parts are even when min is 0.
    const int32_t third = (max - min) / 3;
    // Must come before the comparisons, as 0 would otherwise read as Small.
    if (zeroIsAuto && value == 0)
        return u"Auto";
    if (value <= third)
        return u"Small";
    if (value <= 2 * third)
        return u"Medium";
    return u"Large";
}

void CPortaitSizeSlider::UpdateText() {
    // The slider's edit flag decides whether 0 reads as Auto.
    TextLabel().SetText(SizeText(GetValue(), GetMin(), GetMax(), GetEditFlag()));
}

CPickerButton* AddPickerButton(CGenericContainer* container, const char16_t* caption,
                               int32_t* variable) {
    return static_cast<CPickerButton*>(
        container->AddChildOrDelete(new CPickerButton(container, caption, variable)));
}

COnOffCheckBox* AddOnOffCheckBox(CGenericContainer* container, const char16_t* caption,
                                 uint32_t key, CValueList& values) {
    CValue* value = values.Find(key);
    // Checked before anything is created, so no switch exists without a value behind it.
    if (value == nullptr)
        return nullptr;
    const char16_t* text = caption != nullptr ? caption : value->label.c_str();
    return static_cast<COnOffCheckBox*>(
        container->AddChildOrDelete(new COnOffCheckBox(container, text, value)));
}

}  // namespace velisse
