/*
 * Builds the preferences dialog: three tabbed pages of controls bound directly to the values in
 * the CPreferences object. An edit therefore changes the live preference at once, and
 * OnValuesChanged updates the dependent controls and repaints both this dialog and the main
 * window. BeginPages copies the values before any control exists; Cancel puts that copy back,
 * while OK writes the current values to disk. The Add helpers pass null along, so a preference or
 * container that is missing just leaves its control out.
 */
#include "app/presets/CVLPreferencesDialog.h"

#include <algorithm>

#include "app/presets/CMessageDialog.h"
#include "app/presets/CPrefCheckButton.h"
#include "app/presets/CPreferences.h"
#include "app/presets/DialogContentArea.h"
#include "foundation/Logger.h"
#include "platform/text/TextConversion.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CTabBar.h"
#include "ui/declarative/CTextLabel.h"
#include "ui/declarative/Ux2MessageDialog.h"

namespace {

constexpr int64_t kPreviewAt100Key = qv::FourCC("prXX");
// Neither this key nor kAskKey is in kResetKeys, so "Reset" leaves the answers about data sharing
// as they are.
constexpr int64_t kShareKey = qv::FourCC("prDc");
constexpr int64_t kAskKey = qv::FourCC("prDa");

// The display and file preferences that "Reset" returns to their defaults.
constexpr int64_t kResetKeys[] = {
    qv::FourCC("prTm"), qv::FourCC("prBl"), qv::FourCC("prPb"), qv::FourCC("prTb"),
    qv::FourCC("prTc"), qv::FourCC("prMm"), qv::FourCC("prMl"), qv::FourCC("prSe"),
    qv::FourCC("prTx"), qv::FourCC("prTi"), qv::FourCC("prTs"), qv::FourCC("prBo"),
    qv::FourCC("prBf"), qv::FourCC("prBb"), qv::FourCC("prJp"), qv::FourCC("prTC"),
    qv::FourCC("prLn"), qv::FourCC("prMe"), qv::FourCC("prXX")};

constexpr int32_t kMargin = 10;
constexpr int32_t kButtonHeight = 34;
constexpr int32_t kResetWidth = 90;
constexpr int32_t kIndent = 10;
constexpr int32_t kDropDownWidth = 230;
constexpr int32_t kDropDownHeight = 32;
constexpr int32_t kSliderWidth = 400;
constexpr int32_t kJpegSliderWidth = 300;
constexpr int32_t kLabelWidth = 100;
// The compression's longest item needs the room of a narrower caption.
constexpr int32_t kCompressionLabelWidth = 80;
constexpr int32_t kWideText = 400;

// A push button of the dialog: calls its dialog's action when clicked.
class CPreferencesPushButton : public CPushButton {
public:
    using Action = void (CVLPreferencesDialog::*)();
    // The action is a pointer to a dialog method without arguments. The button keeps a plain
    // pointer to the dialog and does not own it, so the dialog must outlive the button.
    CPreferencesPushButton(CGenericContainer* parent, const char16_t* caption,
                           CVLPreferencesDialog* dialog, Action action)
        : CPushButton(parent, caption), dialog(dialog), action(action) {}
    void OnClick(UiPoint) override { (dialog->*action)(); }

private:
    CVLPreferencesDialog* dialog;
    Action action;
};

// Sliders and drop-downs: of the size, left-aligned 10 in.
void PlaceLeft(CGenericControl& control, int32_t width, int32_t height) {
    control.SetWidth(width);
    control.SetHeight(height);
    control.SetHAlign(1);
    control.SetMarginLeft(kIndent);
}

// The theme and brightness are read at every paint: each control repaints.
void RedrawWithControls(CGenericDialog& dialog) {
    // Repainting the dialog is not relied on to reach its controls, so each registered control is
    // asked as well.
    dialog.Redraw(false, false);
    const CDialogControlCollection& controls = dialog.RegisteredControls();
    for (int32_t i = 0; i < controls.Count(); ++i)
        controls.At(i)->Redraw(false, false);
}

}  // namespace

// Opens the log folder.
class COpenLocationPushButton : public CPreferencesPushButton {
public:
    COpenLocationPushButton(CGenericContainer* parent, CVLPreferencesDialog* dialog)
        : CPreferencesPushButton(parent, u"Browse", dialog,
                                 &CVLPreferencesDialog::OpenLogLocation) {
        SetTooltipText(u"Open log location");
    }
};

