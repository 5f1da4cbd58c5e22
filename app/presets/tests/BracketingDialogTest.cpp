// The parameter-bracketing dialog: the parameters it offers, the counts and steps, the
// enable states, and what OK and Cancel do to the preferences and their file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/presets/CBracketingDialog.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "app/presets/tests/PresetTestOwner.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/Canvas.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/tests/TextFitCheck.h"

namespace {

using namespace dialogtest;
namespace fs = std::filesystem;
namespace ui = qv::platform;
using qv::FourCC;

constexpr int64_t kParameterPref = FourCC("prBp");
constexpr int64_t kCountPref = FourCC("prBr");
constexpr int64_t kStepPref = FourCC("prBs");
constexpr int64_t kReplacePref = FourCC("prBc");

constexpr int32_t kDensity = FourCC("kdGd");   // kind 1, grain group
constexpr int32_t kSize = FourCC("kdGs");      // kind 0, grain group
constexpr int32_t kTone = FourCC("kdTn");      // kind 4, tone group
constexpr int32_t kContrast = FourCC("kdCt");  // kind 3, tone group
constexpr int32_t kSeparator = CValueDropDownBox::kSeparatorValue;

CValue Parameter(int64_t key, const char16_t* label, int32_t kind, int32_t scope, int64_t group,
                 uint32_t categories) {
    CValue value(key, label, label, label, 0, 100, 10, 1, 100, kind, scope, group, -1, u"", false);
    value.categoryFlags = categories;
    return value;
}

// The session: four bracketable parameters in two groups, and parameters that some part of
// the rule keeps out.
CValueList SessionValues() {
    const int64_t grain = FourCC("gGrn");
    const int64_t tone = FourCC("gTon");
    CValueList values;
    values.entries = {
        Parameter(kDensity, u"Grain Density", 1, 2, grain, 0),           // every category
        Parameter(FourCC("kdHd"), u"Hidden", 0, 2, grain, 0x800000),     // not bracketing
        Parameter(kSize, u"Grain Size", 0, 2, grain, 0x81),              // presets and bracketing
        Parameter(FourCC("kdNp"), u"No Presets", 0, 2, grain, 0x10000),  // not presets
        Parameter(FourCC("kdLu"), u"Last Used", 0, 2, tone, 0x2),        // another category only
        Parameter(FourCC("kdSw"), u"Tone Switch", 0, 1, tone, 0),        // a group record
        Parameter(kTone, u"Tone", 4, 2, tone, 0),
        Parameter(kContrast, u"Contrast", 3, 2, tone, 0x1 | 0x80),
    };
    return values;
}

std::vector<int32_t> ItemValues(CFilterDropDown* dropDown) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < dropDown->GetItemCount(); ++i)
        values.push_back(dropDown->Box()->GetItemValue(i));
    return values;
}

std::u16string Shown(CFilterDropDown* dropDown) {
    std::u16string text;
    dropDown->Box()->GetItemText(text);
    return text;
}

class BracketingDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        DeclareBracketing(owner.preferences);
    }

    static void DeclareBracketing(CPreferences& preferences) {
        using presettest::Parameter;
        // The parameter's key is no number of a range: its maximum refuses every checked write.
        preferences.entries.push_back(Parameter(kParameterPref, 0, -1, 0, 0));
        preferences.entries.push_back(Parameter(kCountPref, 3, 7, 3, 0));
        preferences.entries.push_back(Parameter(kStepPref, 2, 30, 2, 0));
        preferences.entries.push_back(Parameter(kReplacePref, 0, 1, 1, 0));
    }

    // Runs a dialog on the owner's preferences and the session and hands it to the check once
    // its window is up; the check ends it. True when it ended with OK.
    bool Run(const std::function<void(CBracketingDialog&)>& check) {
        CBracketingDialog dialog(nullptr, &owner.preferences, &session);
        After(20, [&] { check(dialog); });
        return dialog.DoModal(nullptr, u"Parameter Bracketing", false);
    }

    void Store(int64_t key, int32_t value) { owner.preferences.SetRawValue(key, value); }
    int32_t Stored(int64_t key) const { return owner.preferences.GetValue(key); }
    fs::path PreferencesFile() const {
        return folders.config() / "Qorvane" / "KD" / "3.0" / "Settings" / "Preferences.xml";
    }

    qv::testing::ScopedUserFolders folders;  // first: the owner's settings folder is inside
    presettest::TestOwner owner;
    CValueList session = SessionValues();
};

