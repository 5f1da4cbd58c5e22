// The save-preset dialog driven offscreen: the subsets it offers, the name and group lists,
// what OK saves for each choice of subsets, and what it refuses.

#include "app/shell/CSaveParameterDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/presets/SettingsFile.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/text/TextConversion.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CEditDropDown.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CTextBox.h"
#include "ui/controls/tests/TextFitCheck.h"

namespace shelltest {
namespace {

using namespace dialogtest;
using qv::FourCC;

// Grain and tone are the switches that become subsets in the dialog. Size and density below belong
// to grain, contrast belongs to tone.
const int64_t kGrain = FourCC("gGrn");
const int64_t kTone = FourCC("gTon");
const int64_t kSize = FourCC("kdGs");
const int64_t kDensity = FourCC("kdGd");
const int64_t kContrast = FourCC("kdCt");

// Builds a session value with one text for all its captions. The group is the key of the subset
// switch a parameter belongs to, and -1 means none.
CValue Declared(int64_t key, const char16_t* label, int32_t scope, int64_t group,
                uint32_t categories, int32_t value) {
    CValue declared(key, label, label, label, 0, 1000, value, 1, 1, 0, scope, group, -1, u"",
                    false);
    // Decides whether a switch is offered: 0 fits every category, 0x1 is the preset category, and
    // 0x2 keeps the switch out of this dialog.
    declared.categoryFlags = categories;
    return declared;
}

// Records the refusals instead of showing them, unless asked to show them for real.
class RecordingDialog : public CSaveParameterDialog {
public:
    using CSaveParameterDialog::CSaveParameterDialog;
    // The text is recorded before anything is shown, so a test can check it in both ways of
    // running.
    void ShowRefusal(const std::u16string& message) override {
        refusals.push_back(message);
        if (showForReal) {
            // Queued first, because the base call runs the message modally and returns only after
            // the Enter has closed it.
            After(20, [] { KeyToModalDialog(qv::platform::kKeyEnter); });
            CSaveParameterDialog::ShowRefusal(message);
        }
    }
    std::vector<std::u16string> refusals;
    bool showForReal = false;
};

class SaveParameterDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Two subsets (one in every category, one in the preset category), a switch of
        // another category only, and parameters of both subsets and of neither.
        for (const CValue& value : {
                 // Of the three switches with scope 1, Grain and Tone are offered and Last Used
                 // Only is not. The Free parameter names a group that no switch has, so no choice
                 // of subsets may save it.
                 Declared(kGrain, u"Grain", 1, -1, 0, 1),
                 Declared(FourCC("gLst"), u"Last Used Only", 1, -1, 0x2, 1),
                 Declared(FourCC("stvS"), u"Selected Preset", 0, -1, 0, 0),
                 Declared(kTone, u"Tone", 1, -1, 0x1, 1),
                 Declared(kSize, u"Grain Size", 2, kGrain, 0, 310),
                 Declared(kContrast, u"Contrast", 2, kTone, 0, 42),
                 Declared(kDensity, u"Grain Density", 2, kGrain, 0, 55),
                 Declared(FourCC("kdFr"), u"Free", 2, FourCC("gNon"), 0, 7),
             })
            application.AddSessionValue(value);
        application.GetSession()->SetApplication(&application);
        // The preferences name the preset folder that the tests look into or replace.
        application.LoadPreferences();
    }
    std::filesystem::path Folder() {
        return ToFilePath(application.GetPreferences()->presetFolder);
    }
    void TearDown() override {
        DropWaiting();
        DialogTest::TearDown();
    }