// Returns the display and file preferences to their defaults.
class CResetDefaultPushButton : public CPreferencesPushButton {
public:
    CResetDefaultPushButton(CGenericContainer* parent, CVLPreferencesDialog* dialog)
        : CPreferencesPushButton(parent, u"Reset", dialog, &CVLPreferencesDialog::ResetToDefaults) {
    }
};

// The caption comes from the value's label; a null value gives an empty caption here, and
// UpdateText then leaves the text alone.
CJPEGQualitySlider::CJPEGQualitySlider(CGenericContainer* parent, CValue* value)
    : CFilterSliderWithText(parent, value != nullptr ? value->label.c_str() : u"", value, -1) {}

void CJPEGQualitySlider::UpdateText() {
    const CValue* value = GetValueSource();
    if (value == nullptr)
        return;
    // Shows the quality as a word instead of a number, judged within the value's own range.
    TextLabel().SetText(CVLPreferencesDialog::QualityText(value->GetValue(value->currentLevel),
                                                          value->min, value->max));
}

// The policy address starts as the default. It is copied into a label while the Analytics page is
// built, so a later change to the member does not reach the text shown.
CVLPreferencesDialog::CVLPreferencesDialog(CControlApplication* application,
                                           CPreferences* preferences)
    : CGenericDialog(application),
      preferences(preferences),
      privacyPolicyUrl(ux2::kDefaultPrivacyPolicyUrl) {}

const char16_t* CVLPreferencesDialog::BackgroundShadeName(int32_t v) {
    struct Shade {
        int32_t upTo;
        const char16_t* name;
    };
    static constexpr Shade kShades[] = {{5, u"Black"},       {20, u"Very Dark Gray"},
                                        {40, u"Dark Gray"},  {60, u"Medium Gray"},
                                        {80, u"Light Gray"}, {95, u"Very Light Gray"}};
    // The first limit that is not below v wins, so the table must stay in ascending order. Limits
    // are inclusive: 20 is "Very Dark Gray", 21 is "Dark Gray" and 96 passes them all to "White".
    // A negative value gives "Black".
    for (const Shade& shade : kShades)
        if (v <= shade.upTo)
            return shade.name;
    return u"White";
}

const char16_t* CVLPreferencesDialog::QualityText(int32_t v, int32_t lo, int32_t hi) {
    // Splits the range into thirds by whole-number division. For 6..12 a third is 2, so 6 to 8 are
    // "Medium", 9 and 10 "High", 11 "Very High" and 12 "Maximum". A range of one value has a third
    // of 0 and gives "Medium".
    const int32_t third = (hi - lo) / 3;
    if (v - lo <= third)
        return u"Medium";
    if (v - lo > 2 * third)
        return v == hi ? u"Maximum" : u"Very High";
    return u"High";
}

// Null both without a preferences object and for an unknown key, so callers need a single test.
CValue* CVLPreferencesDialog::Preference(int64_t key) {
    return preferences != nullptr ? preferences->Find(key) : nullptr;
}

void CVLPreferencesDialog::CreateControls() {
    SetButtonBar(this);
    // The pages are built before the buttons are added, and with them the copy of the values that
    // Cancel needs.
    BuildPages(this);
    AddOKButton();
    AddCancelButton();
    auto* reset =
        static_cast<CPushButton*>(AddChildOrDelete(new CResetDefaultPushButton(this, this)));
    if (reset != nullptr) {
        reset->SetWidth(kResetWidth);
        // Puts the button in the left group of the button bar, apart from OK and Cancel.
        leftButtons.push_back(reset);
    }
    // One loop gives the buttons the same height, skipping any that could not be made.
    for (CGenericControl* button : {okButton, cancelButton, static_cast<CGenericControl*>(reset)})
        if (button != nullptr)
            button->SetHeight(kButtonHeight);
}

void CVLPreferencesDialog::OnWindowCreated() {
    CGenericDialog::OnWindowCreated();
    // The size has to be set before the content area is measured, because the tabs and the button
    // bar are laid out within the resulting window.
    SetSizeAndPlace(kWidth, kHeight, true);
    const UiRect area = DialogContentArea(*this, kMargin);
    if (tabs != nullptr) {
        // The tab strip and the host of its pages are laid out together as two parts of the
        // content area.
        const std::vector<CGenericControl*> parts = {tabs, tabs->GetPageHost()};
        LayoutChildren(&area, 0, 0, nullptr, &parts, false);
        tabs->SelectTab(0);
    }
    LayoutButtonBar(nullptr, false);
}

