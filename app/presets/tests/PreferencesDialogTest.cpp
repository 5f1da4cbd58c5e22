// The preferences dialog driven offscreen: its pages and controls, live edits and what they
// enable, the shade and quality texts, Reset, and what OK and Cancel leave in the
// preferences and their file.

#include "app/presets/CVLPreferencesDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/presets/CPrefCheckButton.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "app/presets/tests/PresetTestOwner.h"
#include "foundation/FourCC.h"
#include "platform/text/TextConversion.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/tests/TextFitCheck.h"

namespace {

using namespace dialogtest;
namespace fs = std::filesystem;
using qv::FourCC;

// The tests name a preference by its four-character key. SetUp declares one entry for each of
// these twelve, and the lookups with Find and GetValue rely on that.
const int64_t kTheme = FourCC("prTm");
const int64_t kBrightness = FourCC("prBl");
const int64_t kBackground = FourCC("prPb");
const int64_t kPreviewAt100 = FourCC("prXX");
const int64_t kShare = FourCC("prDc");
const int64_t kAsk = FourCC("prDa");
const int64_t kLastParams = FourCC("prBo");
const int64_t kJpeg = FourCC("prJp");
const int64_t kTiff = FourCC("prTC");
const int64_t kThumbnails = FourCC("prTb");
const int64_t kWindowWidth = FourCC("prWw");
const int64_t kBracketStep = FourCC("prBs");

// The label serves as all three texts, and the value given is both the current value and the
// default that Reset and ReadBack go back to. For a list preference the value is an item's index,
// so max is the item count less one: three compression items give 0 to 2.
CValue Preference(int64_t key, const char16_t* label, int32_t kind, int32_t min, int32_t max,
                  int32_t value, std::vector<const char16_t*> items = {}) {
    CValue preference(key, label, label, label, min, max, value, 1, 100, kind, 0, -1, -1, u"",
                      false);
    for (const char16_t* item : items)
        preference.AddItem(item);
    return preference;
}

// The application: the owner's preferences, and a main window when one is set.
class TestApplication : public CControlApplication {
public:
    explicit TestApplication(CPreferences* preferences) : preferences(preferences) {}
    CValueList* GetPreferences() override { return preferences; }
    CGenericDialog* GetMainWindow() override { return mainWindow; }