TEST_F(BracketingDialogTest, OffersTheBracketableParametersGroupedWithTheirLabels) {
    Store(kParameterPref, kContrast);
    Run([&](CBracketingDialog& d) {
        CFilterDropDown* parameters = d.GetParameterDropDown();
        // A separator where the group changes, none before the first item.
        EXPECT_EQ(ItemValues(parameters),
                  (std::vector<int32_t>{kDensity, kSize, kSeparator, kTone, kContrast}));
        EXPECT_EQ(d.GetParameter(), kContrast);
        EXPECT_EQ(Shown(parameters), u"Contrast");
        EXPECT_EQ(parameters->GetTooltipText(), u"Select the parameter");
        EXPECT_EQ(parameters->GetText(), u"Parameter: ");
        d.EndWithCancel();
    });
}

TEST_F(BracketingDialogTest, AnUnknownOrMissingParameterFallsBackToTheFirstListed) {
    for (const int32_t stored : {static_cast<int32_t>(FourCC("kdXx")), 0, kSeparator,
                                 static_cast<int32_t>(FourCC("kdHd"))}) {
        Store(kParameterPref, stored);
        Run([&](CBracketingDialog& d) {
            EXPECT_EQ(d.GetParameter(), kDensity) << stored;
            EXPECT_EQ(Shown(d.GetParameterDropDown()), u"Grain Density");
            d.EndWithCancel();
        });
        DropWaiting();
    }
    // Nothing to bracket: no items and no parameter, and the steps stay empty.
    session.entries.clear();
    Store(kParameterPref, kDensity);
    Run([&](CBracketingDialog& d) {
        EXPECT_EQ(d.GetParameter(), 0);
        EXPECT_EQ(d.GetParameterDropDown()->GetItemCount(), 0);
        EXPECT_EQ(d.GetStepDropDown()->GetItemCount(), 0);
        d.EndWithCancel();
    });
}

TEST_F(BracketingDialogTest, ThePreviewCountIsThreeFiveOrSeven) {
    struct Case {
        int32_t stored;
        int32_t shown;
    } cases[] = {{4, 3}, {5, 5}, {7, 7}, {3, 3}, {0, 3}, {9, 3}, {-5, 3}};
    for (const Case& c : cases) {
        Store(kCountPref, c.stored);
        Run([&](CBracketingDialog& d) {
            CFilterDropDown* count = d.GetCountDropDown();
            EXPECT_EQ(ItemValues(count), (std::vector<int32_t>{3, 5, 7}));
            EXPECT_EQ(d.GetPreviewCount(), c.shown) << c.stored;
            EXPECT_EQ(count->Box()->GetCurrentIndex(), (c.shown - 3) / 2);
            EXPECT_EQ(count->GetTooltipText(), u"Select the number of generated previews");
            d.EndWithCancel();
        });
        DropWaiting();
    }
}