bool CVLPreferencesDialog::BeginPages(CGenericContainer* container) {
    // Taken before any control is bound, so it holds the values as they were when the dialog
    // opened. CanCancel restores from this copy.
    if (preferences != nullptr)
        savedValues.entries = preferences->entries;
    tabs = AddTabBar(container);
    if (tabs == nullptr)
        return false;
    tabs->SetHeight(tabs->GetTabHeight());
    tabs->SetPageHeight(kPageHeight);
    return true;
}

void CVLPreferencesDialog::BuildPages(CGenericContainer* container) {
    if (!BeginPages(container))
        return;
    BuildInterfacePage();
    BuildAnalyticsPage();
    BuildFileSettingsPage();
    // Brings the brightness slider and the shade name into line with the current values; until
    // this call the shade label is empty.
    OnValuesChanged(0, true, true);
}

void CVLPreferencesDialog::BuildInterfacePage() {
    CFilterParamGroup* page = AddPage(u"Interface");
    if (CFilterParamGroup* theme = AddGroup(page, u"Color Theme")) {
        AddDropDown(theme, kThemeKey, u"Select Theme", kLabelWidth);
        // Kept in a member because OnValuesChanged enables or disables it with the theme. It stays
        // null when the preference does not exist.
        brightnessSlider = AddSlider(theme, kBrightnessKey, kLabelWidth);
    }
    if (CFilterParamGroup* preview = AddGroup(page, u"Preview")) {
        AddSlider(preview, kBackgroundKey, kLabelWidth);
        // Starts empty; OnValuesChanged fills in the name of the shade that the slider above
        // selects.
        backgroundLabel = AddText(preview, u"", 100, 15);
        if (backgroundLabel != nullptr) {
            backgroundLabel->SetHAlign(1);
            backgroundLabel->SetMarginLeft(120);
        }
        AddCheckRow(preview, kPreviewAt100Key, u"Open preview at 100%", 150, 32);
    }
}

void CVLPreferencesDialog::BuildAnalyticsPage() {
    CFilterParamGroup* page = AddPage(u"Analytics");
    if (CFilterParamGroup* diagnostics = AddGroup(page, u"Diagnostics")) {
        AddText(diagnostics, u"Location", kWideText, 20);
        std::u16string folder =
            qv::platform::Utf8ToUtf16(helper::Logger::get_log_folder().string());
        // Changes only the text on the page. OpenLogLocation asks the logger for the folder again
        // and does not use this form.
        std::replace(folder.begin(), folder.end(), u'\\', u'/');
        AddText(diagnostics, folder.c_str(), kWideText, 20);
        if (CGenericControl* browse =
                diagnostics->AddChildOrDelete(new COpenLocationPushButton(diagnostics, this))) {
            browse->SetWidth(100);
            browse->SetHeight(kButtonHeight);
            browse->SetHAlign(1);
        }
    }
    if (CFilterParamGroup* sharing = AddGroup(page, u"Data sharing")) {
        AddText(sharing,
                u"Please help us improve your experience with our products, services and customer "
                u"support by automatically sending diagnostic and usage data.",
                kWideText, 34);
        // The maker passed here puts a CDCCheckBox in the row, the box for a preference that can
        // still be -1, meaning not asked yet.
        AddCheckRow(sharing, kShareKey, u"Share diagnostic and usage data", kWideText, 20, 0,
                    [](CGenericContainer* row, CValue* value) -> CPrefCheckButton* {
                        return new CDCCheckBox(row, value);
                    });
        // Composed once, from the address held at this moment.
        const std::u16string policy =
            u"By checking this box, I agree to the privacy policy.\nFor more information please "
            u"visit " +
            privacyPolicyUrl + u".";
        AddText(sharing, policy.c_str(), kWideText, 40);
        askCheckBox = AddCheckRow(sharing, kAskKey, u"Ask me about sharing data.", kWideText, 20, 0,
                                  [](CGenericContainer* row, CValue* value) -> CPrefCheckButton* {
                                      return new CDCCheckBox(row, value);
                                  });
    }
}

void CVLPreferencesDialog::BuildFileSettingsPage() {
    CFilterParamGroup* page = AddPage(u"File Settings");
    if (CFilterParamGroup* batch = AddGroup(page, u"Batch Settings"))
        AddCheckRow(batch, kLastParamsKey, u"Use Parameters From Last Session As Default", 350, 32);
    if (CFilterParamGroup* jpeg = AddGroup(page, u"JPEG Settings"))
        AddQualitySlider(jpeg, kJpegKey);
    if (CFilterParamGroup* tiff = AddGroup(page, u"Tiff Settings"))
        AddDropDown(tiff, kTiffKey, u"Compression", kCompressionLabelWidth);
}