    CPreferences* preferences;
    CGenericDialog* mainWindow = nullptr;
};

// Records the save failures instead of showing them.
class TestDialog : public CVLPreferencesDialog {
public:
    using CVLPreferencesDialog::CVLPreferencesDialog;
    // The real message runs modally and waits for a key, which would hold up a test that has no
    // input queued for it.
    void ShowSaveFailure(const std::u16string& message) override { failures.push_back(message); }
    std::vector<std::u16string> failures;
};

// Each test gets twelve freshly declared preferences, runs the dialog on them with Run and presses
// its buttons from inside. The dialog edits owner.preferences directly, so Value shows an edit
// while the dialog is up, and ReadBack shows what reached the file.
class PreferencesDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        owner.preferences.ResetPresetFolder();
        owner.preferences.entries = {
            Preference(kWindowWidth, u"Window Width", 0, 1366, 10000, 1366),
            Preference(kTheme, u"Color Theme", 4, 0, 1, 0, {u"Black", u"Silver"}),
            Preference(kBrightness, u"Brightness", 0, 0, 100, 80),
            Preference(kBackground, u"Background Color", 1, 0, 100, 50),
            Preference(kThumbnails, u"Thumbnail", 1, 0, 100, 20),
            Preference(kPreviewAt100, u"Open preview at 100%", 0, 0, 1, 0),
            Preference(kBracketStep, u"Bracketing Step", 0, 2, 30, 2),
            Preference(kLastParams, u"Use Last Params", 0, 0, 1, 0),
            Preference(kJpeg, u"Quality", 0, 6, 12, 11),
            Preference(kTiff, u"Compression", 4, 0, 2, 0, {u"Same As Original", u"None", u"Zip"}),
            Preference(kShare, u"Data Collection Accepted", 0, -1, 1, -1),
            Preference(kAsk, u"Ask about Data Collection", 0, -1, 1, 1),
        };
    }
    void TearDown() override {
        DropWaiting();
        DialogTest::TearDown();
    }

    int32_t Value(int64_t key) { return owner.preferences.GetValue(key); }
    // The key must be one declared in SetUp: the entry found is used without a check for null.
    // Call this before Run if Cancel is to bring the value back.
    void SetPreference(int64_t key, int32_t value) { owner.preferences.Find(key)->SetValue(value); }
    fs::path PreferencesFile() { return GetSettingsFilePath(owner, u"Preferences.xml"); }
    // A fresh read of the preferences file into the declarations.
    CPreferences ReadBack() {
        CPreferences read;
        read.entries = owner.preferences.entries;
        // Puts the defaults in place of the copied values, so a value the file lacks shows as its
        // default instead of passing by way of the live one. In OkSavesThePreferencesFile, 2 for
        // the compression can only have come from the file, as its default is 0.
        for (CValue& value : read.entries)
            value.values = {{-1, value.defaultValue}};
        read.SetOwner(&owner);
        EXPECT_TRUE(LoadPreferences(read));
        return read;
    }

    // Runs the dialog with the input (RunModal); true when it ended with OK.
    bool Run(const std::function<void(TestDialog&)>& input) {
        TestDialog dialog(&application, &owner.preferences);
        const bool ok = RunModal(dialog, u"Preferences", input);
        failures = dialog.failures;
        return ok;
    }
    template <class T>
    static T* Find(CGenericDialog& d, const char16_t* caption) {
        T* control = FindControl<T>(d, caption);
        EXPECT_NE(control, nullptr) << qv::platform::Utf16ToUtf8(caption);
        return control;
    }
    // The check box bound to the preference.
    static CPrefCheckButton* BoxOf(CGenericDialog& d, CValue* value) {
        // Matches by the address of the bound value, not by caption or key, so the argument has to
        // be the entry in owner.preferences itself; an equal copy finds nothing.
        const CDialogControlCollection& controls = d.RegisteredControls();
        for (int32_t i = 0; i < controls.Count(); ++i) {
            auto* box = dynamic_cast<CPrefCheckButton*>(controls.At(i));
            if (box != nullptr && box->GetValueSource() == value)
                return box;
        }
        ADD_FAILURE() << "no check box";
        return nullptr;
    }
    // Calls the button's handler directly, with no mouse message sent, which is why a test can
    // look at the values straight after the call.
    static void Press(CGenericDialog& d, const char16_t* caption) {
        auto* button = FindControl<CGenericButton>(d, caption);
        ASSERT_NE(button, nullptr);
        button->OnClick(UiPoint{4, 4});
    }

    // Built in this order and destroyed in reverse: the folders are there before the owner and
    // outlast it, and the application gets the address of an owner already built.
    qv::testing::ScopedUserFolders folders;
    presettest::TestOwner owner;
    TestApplication application{&owner.preferences};
    std::vector<std::u16string> failures;
};

// The shade table holds both ends of its seven bands, so a threshold moved by one fails: 5 is
// still Black and 6 is not, 95 is not yet White and 96 is.
TEST(PreferencesTextsTest, BackgroundShadesAndQualityNamesFollowTheirThresholds) {
    struct Shade {
        int32_t value;
        const char16_t* name;
    } shades[] = {{0, u"Black"},
                  {5, u"Black"},
                  {6, u"Very Dark Gray"},
                  {20, u"Very Dark Gray"},
                  {21, u"Dark Gray"},
                  {40, u"Dark Gray"},
                  {41, u"Medium Gray"},
                  {60, u"Medium Gray"},
                  {61, u"Light Gray"},
                  {80, u"Light Gray"},
                  {81, u"Very Light Gray"},
                  {95, u"Very Light Gray"},
                  {96, u"White"},
                  {100, u"White"}};
    for (const Shade& s : shades)
        EXPECT_EQ(std::u16string(CVLPreferencesDialog::BackgroundShadeName(s.value)), s.name)
            << s.value;
    // 6..12: t = 6 / 3 = 2; up to 8 Medium, 11 and 12 above 6 + 4, 12 the maximum.
    const char16_t* qualities[] = {u"Medium", u"Medium",    u"Medium", u"High",
                                   u"High",   u"Very High", u"Maximum"};
    // Index v - 6 takes 6 to 12 onto entries 0 to 6. At 9 the value is above 6 + 2 and not above 6
    // + 4, so High; 11 passes 10 and is Very High.
    for (int32_t v = 6; v <= 12; ++v)
        EXPECT_EQ(std::u16string(CVLPreferencesDialog::QualityText(v, 6, 12)), qualities[v - 6])
            << v;
    // 0..10: t = 3; 3 Medium, 4 to 6 High, 7 to 9 Very High, 10 Maximum.
    EXPECT_EQ(std::u16string(CVLPreferencesDialog::QualityText(3, 0, 10)), u"Medium");
    // Here the second threshold is 0 + 2 * 3 = 6: 6 itself stays High and 7 is past it. 10 is past
    // it too, so the maximum has to take precedence over Very High.
    EXPECT_EQ(std::u16string(CVLPreferencesDialog::QualityText(6, 0, 10)), u"High");
    EXPECT_EQ(std::u16string(CVLPreferencesDialog::QualityText(7, 0, 10)), u"Very High");
    EXPECT_EQ(std::u16string(CVLPreferencesDialog::QualityText(10, 0, 10)), u"Maximum");
}