TEST_F(BracketingDialogTest, TheStepsFollowTheParametersKind) {
    const std::vector<int32_t> percentSteps{5, 10, 15, 20, 25, 30};
    const std::vector<int32_t> plainSteps{2, 4, 6, 8, 10};
    Store(kParameterPref, kDensity);  // kind 1
    Store(kStepPref, 10);
    Run([&](CBracketingDialog& d) {
        CFilterDropDown* steps = d.GetStepDropDown();
        CFilterDropDown* parameters = d.GetParameterDropDown();
        EXPECT_EQ(ItemValues(steps), percentSteps);
        EXPECT_EQ(Shown(steps), u"10%");
        EXPECT_EQ(steps->GetTooltipText(), u"Select the bracketing step");
        // Down: the next parameter, "Grain Size" of kind 0; 10 is offered there too.
        EXPECT_TRUE(parameters->OnKeyDown(ui::kKeyDown));
        EXPECT_EQ(d.GetParameter(), kSize);
        EXPECT_EQ(ItemValues(steps), plainSteps);
        EXPECT_EQ(Shown(steps), u"10");
        EXPECT_EQ(d.GetStep(), 10);
        // Down over the separator to "Tone", then "Contrast" of kind 3: percentages again.
        parameters->OnKeyDown(ui::kKeyDown);
        EXPECT_EQ(d.GetParameter(), kTone);
        parameters->OnKeyDown(ui::kKeyDown);
        EXPECT_EQ(d.GetParameter(), kContrast);
        EXPECT_EQ(ItemValues(steps), percentSteps);
        EXPECT_EQ(Shown(steps), u"10%");
        d.EndWithCancel();
    });
}

TEST_F(BracketingDialogTest, AStepTheParameterDoesNotOfferBecomesItsFirstStep) {
    // The stored default 2 for a percentage: the face shows "5%", and OK writes 5.
    Store(kParameterPref, kDensity);
    Store(kStepPref, 2);
    EXPECT_TRUE(Run([&](CBracketingDialog& d) {
        EXPECT_EQ(d.GetStep(), 5);
        EXPECT_EQ(Shown(d.GetStepDropDown()), u"5%");
        d.EndWithOK();
    }));
    EXPECT_EQ(Stored(kStepPref), 5);
}

TEST_F(BracketingDialogTest, AnItemListParameterDisablesCountAndStep) {
    Store(kParameterPref, kSize);
    Run([&](CBracketingDialog& d) {
        CFilterDropDown* parameters = d.GetParameterDropDown();
        EXPECT_TRUE(d.GetCountDropDown()->IsEnabled());
        EXPECT_TRUE(d.GetStepDropDown()->IsEnabled());
        parameters->OnMouseWheel({0, 0}, -1);  // towards later items: over the separator
        EXPECT_EQ(d.GetParameter(), kTone);
        EXPECT_FALSE(d.GetCountDropDown()->IsEnabled());
        EXPECT_FALSE(d.GetStepDropDown()->IsEnabled());
        parameters->OnMouseWheel({0, 0}, 1);
        EXPECT_EQ(d.GetParameter(), kSize);
        EXPECT_TRUE(d.GetCountDropDown()->IsEnabled());
        EXPECT_TRUE(d.GetStepDropDown()->IsEnabled());
        d.EndWithCancel();
    });
}

TEST_F(BracketingDialogTest, KeysAndTheWheelOnlyChooseOfferedItems) {
    Run([&](CBracketingDialog& d) {
        CFilterDropDown* count = d.GetCountDropDown();
        struct Step {
            std::function<void()> input;
            int32_t count;
        } steps[] = {
            {[&] { count->OnKeyDown(ui::kKeyUp); }, 3},  // already the first
            {[&] { count->OnKeyDown(ui::kKeyDown); }, 5},
            {[&] { count->OnMouseWheel({0, 0}, -1); }, 7},
            {[&] { count->OnKeyDown(ui::kKeyDown); }, 7},  // already the last
            {[&] { count->OnKeyDown(ui::kKeyHome); }, 3},
            {[&] { count->OnKeyDown(ui::kKeyEnd); }, 7},
            {[&] { count->OnMouseWheel({0, 0}, 1); }, 5},
        };
        for (const Step& s : steps) {
            s.input();
            EXPECT_EQ(d.GetPreviewCount(), s.count);
        }
        EXPECT_FALSE(count->OnKeyDown(ui::kKeyLeft));
        // Home and End on the parameters: the first and last items, never the separator.
        d.GetParameterDropDown()->OnKeyDown(ui::kKeyEnd);
        EXPECT_EQ(d.GetParameter(), kContrast);
        d.GetParameterDropDown()->OnKeyDown(ui::kKeyHome);
        EXPECT_EQ(d.GetParameter(), kDensity);
        d.EndWithCancel();
    });
}