    // Runs the dialog and hands it to the input once its window is up; once the loop has
    // taken that input in, the dialog goes to the check, and a dialog still open after it is
    // cancelled. True when it ended with OK.
    bool Run(const std::function<void(RecordingDialog&)>& input,
             const std::function<void(RecordingDialog&)>& check = nullptr) {
        // Reset on each call, as some tests run the dialog several times in a loop.
        stayedOpen = false;
        RecordingDialog dialog(&application);
        dialog.SetInitialTexts(initialName, initialGroup, initialNotes);
        // The follow-up may fire after the dialog ended and went; it then does nothing.
        auto running = std::make_shared<bool>(true);
        // Queued before DoModal, which does not return until the dialog ends; the dialog's own
        // loop then fires this.
        After(20, [&, running] {
            input(dialog);
            // This second step can fire after Run has returned, so it keeps its own copies of the
            // flag and the check, and the dialog only as a pointer. The wait lets the loop work
            // off the clicks that the input left behind.
            After(100, [this, running, d = &dialog, check] {
                // The flag is asked first: once it is false the dialog is gone, and the pointer
                // must not be followed.
                if (!*running || !GetResultPending(*d))
                    return;
                stayedOpen = true;
                if (check)
                    check(*d);
                // Ends a dialog that refused its OK, so DoModal returns and Run gives false. The
                // check has to come before this, while the dialog is still open.
                d->EndWithCancel();
            });
        });
        const bool ok = dialog.DoModal(nullptr, u"Save Settings", false);
        *running = false;
        // The dialog is a local and goes with this call, so its messages are copied out for the
        // test.
        refusals = dialog.refusals;
        return ok;
    }
    // Whether the check left the dialog running (a refused OK does).
    static bool GetResultPending(RecordingDialog& dialog) {
        // A result of 0 means neither OK nor Cancel has ended the dialog yet. It is asked only of
        // a dialog that is still live.
        return CGenericDialog::IsLiveDialog(&dialog) && dialog.GetResult() == 0;
    }
    static void Type(CEditDropDown* field, const char16_t* text) { field->SetText(text); }
    static void Press(CGenericControl* button) { Click(button); }
    static CGenericControl* OkButton(CGenericDialog& dialog) {
        return FindControl<CGenericControl>(dialog, u"OK");
    }
    // The keys in the order they are stored, so comparing them checks the order as well as the
    // choice.
    std::vector<int64_t> SavedKeys(size_t index = 0) {
        std::vector<int64_t> keys;
        for (const CValueData& value : application.GetPresets()->at(index).entries)
            keys.push_back(value.key);
        return keys;
    }
    std::vector<std::u16string> Items(CEditDropDown* field) {
        std::vector<std::u16string> items;
        for (int32_t i = 0; i < field->GetItemCount(); ++i)
            items.push_back(field->GetItemText(i));
        return items;
    }

    // Declared before the application and so destroyed after it; presets are written and read in
    // these folders and not in the user's own.
    qv::testing::ScopedUserFolders folders;
    TestPhotoApplication application;
    std::u16string initialName, initialGroup, initialNotes;
    std::vector<std::u16string> refusals;
    bool stayedOpen = false;  // the input did not end the dialog
};