TEST_F(PreferencesDialogTest, BuildsThreePagesWithTheDeclaredPreferencesControls) {
    Run([&](TestDialog& d) {
        CTabBar* tabs = d.GetTabs();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->ChildCount(), 3);
        const char16_t* titles[] = {u"Interface", u"Analytics", u"File Settings"};
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<const char16_t*>(tabs->GetTabText(i, false)),
                      std::u16string(titles[i]));
        EXPECT_EQ(tabs->GetSelectedIndex(), 0);
        EXPECT_TRUE(tabs->GetTab(0)->GetPage()->IsVisible());
        EXPECT_FALSE(tabs->GetTab(1)->GetPage()->IsVisible());
        EXPECT_EQ(d.GetSavedValues().entries.size(), owner.preferences.entries.size());
        // Controls are found by the caption they carry, which need not be the preference's label:
        // the theme is declared as "Color Theme" and its list is called "Select Theme". Controls
        // on pages not yet selected are found as well.
        EXPECT_NE(Find<CFilterDropDown>(d, u"Select Theme"), nullptr);
        EXPECT_NE(Find<CFilterDropDown>(d, u"Compression"), nullptr);
        EXPECT_NE(Find<CGenericControl>(d, u"Open preview at 100%"), nullptr);
        EXPECT_NE(Find<CGenericControl>(d, u"Use Parameters From Last Session As Default"),
                  nullptr);
        EXPECT_NE(Find<CJPEGQualitySlider>(d, u"Quality"), nullptr);
        auto* browse = Find<CGenericControl>(d, u"Browse");
        ASSERT_NE(browse, nullptr);
        EXPECT_EQ(browse->GetTooltipText(), u"Open log location");
        EXPECT_EQ(d.GetAskCheckBox(), BoxOf(d, owner.preferences.Find(kAsk)));
        EXPECT_EQ(d.GetBackgroundLabel()->GetText(), u"Medium Gray");  // 50
        EXPECT_TRUE(d.GetBrightnessSlider()->IsEnabled());
        Press(d, u"Cancel");
    });
}

TEST_F(PreferencesDialogTest, EditsTakeEffectAtOnceAndCancelRestoresThem) {
    // Set before the dialog opens, so 95 and not the default 50 is what Cancel must bring back. It
    // is also the last value of Very Light Gray, so that one step up turns the text to White.
    SetPreference(kBackground, 95);
    EXPECT_FALSE(Run([&](TestDialog& d) {
        EXPECT_EQ(d.GetBackgroundLabel()->GetText(), u"Very Light Gray");
        // The theme to "Silver": the brightness slider is for the black theme only.
        Find<CFilterDropDown>(d, u"Select Theme")->OnKeyDown(qv::platform::kKeyDown);
        EXPECT_EQ(Value(kTheme), 1);
        EXPECT_FALSE(d.GetBrightnessSlider()->IsEnabled());
        auto* background = Find<CFilterSlider>(d, u"Background Color");
        ASSERT_NE(background, nullptr);
        background->OnKeyDown(qv::platform::kKeyUp);
        EXPECT_EQ(Value(kBackground), 96);
        EXPECT_EQ(d.GetBackgroundLabel()->GetText(), u"White");
        BoxOf(d, owner.preferences.Find(kPreviewAt100))->OnClick(UiPoint{4, 4});
        EXPECT_EQ(Value(kPreviewAt100), 1);
        Press(d, u"Cancel");
        EXPECT_EQ(Value(kTheme), 0) << "restored while the dialog still shows";
    }));
    EXPECT_EQ(Value(kTheme), 0);
    EXPECT_EQ(Value(kBackground), 95);
    EXPECT_EQ(Value(kPreviewAt100), 0);
    EXPECT_FALSE(fs::exists(PreferencesFile())) << "Cancel saves nothing";
}

