#pragma once
// The preferences dialog: tab pages of controls bound directly to the application's
// preferences. A change takes effect at once (the main window redraws); OK saves
// "Preferences.xml" (a failed save is shown with the file and the reason, and the values
// stay in effect for the session); Cancel gives every preference the dialog changed back its
// value from when the pages were built; Reset gives the display and file preferences their
// declared defaults and leaves the consent, the window placement and the bracketing
// settings alone. The function object shows it modally, captioned "Preferences".
//
// The framework's pages are "Interface", "Analytics" and "File Settings"; a product builds
// its own in BuildPages with the page helpers below. A preference the product does not
// declare gets no control. UI thread only.

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CGenericDialog.h"

class CFilterDropDown;
class CFilterParamGroup;
class CPreferences;
class CPrefCheckButton;
class CTabBar;

// The JPEG quality slider: its text names the quality of the value.
class CJPEGQualitySlider : public CFilterSliderWithText {
public:
    CJPEGQualitySlider(CGenericContainer* parent, CValue* value);
    void UpdateText() override;
};

class CVLPreferencesDialog : public CGenericDialog {
public:
    static constexpr int32_t kWidth = 480;
    static constexpr int32_t kHeight = 465;
    static constexpr int32_t kPageHeight = 370;

    static constexpr int64_t kThemeKey = qv::FourCC("prTm");
    static constexpr int64_t kBrightnessKey = qv::FourCC("prBl");
    static constexpr int64_t kBackgroundKey = qv::FourCC("prPb");
    static constexpr int64_t kLastParamsKey = qv::FourCC("prBo");
    static constexpr int64_t kJpegKey = qv::FourCC("prJp");
    static constexpr int64_t kTiffKey = qv::FourCC("prTC");

    // The preferences are edited in place; they and the application must outlive the dialog.
    CVLPreferencesDialog(CControlApplication* application, CPreferences* preferences);

    void OnWindowCreated() override;
    // The pages, then OK, Cancel and "Reset".
    void CreateControls() override;
    // The brightness slider follows the theme, the background label the background shade;
    // the dialog and the main window redraw.
    void OnValuesChanged(int32_t level, bool immediate, bool notify) override;
    // Saves the preferences; a failure is shown. Always accepted.
    bool CanOK() override;
    // The main window redraws with the values kept.
    void OnEndOK() override;
    // Puts back every preference that differs from its saved copy, and redraws.
    bool CanCancel(bool fromClose) override;

    // Copies the preferences into the saved values, builds the pages in the container, then
    // lets the values-changed notification set the dependent controls.
    virtual void BuildPages(CGenericContainer* container);

    // The declared defaults of the display and file preferences, then the notification.
    void ResetToDefaults();
    // Opens the log folder in the desktop's file browser.
    void OpenLogLocation();

    // The shade that the preview background value v gives: "Black" up to 5, ... "White"
    // above 95.
    static const char16_t* BackgroundShadeName(int32_t v);
    // With t = (hi - lo) / 3: up to t above lo "Medium", more than 2t above "Maximum" at hi
    // and "Very High" below it, "High" between.
    static const char16_t* QualityText(int32_t v, int32_t lo, int32_t hi);

    CPreferences* GetPreferences() const { return preferences; }
    const CValueList& GetSavedValues() const { return savedValues; }
    CTabBar* GetTabs() const { return tabs; }
    CGenericControl* GetBrightnessSlider() const { return brightnessSlider; }
    // The maker's privacy-policy page named on the "Analytics" page; set before showing.
    void SetPrivacyPolicyUrl(std::u16string url) { privacyPolicyUrl = std::move(url); }
    CGenericControl* GetBackgroundLabel() const { return backgroundLabel; }
    CPrefCheckButton* GetAskCheckBox() const { return askCheckBox; }

protected:
    // Takes the saved copy of the preferences and makes the tab bar in the container, its
    // pages 370 high; false when the bar cannot be made.
    bool BeginPages(CGenericContainer* container);
    // Page helpers. Each returns null (and makes nothing) when the preference is not
    // declared or the control cannot be added. Page: a tab with its page, which starts with
    // two blank rows of 3.
    CFilterParamGroup* AddPage(const char16_t* title);
    CFilterParamGroup* AddGroup(CGenericContainer* page, const char16_t* title);
    // A drop-down 230 x 32 with the caption (the preference's label when null), left-aligned
    // 10 in.
    CFilterDropDown* AddDropDown(CGenericContainer* group, int64_t key, const char16_t* caption,
                                 int32_t labelWidth);
    // A slider 400 wide captioned with the preference's label, left-aligned 10 in; style 1
    // shows the percent unit, -1 takes the preference's kind.
    CFilterSlider* AddSlider(CGenericContainer* group, int64_t key, int32_t labelWidth,
                             int32_t style = -1);
    // The quality slider 300 wide, left-aligned 10 in.
    CJPEGQualitySlider* AddQualitySlider(CGenericContainer* group, int64_t key);
    // Makes the check box of a row for the preference.
    using CheckBoxMaker = CPrefCheckButton* (*)(CGenericContainer* row, CValue* value);
    static CPrefCheckButton* MakePrefCheckButton(CGenericContainer* row, CValue* value);
    // A row of the check box (32 x 32) for the preference, a blank of gap when it is not 0,
    // and the label of the size.
    CPrefCheckButton* AddCheckRow(CGenericContainer* group, int64_t key, const char16_t* text,
                                  int32_t labelWidth, int32_t labelHeight, int32_t gap = 0,
                                  CheckBoxMaker make = MakePrefCheckButton);
    // A word-wrapped label of the size.
    CGenericControl* AddText(CGenericContainer* group, const char16_t* text, int32_t width,
                             int32_t height);
    CValue* Preference(int64_t key);

    // Tells the user that the preferences could not be saved.
    virtual void ShowSaveFailure(const std::u16string& message);
    // Repaints the main window (when there is one) and every control of it.
    virtual void RedrawMainWindow();

    CPreferences* preferences;
    CTabBar* tabs = nullptr;
    CValueList savedValues;
    CGenericControl* brightnessSlider = nullptr;
    CGenericControl* backgroundLabel = nullptr;
    CPrefCheckButton* askCheckBox = nullptr;
    std::u16string privacyPolicyUrl;

private:
    void BuildInterfacePage();
    void BuildAnalyticsPage();
    void BuildFileSettingsPage();
};