TEST_F(SaveParameterDialogTest, OffersThePresetCategorysInterfaceSwitchesAsSubsetsAllChecked) {
    Run(
        [&](RecordingDialog& d) {
            // A failed assertion leaves only this lambda. The follow-up in Run still cancels the
            // dialog, so the test fails instead of hanging.
            ASSERT_EQ(d.GetSubsets().size(), 2u);
            EXPECT_EQ(d.GetSubsets()[0].key, kGrain);
            EXPECT_EQ(d.GetSubsets()[0].label, u"Grain");
            EXPECT_EQ(d.GetSubsets()[1].label, u"Tone");
            for (CValue& subset : d.GetSubsets()) {
                EXPECT_EQ(subset.scope, 1);
                EXPECT_EQ(subset.GetValue(-1), 1);
            }
            ASSERT_EQ(d.GetSubsetButtons().size(), 2u);
            EXPECT_TRUE(d.GetSubsetButtons()[0]->IsChecked());
            EXPECT_EQ(d.GetSubsetButtons()[1]->GetImage(), 20004);  // the box with its check mark
            // 330 + 32 per subset high, 380 wide.
            UiRect client;
            d.GetClientRect(client);
            // (placing may add the window frame)
            EXPECT_GE(client.Width(), 380);
            EXPECT_LE(client.Width(), 390);
            // With two subsets that is 394 to 404 high, the upper ten being room for the frame.
            EXPECT_GE(client.Height(), 330 + 2 * 32);
            EXPECT_LE(client.Height(), 330 + 2 * 32 + 10);
            EXPECT_EQ(d.GetNameField()->GetTooltipText(), u"Custom preset name");
            EXPECT_EQ(d.GetGroupField()->GetTooltipText(), u"Custom preset group name");
            EXPECT_EQ(d.GetNotesBox()->GetTooltipText(), u"Custom preset description");
            // The effect of this click is looked at in the second lambda, after the loop has had
            // time to handle it.
            Press(d.GetSubsetButtons()[1]);
        },
        [&](RecordingDialog& d) {
            // The click has to reach the subset's value and not only the look of the box, because
            // the value decides what is saved.
            EXPECT_EQ(d.GetSubsets()[1].GetValue(d.GetSubsets()[1].currentLevel), 0);
            EXPECT_FALSE(d.GetSubsetButtons()[1]->IsChecked());
            EXPECT_EQ(d.GetSubsetButtons()[1]->GetImage(), 10004);  // the empty box
        });
}

TEST_F(SaveParameterDialogTest, SavesExactlyTheParametersOfTheCheckedSubsets) {
    struct Case {
        std::vector<bool> unchecked;  // per subset: click its box off
        std::vector<int64_t> saved;
    } cases[] = {
        {{false, false}, {kSize, kContrast, kDensity}},
        {{true, false}, {kContrast}},
        {{false, true}, {kSize, kDensity}},
    };
    for (const Case& c : cases) {
        // Each round deletes the first preset until the list is empty; otherwise the size of 1
        // checked below would not hold from the second case on.
        while (!application.GetPresets()->empty())  // the previous case's preset and file
            application.DeletePreset(application.GetPresets()->front().id);
        const bool ok = Run([&](RecordingDialog& d) {
            Type(d.GetNameField(), u"Warm");
            Type(d.GetGroupField(), u"Mine");
            d.GetNotesBox()->SetText(u"for portraits");
            // The boxes start checked, so one click turns a subset off and an untouched box stays
            // on.
            for (size_t i = 0; i < c.unchecked.size(); ++i)
                if (c.unchecked[i])
                    d.GetSubsetButtons()[i]->OnClick(UiPoint{4, 4});
            Press(OkButton(d));
        });
        EXPECT_TRUE(ok) << (refusals.empty() ? "" : qv::platform::Utf16ToUtf8(refusals[0]));
        ASSERT_EQ(application.GetPresets()->size(), 1u);
        // The order is that of the session, not of the subsets: contrast, from tone, stands
        // between the two grain parameters.
        EXPECT_EQ(SavedKeys(), c.saved);
        const CPreset& preset = application.GetPresets()->front();
        EXPECT_EQ(preset.name, u"Warm");
        EXPECT_EQ(preset.group, u"Mine");
        EXPECT_EQ(preset.description, u"for portraits");
        // The first saved key depends on the case: size with 310 when grain is on, otherwise
        // contrast with 42.
        EXPECT_EQ(preset.entries.front().GetValue(-1), c.saved.front() == kSize ? 310 : 42);
        // The saved preset is the selected one now.
        EXPECT_EQ(application.FindSessionValue(FourCC("stvS"))->GetValue(-1),
                  static_cast<int32_t>(preset.id));
        // The file reads back with the same values.
        application.LoadPresets(false);
        // Still one: reading the file replaces the preset in memory instead of adding a second.
        ASSERT_EQ(application.GetPresets()->size(), 1u);
        EXPECT_EQ(SavedKeys(), c.saved);
        EXPECT_TRUE(refusals.empty());
    }
}