// The preference has three states but the box two pictures: -1, not yet answered, looks the same
// as 0. The first click goes from -1 to 1, and the two after it go to 0 and back to 1, so -1 is
// not met again.
TEST_F(PreferencesDialogTest, TheConsentBoxesCycleThroughTheirThreeStates) {
    Run([&](TestDialog& d) {
        CPrefCheckButton* share = BoxOf(d, owner.preferences.Find(kShare));
        ASSERT_NE(share, nullptr);
        EXPECT_NE(dynamic_cast<CDCCheckBox*>(share), nullptr);
        struct Step {
            int32_t value;
            bool checked;
        } steps[] = {{1, true}, {0, false}, {1, true}};
        EXPECT_FALSE(share->IsChecked());  // -1: not asked yet
        EXPECT_EQ(share->GetImage(), CPrefCheckButton::kUncheckedImage);
        for (const Step& step : steps) {
            share->OnClick(UiPoint{4, 4});
            EXPECT_EQ(Value(kShare), step.value);
            EXPECT_EQ(share->IsChecked(), step.checked);
            EXPECT_EQ(share->GetImage(), step.checked ? CPrefCheckButton::kCheckedImage
                                                      : CPrefCheckButton::kUncheckedImage);
        }
        Press(d, u"OK");
    });
    EXPECT_EQ(ReadBack().GetValue(kShare), 1);
}

TEST_F(PreferencesDialogTest, ResetReturnsTheDisplayAndFileSettingsOnly) {
    // Each row's changed value differs from its default, which makes both kinds of row tell
    // something: a reset row must go back, as the brightness from 10 to 80, and a kept row must
    // not, as the window width stays 2000 and does not become 1366.
    struct Row {
        int64_t key;
        int32_t changed;
        int32_t afterReset;
    } rows[] = {
        {kTheme, 1, 0},
        {kBrightness, 10, 80},
        {kBackground, 3, 50},
        {kThumbnails, 90, 20},
        {kPreviewAt100, 1, 0},
        {kLastParams, 1, 0},
        {kJpeg, 6, 11},
        {kTiff, 2, 0},
        {kShare, 1, 1},
        {kAsk, 0, 0},
        {kWindowWidth, 2000, 2000},
        {kBracketStep, 10, 10},  // the bracketing settings are kept too
    };
    // Done before the dialog opens, so these are the values Cancel goes back to, after Reset has
    // put defaults in place of some of them.
    for (const Row& row : rows)
        SetPreference(row.key, row.changed);
    Run([&](TestDialog& d) {
        EXPECT_EQ(d.GetBackgroundLabel()->GetText(), u"Black");
        Press(d, u"Reset");
        for (const Row& row : rows)
            EXPECT_EQ(Value(row.key), row.afterReset) << row.key;
        // Reset has to refresh the dependent controls too: 50 is Medium Gray again, and the theme
        // back at 0 enables the slider, which is disabled for Silver.
        EXPECT_EQ(d.GetBackgroundLabel()->GetText(), u"Medium Gray");
        EXPECT_TRUE(d.GetBrightnessSlider()->IsEnabled());
        EXPECT_FALSE(fs::exists(PreferencesFile())) << "Reset saves nothing";
        Press(d, u"Cancel");
    });
    for (const Row& row : rows)
        EXPECT_EQ(Value(row.key), row.changed) << "Cancel undoes the reset";
}