// Null when there is no tab bar or the tab could not be added. AddGroup accepts that null, so the
// page's groups are then skipped without further checks.
CFilterParamGroup* CVLPreferencesDialog::AddPage(const char16_t* title) {
    CTabStrip* tab = tabs != nullptr ? tabs->AddTab(title, nullptr, title, true) : nullptr;
    CFilterParamGroup* page = tab != nullptr ? tab->GetPage() : nullptr;
    if (page != nullptr) {
        // Two small blank controls keep the first group away from the top of the page.
        page->AddBlankControl(3);
        page->AddBlankControl(3);
    }
    return page;
}

CFilterParamGroup* CVLPreferencesDialog::AddGroup(CGenericContainer* page, const char16_t* title) {
    if (page == nullptr)
        return nullptr;
    CFilterParamGroup* group = AddFilterParamGroup(page, title);
    if (group != nullptr)
        group->SetHAlign(0);
    return group;
}

CFilterDropDown* CVLPreferencesDialog::AddDropDown(CGenericContainer* group, int64_t key,
                                                   const char16_t* caption, int32_t labelWidth) {
    // Looked up before anything is created: a preference that is not in the list gets no
    // drop-down, and the caller receives null.
    CValue* value = Preference(key);
    if (group == nullptr || value == nullptr)
        return nullptr;
    // A null caption falls back to the value's own label.
    auto* dropDown = static_cast<CFilterDropDown*>(group->AddChildOrDelete(
        new CFilterDropDown(group, caption != nullptr ? caption : value->label.c_str(), value)));
    if (dropDown != nullptr) {
        dropDown->SetLabelWidth(labelWidth);
        PlaceLeft(*dropDown, kDropDownWidth, kDropDownHeight);
    }
    return dropDown;
}

CFilterSlider* CVLPreferencesDialog::AddSlider(CGenericContainer* group, int64_t key,
                                               int32_t labelWidth, int32_t style) {
    CValue* value = Preference(key);
    if (group == nullptr || value == nullptr)
        return nullptr;
    // The slider is bound to the value itself, so moving it changes the preference in memory at
    // once.
    auto* slider = static_cast<CFilterSlider*>(
        group->AddChildOrDelete(new CFilterSlider(group, value->label.c_str(), value, style)));
    if (slider != nullptr) {
        slider->SetLabelWidth(labelWidth);
        PlaceLeft(*slider, kSliderWidth, CFilterSlider::kRowHeight);
    }
    return slider;
}

CJPEGQualitySlider* CVLPreferencesDialog::AddQualitySlider(CGenericContainer* group, int64_t key) {
    CValue* value = Preference(key);
    if (group == nullptr || value == nullptr)
        return nullptr;
    // Unlike the other sliders it gets no label width, and it is given the taller row meant for a
    // slider with text.
    auto* slider = static_cast<CJPEGQualitySlider*>(
        group->AddChildOrDelete(new CJPEGQualitySlider(group, value)));
    if (slider != nullptr)
        PlaceLeft(*slider, kJpegSliderWidth, CFilterSliderWithText::kTextRowHeight);
    return slider;
}

// The plain maker for AddCheckRow: any function of this form can supply a different kind of box
// for the row.
CPrefCheckButton* CVLPreferencesDialog::MakePrefCheckButton(CGenericContainer* row, CValue* value) {
    return new CPrefCheckButton(row, value);
}

CPrefCheckButton* CVLPreferencesDialog::AddCheckRow(CGenericContainer* group, int64_t key,
                                                    const char16_t* text, int32_t labelWidth,
                                                    int32_t labelHeight, int32_t gap,
                                                    CheckBoxMaker make) {
    CValue* value = Preference(key);
    if (group == nullptr || value == nullptr)
        return nullptr;
    // The box and its text sit in a group of their own, without frame or title, so that they lie
    // side by side within the surrounding group.
    CFilterParamGroup* row = AddFilterParamGroup(group, u"");
    if (row == nullptr)
        return nullptr;
    row->SetFramed(false);
    row->SetDirection(1);
    row->SetGap(0);
    row->SetHAlign(0);
    auto* box = static_cast<CPrefCheckButton*>(row->AddChildOrDelete(make(row, value)));
    if (box != nullptr)
        box->SetVAlign(3);
    // A gap of 0 adds no control at all, leaving the text directly beside the box.
    if (gap != 0)
        row->AddBlankControl(gap);
    // The caption is a separate label, as the box itself is created with an empty one.
    if (auto* label = static_cast<CTextLabel*>(AddText(row, text, labelWidth, labelHeight))) {
        label->SetMultiLine(false);  // centred beside the box
        label->SetVAlign(3);
    }
    return box;
}