TEST_F(SaveParameterDialogTest, RefusesAnEmptyNameWithAMessageAndBothEmptySilently) {
    struct Case {
        const char16_t* name;
        const char16_t* group;
        std::vector<bool> unchecked;
        // How many messages the refusal brings. With name and group both empty it is 0, although
        // the dialog refuses just the same.
        size_t messages;
    } cases[] = {
        {u"", u"", {false, false}, 0},
        {u"", u"Mine", {false, false}, 1},    // would never be read back
        {u"Cold", u"Mine", {true, true}, 1},  // no values: would never be read back either
    };
    for (const Case& c : cases) {
        const bool ok = Run([&](RecordingDialog& d) {
            Type(d.GetNameField(), c.name);
            Type(d.GetGroupField(), c.group);
            for (size_t i = 0; i < c.unchecked.size(); ++i)
                if (c.unchecked[i])
                    d.GetSubsetButtons()[i]->OnClick(UiPoint{4, 4});
            Press(OkButton(d));
        });
        // False alone would also fit a dialog that was cancelled at once; together with stayedOpen
        // it shows that OK was pressed and refused.
        EXPECT_FALSE(ok);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(refusals.size(), c.messages);
        // A refusal must leave no trace in memory, and the loop below checks the same for the
        // folder.
        EXPECT_TRUE(application.GetPresets()->empty());
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            EXPECT_NE(entry.path().extension(), ".xml") << entry.path() << ": nothing written";
    }
    // Each run replaces the list of messages, so this is the message of the last case, where both
    // subsets were off.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], u"Please select at least one settings subset to save.");
}

TEST_F(SaveParameterDialogTest, TheEmptyNameMessageIsShownOverTheDialog) {
    const bool ok = Run([&](RecordingDialog& d) {
        // Set from inside the input because the dialog does not exist before Run makes it.
        d.showForReal = true;
        Type(d.GetGroupField(), u"Mine");
        Press(OkButton(d));  // the message runs modally; Enter ends it
    });
    EXPECT_FALSE(ok);
    // The Enter closed the message only. Had it reached the dialog as well, nothing would be left
    // open for the follow-up to find.
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(refusals, (std::vector<std::u16string>{u"Please enter a name for the preset."}));
    EXPECT_TRUE(application.GetPresets()->empty());
}

TEST_F(SaveParameterDialogTest, AFailedWriteIsShownWithItsReasonAndTheDialogStaysOpen) {
    // A file where the preset folder should be: no preset can be written into it.
    const std::filesystem::path blocker = folders.config() / "blocker";
    // Opening a file for writing does not create the folders above it, so they are made first.
    std::filesystem::create_directories(blocker.parent_path());
    { std::ofstream(blocker) << "x"; }
    // The path leads through a plain file, so the folder cannot be made, whatever rights the user
    // running the test has.
    application.GetPreferences()->presetFolder = ToPathText(blocker / "Presets");
    initialName = u"Warm";
    EXPECT_FALSE(Run([&](RecordingDialog& d) { Press(OkButton(d)); }));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(refusals.size(), 1u);
    // The message has to name the place that failed; the rest of its wording is left open.
    EXPECT_NE(refusals[0].find(u"Presets"), std::u16string::npos)
        << qv::platform::Utf16ToUtf8(refusals[0]);
}