TEST_F(PreferencesDialogTest, OkSavesThePreferencesFile) {
    EXPECT_TRUE(Run([&](TestDialog& d) {
        Find<CFilterDropDown>(d, u"Compression")->OnKeyDown(qv::platform::kKeyEnd);
        CJPEGQualitySlider* quality = Find<CJPEGQualitySlider>(d, u"Quality");
        ASSERT_NE(quality, nullptr);
        const std::pair<int32_t, const char16_t*> steps[] = {
            {12, u"Maximum"}, {11, u"Very High"}, {10, u"High"}, {9, u"High"}, {8, u"Medium"}};
        // From the default 11 up to the maximum 12, where the table starts.
        quality->OnKeyDown(qv::platform::kKeyUp);
        d.GetTabs()->SelectTab(2);
        // The value is checked and then lowered, after the last row too: five presses from 12
        // leave 7, the value expected in the preferences and the file further down.
        for (const auto& [value, text] : steps) {
            EXPECT_EQ(Value(kJpeg), value);
            qv::platform::RenderWindow(d.GetDialogWindow());  // the text follows at the paint
            EXPECT_EQ(quality->TextLabel().GetText(), std::u16string(text)) << value;
            quality->OnKeyDown(qv::platform::kKeyDown);
        }
        Press(d, u"OK");
    }));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Value(kTiff), 2);
    EXPECT_EQ(Value(kJpeg), 7);
    const CPreferences read = ReadBack();
    EXPECT_EQ(read.GetValue(kTiff), 2);
    EXPECT_EQ(read.GetValue(kJpeg), 7);
    EXPECT_EQ(read.GetValue(kBrightness), 80);
}

TEST_F(PreferencesDialogTest, AFailedSaveIsShownWithTheFileAndTheValuesStayInEffect) {
    // A folder where the preferences file should be: it cannot be replaced.
    fs::create_directories(PreferencesFile());
    // The dialog still ends with OK although the save fails, and unlike Cancel it leaves the
    // edited value in the preferences.
    EXPECT_TRUE(Run([&](TestDialog& d) {
        Find<CFilterDropDown>(d, u"Compression")->OnKeyDown(qv::platform::kKeyEnd);
        Press(d, u"OK");
    }));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(u"Preferences.xml"), std::u16string::npos)
        << qv::platform::Utf16ToUtf8(failures[0]);
    EXPECT_NE(failures[0].find(u"("), std::u16string::npos) << "with the reason";
    EXPECT_EQ(Value(kTiff), 2);
}

TEST_F(PreferencesDialogTest, AFailedSaveIsShownOverTheDialog) {
    fs::create_directories(PreferencesFile());
    // The plain dialog, not TestDialog, so that a failed save puts up its real message box.
    CVLPreferencesDialog dialog(&application, &owner.preferences);
    After(20, [&] {
        // Has to be queued before EndWithOK, which does not return until the message has been
        // answered. By the time it fires the message is the modal dialog on top, and Enter goes to
        // it.
        After(50, [] { KeyToModalDialog(qv::platform::kKeyEnter); });
        dialog.EndWithOK();  // the message runs modally; Enter ends it
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, u"Preferences", false));
}

// Paints each page with every text inside its box, at any display scale. Set
// QV_SCREENSHOT_DIR to keep pictures of the pages (taken at the
// unscaled run).
TEST_F(PreferencesDialogTest, EachPagePaintsWithItsTextsInsideTheirBoxes) {
    qv::controls::test::TextFitCheck fit;
    std::vector<std::unique_ptr<qv::platform::Canvas>> pictures;
    Run([&](TestDialog& d) {
        // Pages are painted in tab order, which the file names further down depend on. A page that
        // is not selected is hidden, so its texts would go unmeasured without the tab change.
        for (int32_t page = 0; page < 3; ++page) {
            d.GetTabs()->SelectTab(page);
            DropWaiting();
            pictures.push_back(qv::platform::RenderWindow(d.GetDialogWindow()));
        }
    });
    ASSERT_EQ(pictures.size(), 3u);
    for (const auto& picture : pictures) {
        ASSERT_NE(picture, nullptr);
        EXPECT_GE(picture->Width(), CVLPreferencesDialog::kWidth);
        EXPECT_GE(picture->Height(), CVLPreferencesDialog::kHeight);
    }
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    const char* dir = std::getenv("QV_SCREENSHOT_DIR");
    // The variable being unset marks the unscaled run, so a scaled run does not overwrite its
    // pictures.
    if (dir != nullptr && std::getenv(qv::controls::test::kScaledRunVariable) == nullptr) {
        const char* names[] = {"interface", "analytics", "file-settings"};
        for (size_t i = 0; i < pictures.size(); ++i)
            pictures[i]->SavePng(std::string(dir) + "/preferences-" + names[i] + ".png");
    }
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
