/*
 * Carries a user's change on a film-grain control over to the session values that depend on it and
 * tells the window. The drop-downs and the automatic check box fetch the value list with
 * SessionOf, write through SetIfPresent or an Apply function, and finish with ReportChange, or
 * with ReportChoice when other controls have new values to show. The two sliders first compare
 * themselves with the automatic value, then run the library's own notification. The Add functions
 * at the end create controls bound to an entry of a given list.
 */
#include "products/grain/FilmGrainPanelControls.h"

#include "app/shell/CPhotoApplication.h"
#include "foundation/CValue.h"
#include "foundation/FourCC.h"
#include "products/grain/AutoResolution.h"
#include "products/grain/SessionValues.h"
#include "ui/controls/CGenericDialog.h"

namespace kelvadi {

using qv::FourCC;

namespace {

constexpr int32_t kImageButtonHeight = 26;
constexpr int32_t kAutoResolutionStart = 1800;

void StyleAsImageButton(CImageCheckbox& box) {
    box.SetHeight(kImageButtonHeight);
    box.SetFaceShape(0);
}

// Null for a window that does not implement the host interface and also for a control without a
// dialog, so callers test the result.
CFilmGrainPanelHost* HostOf(CGenericControl* control) {
    return dynamic_cast<CFilmGrainPanelHost*>(control->GetDialog());
}

// The remembered custom values of the control's window; the defaults on another window.
CustomChoices& CustomOf(CGenericControl* control) {
    // Shared by all callers and returned as a mutable reference: it stays zero because the choices
    // here only read it. A "Custom" item on another window therefore has zeros as its remembered
    // values.
    static CustomChoices none;
    CFilmGrainPanelHost* host = HostOf(control);
    return host != nullptr ? host->GetCustomChoices() : none;
}

CValueList* SessionOf(CGenericControl* control) {
    CPhotoApplication* application = PhotoApplicationOf(control);
    return application != nullptr ? application->GetSession()->GetValues() : nullptr;
}

// immediate is true only for CImmediateSelectComboBox and its subclasses.
void ReportChange(CGenericControl* control, bool immediate) {
    if (CGenericDialog* dialog = control->GetDialog())
        dialog->OnValuesChanged(control->GetItemId(), immediate, true);
}

// After a choice wrote several values: the window shows them all, then takes the change.
void ReportChoice(CGenericControl* control) {
    if (CGenericDialog* dialog = control->GetDialog())
        dialog->RefreshValueDisplays();
    ReportChange(control, false);
}

// The automatic value that differs from the slider's switches automatic resolution off;
// true when it did. While automatic resolution is off there is nothing to compare with.
bool LeavesAutomatic(CFilterSlider* slider, bool resolution) {
    CPhotoApplication* application = PhotoApplicationOf(slider);
    CValueList* values = SessionOf(slider);
    // Both outputs start at this marker, so one that ComputeAutoValues leaves untouched reads as
    // "no automatic value" and not as a real 0.
    constexpr int32_t kNone = INT32_MIN;
    int32_t automaticResolution = kNone;
    int32_t automaticBlur = kNone;
    ComputeAutoValues(application, values, &automaticResolution, &automaticBlur);
    const int32_t automatic = resolution ? automaticResolution : automaticBlur;
    // With an automatic resolution of 2400, a slider at 2400 stops here and keeps 'kdAr'; at 2000
    // it goes on to clear it.
    if (automatic == kNone || slider->GetValue() == automatic)
        return false;
    SetIfPresent(*values, FourCC("kdAr"), 0);
    return true;
}

// A toner drop-down's choice; without a session it only shows its own value again.
void ChooseToner(CFilterDropDown* toner, const TonerKeys& keys, ToningPair CustomChoices::*custom) {
    CValueList* values = SessionOf(toner);
    if (values == nullptr) {
        toner->RefreshDisplay();
        return;
    }
    // The member pointer picks the shadows or the highlights pair out of the remembered choices,
    // which lets both toner drop-downs share this function.
    ApplyTonerChoice(*values, keys, toner->GetValue(), CustomOf(toner).*custom);
    ReportChoice(toner);
}

// The value is looked up first because it may have to supply the caption. A missing key or
// container creates nothing, so callers must accept null.
template <typename Control>
Control* AddBound(CGenericContainer* container, const char16_t* caption, int64_t key,
                  CValueList& list) {
    CValue* value = list.Find(key);
    if (container == nullptr || value == nullptr)
        return nullptr;
    const char16_t* shown = caption != nullptr ? caption : value->label.c_str();
    return static_cast<Control*>(container->AddChildOrDelete(new Control(container, shown, value)));
}

}  // namespace

CSaveParamCheckButton::CSaveParamCheckButton(CGenericContainer* parent, const char16_t* caption,
                                             CValue* value)
    : CImageCheckbox(parent, caption, value) {
    StyleAsImageButton(*this);
}

// 0 stands for no image. The comparison is with the checked value, not with nonzero: a box whose
// checked value is 2 shows no image at 1.
int64_t CSaveParamCheckButton::GetImage() {
    return GetValue() == GetCheckedValue() ? CImageCheckbox::GetImage() : 0;
}

int64_t CSaveParamCheckButton::GetDisabledImage() {
    return GetValue() == GetCheckedValue() ? CImageCheckbox::GetDisabledImage() : 0;
}

CAutoResCheckBox::CAutoResCheckBox(CGenericContainer* parent, const char16_t* caption,
                                   CValue* value)
    : CImageCheckbox(parent, caption, value) {
    StyleAsImageButton(*this);
}

int64_t CAutoResCheckBox::GetImage() {
    return GetValue() != 0 ? CImageCheckbox::GetImage() : 0;
}

int64_t CAutoResCheckBox::GetDisabledImage() {
    return GetValue() != 0 ? CImageCheckbox::GetDisabledImage() : 0;
}

// The starting resolution is written before the report, so the window finds it in the session when
// it handles the change. Turning the box off leaves 'kdRs' as it is and only enables the sliders
// again.
void CAutoResCheckBox::NotifyValueChanged() {
    CValueList* values = SessionOf(this);
    if (values == nullptr)
        return;
    const bool automatic = GetValue() != 0;
    if (automatic)
        SetIfPresent(*values, FourCC("kdRs"), kAutoResolutionStart);
    if (CFilmGrainPanelHost* host = HostOf(this)) {
        for (CGenericControl* slider : {host->GetResolutionSlider(), host->GetBlurSlider()}) {
            if (slider != nullptr)
                slider->Enable(!automatic);
        }
    }
    // The images depend on the value, so the box has to show itself again.
    RefreshDisplay();
    ReportChange(this, false);
}

CResolutionSlider::~CResolutionSlider() = default;

void CResolutionSlider::NotifyValueChanged() {
    if (PhotoApplicationOf(this) == nullptr)
        return;
    // Done before the base notification, so that whatever this triggers already finds 'kdAr' at 0.
    LeavesAutomatic(this, true);
    CFilterSlider::NotifyValueChanged();
}

CBlurSlider::~CBlurSlider() = default;

void CBlurSlider::NotifyValueChanged() {
    if (PhotoApplicationOf(this) == nullptr)
        return;
    // 'kdAr' was changed from outside its own check box, so the displays are refreshed to show the
    // new state.
    if (LeavesAutomatic(this, false)) {
        if (CGenericDialog* dialog = GetDialog())
            dialog->RefreshValueDisplays();
    }
    CFilterSlider::NotifyValueChanged();
}

CImmediateSelectComboBox::CImmediateSelectComboBox(CGenericContainer* parent,
                                                   const char16_t* caption, CValue* value,
                                                   uint32_t target)
    : CFilterDropDown(parent, caption, value), target(target) {}

// The target is named by key and need not be the value the control is bound to. A session without
// it stays unchanged, yet the change is still reported.
void CImmediateSelectComboBox::NotifyValueChanged() {
    CValueList* values = SessionOf(this);
    if (values == nullptr)
        return;
    SetIfPresent(*values, target, GetValue());
    ReportChange(this, true);
}

CFilmFormatSelectComboBox::CFilmFormatSelectComboBox(CGenericContainer* parent,
                                                     const char16_t* caption, CValue* value)
    : CImmediateSelectComboBox(parent, caption, value, FourCC("kdFf")) {}
CFilmFormatSelectComboBox::~CFilmFormatSelectComboBox() = default;

// Despite the class name the target is the grain density; the grain style 'kdGs' belongs to
// CGrainStyleSelectComboBox.
CFilmStyleSelectComboBox::CFilmStyleSelectComboBox(CGenericContainer* parent,
                                                   const char16_t* caption, CValue* value)
    : CImmediateSelectComboBox(parent, caption, value, FourCC("kdGd")) {}
CFilmStyleSelectComboBox::~CFilmStyleSelectComboBox() = default;

CGrainStyleSelectComboBox::CGrainStyleSelectComboBox(CGenericContainer* parent,
                                                     const char16_t* caption, CValue* value)
    : CImmediateSelectComboBox(parent, caption, value, FourCC("kdGs")) {}
CGrainStyleSelectComboBox::~CGrainStyleSelectComboBox() = default;

CLensFilterSelectComboBox::~CLensFilterSelectComboBox() = default;

void CLensFilterSelectComboBox::NotifyValueChanged() {
    CValueList* values = SessionOf(this);
    if (values == nullptr)
        return;
    // Item 3 "Yellow" takes its hue from kLensHues, item 9 "Custom" takes lensHue.
    ApplyLensChoice(*values, GetValue(), CustomOf(this).lensHue);
    ReportChoice(this);
}

CToneSelectComboBox::~CToneSelectComboBox() = default;

void CToneSelectComboBox::NotifyValueChanged() {
    CValueList* values = SessionOf(this);
    if (values == nullptr)
        return;
    // One choice can change nine values besides the drop-down's own, hence ReportChoice and not a
    // plain ReportChange.
    ApplyToneChoice(*values, GetValue(), CustomOf(this).tone);
    ReportChoice(this);
}

CToningSelectComboBox::~CToningSelectComboBox() = default;

void CToningSelectComboBox::NotifyValueChanged() {
    ChooseToner(this, kShadowsToner, &CustomChoices::shadows);
}

CToningHSelectComboBox::~CToningHSelectComboBox() = default;

void CToningHSelectComboBox::NotifyValueChanged() {
    ChooseToner(this, kHighlightsToner, &CustomChoices::highlights);
}

// Follows the same steps as AddBound, which cannot be used because the slider's constructor takes
// the kind as a further argument.
CFilterSlider* AddSlider(CGenericContainer* container, const char16_t* caption, int64_t key,
                         int32_t flag, CValueList& list) {
    CValue* value = list.Find(key);
    if (container == nullptr || value == nullptr)
        return nullptr;
    // With flag 1, a value from 0 to 100 gets kind 1 and one from -100 to 100 gets kind 3; with
    // flag 0 they get 0 and 2.
    const int32_t kind = value->min >= 0 ? flag : (flag != 0 ? 3 : 2);
    const char16_t* shown = caption != nullptr ? caption : value->label.c_str();
    return static_cast<CFilterSlider*>(
        container->AddChildOrDelete(new CFilterSlider(container, shown, value, kind)));
}

CSaveParamCheckButton* AddSaveParamCheckButton(CGenericContainer* container,
                                               const char16_t* caption, int64_t key,
                                               CValueList& list) {
    return AddBound<CSaveParamCheckButton>(container, caption, key, list);
}

CToningBox* AddToningBox(CGenericContainer* container, const char16_t* caption, int64_t key,
                         CValueList& list) {
    return AddBound<CToningBox>(container, caption, key, list);
}

CToningSelectComboBox* AddToningSelectComboBox(CGenericContainer* container,
                                               const char16_t* caption, int64_t key,
                                               CValueList& list) {
    return AddBound<CToningSelectComboBox>(container, caption, key, list);
}

CToningHSelectComboBox* AddToningHSelectComboBox(CGenericContainer* container,
                                                 const char16_t* caption, int64_t key,
                                                 CValueList& list) {
    return AddBound<CToningHSelectComboBox>(container, caption, key, list);
}

}  // namespace kelvadi