TEST_F(SaveParameterDialogTest, CancelSavesNothing) {
    initialName = u"Warm";
    initialGroup = u"Mine";
    const bool ok = Run([&](RecordingDialog& d) {
        // The texts set before the dialog ran have to appear in its fields, so the cancel below
        // discards a preset that OK could have saved.
        EXPECT_EQ(d.GetNameField()->GetText(), u"Warm");
        EXPECT_EQ(d.GetGroupField()->GetText(), u"Mine");
        Press(FindControl<CGenericControl>(d, u"Cancel"));
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(application.GetPresets()->empty());
    EXPECT_TRUE(refusals.empty());
}

TEST_F(SaveParameterDialogTest, SavingAnExistingNameUpdatesThatPresetAndKeepsTheOthers) {
    // A list with a single value, so an update that only added to it or left it alone would be
    // seen in the keys.
    const CValueDataList one = [] {
        CValueDataList list;
        list.entries.push_back(CValueData(kSize, 1));
        return list;
    }();
    application.SavePreset(u"warm", u"Mine", u"old", &one);
    application.SavePreset(u"other", u"Mine", u"", &one);
    // Differs from the stored name in case only, and the group is left empty although the stored
    // preset has one. The name alone decides which preset is updated.
    initialName = u"WARM";
    EXPECT_TRUE(Run([&](RecordingDialog& d) { Press(OkButton(d)); }));
    ASSERT_EQ(application.GetPresets()->size(), 2u);
    // The updated preset keeps its place in the list and takes the new spelling.
    EXPECT_EQ(application.GetPresets()->at(0).name, u"WARM");
    // The old list is replaced as a whole: the single entry gives way to the three parameters of
    // both subsets.
    EXPECT_EQ(SavedKeys(0), (std::vector<int64_t>{kSize, kContrast, kDensity}));
    EXPECT_EQ(application.GetPresets()->at(1).name, u"other");
}

TEST_F(SaveParameterDialogTest, ListsUserGroupsAndAllNamesOnceSorted) {
    // Puts presets straight into the list without a file, so built-in ones and repeated names can
    // be set up freely.
    auto add = [&](const char16_t* name, const char16_t* group, bool builtIn) {
        CPreset preset;
        preset.name = name;
        preset.group = group;
        preset.builtIn = builtIn;
        application.GetPresets()->push_back(preset);
    };
    add(u"b", u"Zeta", false);
    add(u"a", u"Film", true);  // a built-in group is not offered, its name is
    add(u"b", u"alpha", false);
    // Without a group it adds nothing to the group list, while its name is still offered.
    add(u"C", u"", false);
    add(u"d", u"Zeta", false);
    Run([&](RecordingDialog& d) {
        EXPECT_EQ(Items(d.GetGroupField()), (std::vector<std::u16string>{u"Zeta", u"alpha"}));
        // The name b was added twice and appears once. Capitals sort before small letters, so C
        // stands before a, and Zeta before alpha in the groups.
        EXPECT_EQ(Items(d.GetNameField()), (std::vector<std::u16string>{u"C", u"a", u"b", u"d"}));
        // Ends the dialog from the input, so the follow-up finds nothing to do.
        d.EndWithCancel();
    });
}

// Paints with every text inside its box, at any display scale. Set QV_SCREENSHOT_DIR to keep
// a picture of the dialog.
TEST_F(SaveParameterDialogTest, TheDialogPaintsWithItsTextsInsideTheirBoxes) {
    // Made before the dialog runs, so that it is there to measure the texts when they are painted.
    qv::controls::test::TextFitCheck fit;
    initialName = u"Warm";
    initialGroup = u"Mine";
    initialNotes = u"For portraits in the evening";
    std::unique_ptr<qv::platform::Canvas> picture;
    Run([&](RecordingDialog& d) {
        // Works off the waiting messages first, so the picture shows the finished dialog.
        DropWaiting();
        // Taken while the window exists; the picture itself outlives the dialog and is checked
        // after it.
        picture = qv::platform::RenderWindow(d.GetDialogWindow());
    });
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->Width(), CSaveParameterDialog::kWidth);
    EXPECT_GE(picture->Height(), CSaveParameterDialog::kBaseHeight + 2 * 32);
    // Without a measured text the empty list of clipped ones below would prove nothing.
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        picture->SavePng(std::string(dir) + "/save-preset.png");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
}  // namespace shelltest