// Returns the base control type; callers that need label functions cast it back to CTextLabel.
CGenericControl* CVLPreferencesDialog::AddText(CGenericContainer* group, const char16_t* text,
                                               int32_t width, int32_t height) {
    if (group == nullptr)
        return nullptr;
    CGenericControl* label = group->AddChildOrDelete(new CTextLabel(group, text));
    if (label != nullptr) {
        label->SetWidth(width);
        label->SetHeight(height);
        label->SetHAlign(1);
    }
    return label;
}

void CVLPreferencesDialog::OnValuesChanged(int32_t, bool, bool) {
    if (brightnessSlider != nullptr) {
        const CValue* theme = Preference(kThemeKey);
        // Brightness can be set only for theme value 0. A missing theme preference counts as 0,
        // which keeps the slider usable.
        const bool black = theme == nullptr || theme->GetValue(theme->currentLevel) == 0;
        // Enable is called only when the state differs, so ordinary value changes do not touch the
        // slider's state.
        if (brightnessSlider->IsEnabled() != black)
            brightnessSlider->Enable(black);
    }
    if (backgroundLabel != nullptr) {
        if (const CValue* background = Preference(kBackgroundKey))
            backgroundLabel->SetText(
                BackgroundShadeName(background->GetValue(background->currentLevel)));
    }
    RedrawWithControls(*this);
    // The main window is repainted as well, so a change can be seen there before OK is pressed.
    RedrawMainWindow();
}

void CVLPreferencesDialog::ResetToDefaults() {
    // Keys that are not in the list of preferences are passed over. Only memory changes here: OK
    // still has to save the defaults, and Cancel brings back the values from before the dialog.
    for (int64_t key : kResetKeys)
        if (CValue* value = Preference(key))
            value->SetValue(value->defaultValue);
    // The values were changed behind the controls' backs, so the displays are refreshed before the
    // dependent controls are updated.
    RefreshValueDisplays();
    OnValuesChanged(0, true, true);
}

void CVLPreferencesDialog::OpenLogLocation() {
    const std::filesystem::path folder = helper::Logger::get_log_folder();
    // Without a known log folder the click does nothing.
    if (!folder.empty())
        OpenDocument(qv::platform::Utf8ToUtf16(folder.string()).c_str());
}

bool CVLPreferencesDialog::CanOK() {
    if (preferences != nullptr) {
        // A failed save is reported but does not keep the dialog open. The base class still
        // decides, and the changed preferences stay in effect in memory.
        if (const FileStatus saved = SavePreferences(*preferences); !saved)
            ShowSaveFailure(qv::platform::Utf8ToUtf16(saved.message));
    }
    return CGenericDialog::CanOK();
}

void CVLPreferencesDialog::OnEndOK() {
    RedrawMainWindow();
}

// Handles the Cancel button and closing the window alike; fromClose is only handed on to the base
// class.
bool CVLPreferencesDialog::CanCancel(bool fromClose) {
    if (preferences != nullptr) {
        for (const CValue& saved : savedValues.entries) {
            // Each value is looked up by key instead of by position, and one that is no longer in
            // the list is skipped.
            CValue* value = preferences->Find(saved.key);
            if (value != nullptr && !(value->IsEqual(saved) && value->key == saved.key))
                static_cast<CValueData&>(*value) = static_cast<const CValueData&>(saved);
        }
        RefreshValueDisplays();
    }
    // The main window has been showing the edited values, so it must be repainted with the
    // restored ones.
    RedrawMainWindow();
    return CGenericDialog::CanCancel(fromClose);
}

void CVLPreferencesDialog::ShowSaveFailure(const std::u16string& message) {
    // Runs as a modal warning on top of this dialog, so CanOK continues only after the user has
    // closed it.
    CMessageDialog dialog(message, u"Preferences", CMessageDialog::kWarning, CMessageDialog::kOk,
                          GetApplication(), false);
    dialog.DoModal(this);
}

void CVLPreferencesDialog::RedrawMainWindow() {
    CControlApplication* application = GetApplication();
    CGenericDialog* window = application != nullptr ? application->GetMainWindow() : nullptr;
    // Does nothing without an application or main window, and leaves this dialog out if it is
    // itself the main window, since OnValuesChanged has already repainted it.
    if (window != nullptr && window != this)
        RedrawWithControls(*window);
}