TEST_F(BracketingDialogTest, OkWritesTheChoicesAndSavesThePreferencesFile) {
    Store(kParameterPref, kDensity);
    Store(kCountPref, 5);
    Store(kStepPref, 15);
    Store(kReplacePref, 1);
    const bool ok = Run([&](CBracketingDialog& d) {
        EXPECT_TRUE(d.GetReplace());
        CFilterCheckbox* replace = d.GetReplaceBox();
        EXPECT_EQ(replace->GetText(), u"Replace open previews");
        EXPECT_TRUE(replace->IsChecked());
        Click(replace);  // the click arrives through the dialog's loop
        After(20, [&] {
            EXPECT_FALSE(d.GetReplace());
            d.GetCountDropDown()->OnKeyDown(ui::kKeyDown);
            d.EndWithOK();
        });
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Stored(kParameterPref), kDensity);  // past the maximum: written unchecked
    EXPECT_EQ(Stored(kCountPref), 7);
    EXPECT_EQ(Stored(kStepPref), 15);
    EXPECT_EQ(Stored(kReplacePref), 0);
    // The file holds them too: a fresh start reads them back.
    ASSERT_TRUE(fs::exists(PreferencesFile()));
    presettest::TestOwner restarted;
    DeclareBracketing(restarted.preferences);
    ASSERT_TRUE(LoadPreferences(restarted.preferences));
    EXPECT_EQ(restarted.preferences.GetValue(kCountPref), 7);
    EXPECT_EQ(restarted.preferences.GetValue(kStepPref), 15);
    EXPECT_EQ(restarted.preferences.GetValue(kReplacePref), 0);
}

TEST_F(BracketingDialogTest, CancelLeavesThePreferencesAndTheirFileAlone) {
    Store(kParameterPref, kSize);
    Store(kCountPref, 4);
    Store(kStepPref, 3);
    for (const bool escape : {false, true}) {
        const bool ok = Run([&](CBracketingDialog& d) {
            d.GetParameterDropDown()->OnKeyDown(ui::kKeyEnd);
            d.GetCountDropDown()->OnKeyDown(ui::kKeyEnd);
            Click(d.GetReplaceBox());
            After(20, [&] {
                EXPECT_FALSE(d.GetReplace());
                if (escape)
                    PressEscape(d);
                else
                    d.EndWithCancel();
            });
        });
        DropWaiting();
        EXPECT_FALSE(ok);
        EXPECT_EQ(Stored(kParameterPref), kSize);
        EXPECT_EQ(Stored(kCountPref), 4);
        EXPECT_EQ(Stored(kStepPref), 3);
        EXPECT_EQ(Stored(kReplacePref), 1);
        EXPECT_FALSE(fs::exists(PreferencesFile()));
    }
}

// Set QV_SCREENSHOT_DIR to keep a picture of the dialog.
TEST_F(BracketingDialogTest, TheDialogPaints) {
    Store(kParameterPref, kSize);
    std::unique_ptr<ui::Canvas> picture;
    CBracketingDialog dialog(nullptr, &owner.preferences, &session);
    After(30, [&] {
        DropWaiting();
        picture = ui::RenderWindow(dialog.GetDialogWindow());
        dialog.EndWithCancel();
    });
    dialog.DoModal(nullptr, u"Parameter Bracketing", false);
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->Width(), CBracketingDialog::kWidth);
    EXPECT_GE(picture->Height(), CBracketingDialog::kHeight);
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        picture->SavePng(std::string(dir) + "/bracketing.png");
}

// No text of the dialog is cut off by its box, at any display scale.
TEST_F(BracketingDialogTest, TheDialogsTextsFitTheirBoxes) {
    Store(kParameterPref, kSize);
    qv::controls::test::TextFitCheck fit;
    CBracketingDialog dialog(nullptr, &owner.preferences, &session);
    After(30, [&] {
        DropWaiting();
        ui::RenderWindow(dialog.GetDialogWindow());
        dialog.EndWithCancel();
    });
    dialog.DoModal(nullptr, u"Parameter Bracketing", false);
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
