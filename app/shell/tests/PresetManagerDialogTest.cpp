// The preset manager and its import dialog driven offscreen: renames and notes edits with
// the files they leave, deletions with their questions, imports and exports with the files
// they copy, and what OK and Cancel do with the folder shown.

#include "app/shell/CPresetManagerDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/presets/SettingsFile.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/CPresetManagerImportDialog.h"
#include "app/shell/PresetTree.h"
#include "app/shell/tests/StubFunction.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/text/TextConversion.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/tests/TextFitCheck.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;
using namespace dialogtest;
using qv::FourCC;

const int64_t kSelection = FourCC("stvS");
const int64_t kBlur = FourCC("kdBl");
const int64_t kDefaultPreset = FourCC("setA");

// A function object with one filter parameter and the default built-in preset.
class PresetFunction : public StubFunction {
public:
    using StubFunction::StubFunction;
    void DeclareFilterParameters() override {
        application->AddSessionValue(CValue(kSelection, u"s", u"s", u"s", -1, 0x7FFFFFFF, 0, 1, 1,
                                            0, 0, -1, -1, u"", false));
        application->AddSessionValue(
            CValue(kBlur, u"Blur", u"Blur", u"Blur", 0, 400, 0, 1, 1, 0, 2, -1, -1, u"", false));
    }
    // The blur of 3 differs from the 7 that Save writes by default and from the values the tests
    // pass, so a blur of 3 shows that this preset was applied.
    void RegisterGenericPresets(const std::u16string& group) override {
        CPreset preset;
        preset.SetPresetOwner(application);
        preset.name = u"Default";
        preset.group = group;
        preset.id = kDefaultPreset;
        preset.builtIn = true;
        preset.entries.push_back(CValueData(kBlur, 3));
        application->GetPresets()->push_back(preset);
    }
};

// Answers the folder chooser and the questions from queues, records what the dialog asks
// and tells, and hands the import dialog to the test.
class TestManager : public CPresetManagerDialog {
public:
    using CPresetManagerDialog::CPresetManagerDialog;

    std::deque<std::u16string> folders;  // the chooser's answers; none left: cancelled
    std::deque<bool> answers;            // the questions' answers; none left: No
    std::vector<std::u16string> titles, questions, messages;
    std::function<void(CPresetManagerImportDialog&)> importInput;

protected:
    std::optional<std::u16string> ChooseFolder(const std::u16string& title,
                                               const std::u16string&) override {
        titles.push_back(title);
        // Calling front() on an empty deque is undefined, so the empty case is answered first.
        // Used answers are popped, which means the queue must follow the order of the questions.
        if (folders.empty())
            return std::nullopt;
        std::u16string folder = folders.front();
        folders.pop_front();
        return folder;
    }
    bool Ask(const std::u16string& question) override {
        questions.push_back(question);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Tell(const std::u16string& message) override { messages.push_back(message); }
    // The input is queued first because the base call runs the import dialog modally. The dialog
    // is captured by reference, which holds as long as the input runs while that call is still
    // active. Without importInput nothing is queued here.
    bool RunImportDialog(CPresetManagerImportDialog& dialog) override {
        if (importInput)
            After(20, [&dialog, this] { importInput(dialog); });
        return CPresetManagerDialog::RunImportDialog(dialog);
    }
};

// Tests fill the fixture's answer queues, call Run, and then read the titles, questions and
// messages back from the fixture, because the dialog itself is gone by then.
class PresetManagerDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        application.LoadPreferences();
        application.SetFunction(new PresetFunction(&application));
        application.GetSession()->SetApplication(&application);
        // Names iterates over this folder, and a directory_iterator throws on a missing one, so
        // the folder has to exist even before a preset is saved.
        std::filesystem::create_directories(Folder());
    }
    void TearDown() override {
        DropWaiting();
        DialogTest::TearDown();
    }

    // The path is read from the preferences at each call, so it follows a change of the preset
    // folder: after a committed OK it names the new folder.
    fs::path Folder() { return ToFilePath(application.GetPreferences()->presetFolder); }
    // A preset file in the folder, written by the application's own saving.
    void Save(const char16_t* name, const char16_t* group, const char16_t* notes = u"",
              int32_t blur = 7, const fs::path& folder = {}) {
        // SavePreset takes no folder and writes to the one in the preferences. For another target
        // the preference is switched for the save and put back at the end; an empty path leaves it
        // alone.
        const std::u16string kept = application.GetPreferences()->presetFolder;
        if (!folder.empty()) {
            fs::create_directories(folder);
            application.GetPreferences()->presetFolder = ToPathText(folder);
        }
        CValueDataList values;
        values.entries.push_back(CValueData(kBlur, blur));
        ASSERT_NE(application.SavePreset(name, group, notes, &values), nullptr);
        application.GetPreferences()->presetFolder = kept;
    }
    // Preferences.xml is left out because it can lie in the same folder as the presets. A set
    // makes comparisons independent of the order in which the directory is listed.
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".xml" && entry.path().filename() != "Preferences.xml")
                names.insert(entry.path().filename().string());
        return names;
    }
    // The item of the preset with the name.
    static CTreeItem* ItemOf(CPresetManagerDialog& d, const char16_t* name) {
        // The PresetOfItem test keeps a group with the same name from matching. The name is
        // compared with its letter case, which the rename from "Default" to "default" depends on.
        // Without a match the result is null, and tests use that to show a preset is absent.
        struct ByName : CTreeItemFinder {
            const char16_t* name;
            bool Match(CTreeItem* item) override {
                return PresetOfItem(item) != nullptr && item->GetName() == name;
            }
        } finder;
        finder.name = name;
        return d.GetTree()->root.FindItem(finder);
    }
    static void Select(CPresetManagerDialog& d, const char16_t* name) {
        CTreeItem* item = ItemOf(d, name);
        // ASSERT_NE returns from this helper only, not from the test that called it; the failure
        // is recorded and the test goes on with the old selection.
        ASSERT_NE(item, nullptr) << qv::platform::Utf16ToUtf8(name);
        d.GetTree()->SetSelectedItem(item, true, true);
    }
    // Clicks the check box of the item, as the user does.
    static void Check(CCheckboxTreeControl* tree, const char16_t* name) {
        // Only the first matching box is clicked. A name without a box is reported as a failure,
        // as the test would otherwise go on with nothing checked.
        for (const auto& box : tree->GetCheckboxes()) {
            if (box->GetItem()->GetName() == name && PresetOfItem(box->GetItem()) != nullptr) {
                box->OnClick(UiPoint{4, 4});
                return;
            }
        }
        ADD_FAILURE() << "no box for " << qv::platform::Utf16ToUtf8(name);
    }
    // A click on the enabled button, handled at once.
    static void Press(CGenericControl* control) {
        // The cast gives null for a control that is no button and for a caption that was not
        // found, so both stop here. Checking IsEnabled makes a disabled button fail with its
        // caption instead of being clicked anyway.
        auto* button = dynamic_cast<CGenericButton*>(control);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsEnabled()) << qv::platform::Utf16ToUtf8(button->GetText());
        button->OnClick(UiPoint{4, 4});
    }
    static void Press(CGenericDialog& d, const char16_t* caption) {
        Press(FindControl<CGenericButton>(d, caption));
    }
    // Starts an in-place edit with the button, types the text and commits it.
    static void EditInPlace(CPresetManagerDialog& d, CPushButton* button, const char16_t* text) {
        Press(button);
        ASSERT_TRUE(d.GetTree()->IsEditing());
        d.GetTree()->GetEditBox()->SetText(text);
        // False commits the text and true abandons it. A refused commit leaves the edit open, so a
        // test that expects a refusal has to call EndItemEdit(true) before it starts the next
        // edit.
        d.GetTree()->EndItemEdit(false);
    }

    // Runs the manager with the input (RunModal); true when it ended with OK.
    bool Run(const std::function<void(TestManager&)>& input) {
        TestManager dialog(&application);
        // The queues are copied, so the dialog uses up its own copy and the fixture's stay as they
        // were. A second Run without new assignments would get the same answers again.
        dialog.folders = folders;
        dialog.answers = answers;
        const bool ok = RunModal(dialog, u"Preset Manager", input);
        // The records are replaced, not appended, so after several runs they describe the latest
        // one only. Inside the input they are not filled yet; there the test has to read the
        // dialog's own.
        titles = dialog.titles;
        questions = dialog.questions;
        messages = dialog.messages;
        return ok;
    }

    // Declared before the application so that the scoped folders exist when it is built and are
    // removed after it is destroyed.
    qv::testing::ScopedUserFolders userFolders;
    TestPhotoApplication application;
    std::deque<std::u16string> folders;
    std::deque<bool> answers;
    std::vector<std::u16string> titles, questions, messages;
};

TEST_F(PresetManagerDialogTest, ShowsThePresetFolderAndEnablesTheButtonsForTheSelection) {
    Save(u"Warm", u"Film");
    application.LoadPresets(true);
    Run([&](TestManager& d) {
        EXPECT_EQ(d.GetWorkingFolder(), application.GetPreferences()->presetFolder);
        EXPECT_EQ(d.GetLocationLabel()->GetText(), d.GetWorkingFolder());
        struct Case {
            const char* state;
            // The rows build on each other and must keep their order: "Warm" is still selected
            // when its box is checked, and the last row clears the selection but leaves the check.
            std::function<void()> make;
            bool rename, remove, exporting;
        } cases[] = {
            {"nothing selected", [] {}, false, false, false},
            {"a group selected",
             [&] { d.GetTree()->SetSelectedItem(d.GetTree()->root.GetChild(0), true, true); },
             false, false, false},
            {"a preset selected", [&] { Select(d, u"Warm"); }, true, true, false},
            {"a preset checked", [&] { Check(d.GetTree(), u"Warm"); }, true, true, true},
            {"the selection cleared, the check kept",
             [&] { d.GetTree()->SetSelectedItem(nullptr, true, true); }, false, true, true},
        };
        // Rename and notes need a selected preset, export needs a checked one, and delete accepts
        // either. In the last row nothing is selected but "Warm" is checked, so rename is off
        // while delete and export are on.
        for (const Case& c : cases) {
            c.make();
            EXPECT_EQ(d.GetRenameButton()->IsEnabled(), c.rename) << c.state;
            EXPECT_EQ(d.GetNotesButton()->IsEnabled(), c.rename) << c.state;
            EXPECT_EQ(d.GetDeleteButton()->IsEnabled(), c.remove) << c.state;
            EXPECT_EQ(d.GetExportButton()->IsEnabled(), c.exporting) << c.state;
            EXPECT_TRUE(d.GetImportButton()->IsEnabled()) << c.state;
        }
        // Groups of the tree: the built-in generic group is not shown.
        ASSERT_EQ(d.GetTree()->root.GetChildCount(), 1);
        EXPECT_EQ(d.GetTree()->root.GetChild(0)->GetName(), u"Film");
    });
}

TEST_F(PresetManagerDialogTest, RenamingWritesTheNewFileAndRemovesTheOldOne) {
    Save(u"Warm", u"Film", u"evening");
    Save(u"WARMER", u"Film");
    application.LoadPresets(true);
    // The rows form a chain, each starting from the name the one before left: "Warm" becomes
    // "Cold", the refused "warmer" leaves "Cold", then come "Default" and "default". The files
    // column is the whole folder afterwards, so a leftover old file would fail the row.
    struct Case {
        const char16_t* from;
        const char16_t* to;
        bool accepted;
        std::set<std::string> files;
        const char* why;
    } cases[] = {
        {u"Warm", u"Cold", true, {"Film_Cold.xml", "Film_WARMER.xml"}, "a new name"},
        {u"Cold",
         u"warmer",
         false,
         {"Film_Cold.xml", "Film_WARMER.xml"},
         "another user preset has the name in other letter case"},
        {u"Cold",
         u"Default",
         true,
         {"Film_Default.xml", "Film_WARMER.xml"},
         "a built-in preset's name is allowed"},
        {u"Default", u"Default", true, {"Film_Default.xml", "Film_WARMER.xml"}, "unchanged"},
        {u"Default",
         u"default",
         true,
         {"Film_default.xml", "Film_WARMER.xml"},
         "only the letter case changes"},
    };
    Run([&](TestManager& d) {
        for (const Case& c : cases) {
            // The dialog collects messages over its whole life; clearing them makes the count
            // below belong to this row alone.
            d.messages.clear();
            Select(d, c.from);
            EditInPlace(d, d.GetRenameButton(), c.to);
            EXPECT_EQ(Names(Folder()), c.files) << c.why;
            EXPECT_EQ(d.GetTree()->IsEditing(), !c.accepted) << c.why;
            if (c.accepted) {
                EXPECT_TRUE(d.messages.empty()) << c.why;
                // The item is looked up again under its new name, which also shows that the tree
                // displays that name.
                const CPreset* preset = PresetOfItem(ItemOf(d, c.to));
                ASSERT_NE(preset, nullptr) << c.why;
                EXPECT_EQ(preset->name, c.to);
                EXPECT_EQ(preset->description, u"evening") << "the notes go along";
                EXPECT_EQ(ToFilePath(preset->filePath).filename(),
                          fs::path("Film_" + qv::platform::Utf16ToUtf8(c.to) + ".xml"));
            } else {
                ASSERT_EQ(d.messages.size(), 1u) << c.why;
                EXPECT_EQ(d.messages[0],
                          u"A preset with the specified name already exists. "
                          u"Please specify a different name.");
                // After a refusal both the preset and its tree item must still carry the old name,
                // although the edit box holds the refused text.
                EXPECT_EQ(PresetOfItem(d.GetTree()->GetSelectedItem())->name, c.from);
                EXPECT_EQ(d.GetTree()->GetSelectedItem()->GetName(), c.from);
                // Abandons the edit that the refusal kept open, so that the next row can select
                // and edit again.
                d.GetTree()->EndItemEdit(true);
            }
        }
    });
    // The files read back under their new names.
    application.LoadPresets(false);
    // Loading with false leaves out the built-in preset, so the size counts just the two files.
    // "WARMER" comes first and "default" second, as the presets are listed with names descending.
    ASSERT_EQ(application.GetPresets()->size(), 2u);
    EXPECT_EQ(application.GetPresets()->at(1).name, u"default");
    EXPECT_EQ(application.GetPresets()->at(1).description, u"evening");
}

TEST_F(PresetManagerDialogTest, ARenameNeverOverwritesAPresetWhoseFileNameIsTheSame) {
    // The different blur values mark the contents: if the rename overwrote the other file, 11
    // would be lost even though the preset names might look right.
    Save(u"a_b", u"Film", u"", 11);
    Save(u"Warm", u"Film", u"", 22);
    application.LoadPresets(true);
    Run([&](TestManager& d) {
        Select(d, u"Warm");
        EditInPlace(d, d.GetRenameButton(), u"a/b");  // the same file name once sanitised
    });
    // Both names lead to "Film_a_b.xml". The preset that had it first keeps it, and the renamed
    // one gets " (2)" added.
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"Film_a_b.xml", "Film_a_b (2).xml"}));
    application.LoadPresets(false);
    std::set<std::pair<std::u16string, int32_t>> presets;
    for (const CPreset& preset : *application.GetPresets())
        presets.insert({preset.name, preset.entries.at(0).GetValue(-1)});
    // The real name is read back from the file and not derived from its file name: "a/b" returns
    // with its slash and its blur of 22.
    EXPECT_EQ(presets, (std::set<std::pair<std::u16string, int32_t>>{{u"a_b", 11}, {u"a/b", 22}}));
}

TEST_F(PresetManagerDialogTest, ANotesEditRewritesTheFileInPlace) {
    Save(u"Warm", u"Film", u"old notes");
    application.LoadPresets(true);
    Run([&](TestManager& d) {
        Select(d, u"Warm");
        EditInPlace(d, d.GetNotesButton(), u"new notes");
        EXPECT_FALSE(d.GetTree()->IsEditing());
        EXPECT_EQ(PresetOfItem(ItemOf(d, u"Warm"))->description, u"new notes");
    });
    // The notes are not part of the file name, so there must still be exactly one file. Reloading
    // then proves that the new text reached the disk and not just the preset in memory.
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"Film_Warm.xml"}));
    application.LoadPresets(false);
    ASSERT_EQ(application.GetPresets()->size(), 1u);
    EXPECT_EQ(application.GetPresets()->front().description, u"new notes");
}

TEST_F(PresetManagerDialogTest, AFailedRewriteIsShownAndThePresetKeepsItsTexts) {
    // A second folder shown, which goes away (a removed drive) before the edits.
    const fs::path other = userFolders.config() / "Elsewhere";
    Save(u"Warm", u"Film", u"notes", 7, other);
    folders = {ToPathText(other)};
    Run([&](TestManager& d) {
        d.Browse();
        // The folder is removed after Browse has filled the tree, so the preset can still be
        // selected and edited while its file can no longer be written.
        fs::remove_all(other);
        struct Case {
            // The rows hold pointers to the dialog's buttons, so they are built inside the input,
            // where the dialog exists.
            CPushButton* button;
            const char16_t* text;
        } cases[] = {{d.GetRenameButton(), u"Cold"}, {d.GetNotesButton(), u"other notes"}};
        for (const Case& c : cases) {
            d.messages.clear();
            Select(d, u"Warm");
            EditInPlace(d, c.button, c.text);
            ASSERT_EQ(d.messages.size(), 1u);
            // The message has to name the place that failed; the removed folder's name is enough
            // to recognise it, whatever the rest of the wording.
            EXPECT_NE(d.messages[0].find(u"Elsewhere"), std::u16string::npos)
                << qv::platform::Utf16ToUtf8(d.messages[0]);
            // Finding the item under "Warm" covers the rename row, since a name changed too early
            // would make this null. The notes are then compared in the preset and in the tree
            // item, which hold them separately.
            const CPreset* preset = PresetOfItem(ItemOf(d, u"Warm"));
            ASSERT_NE(preset, nullptr);
            EXPECT_EQ(preset->description, u"notes");
            EXPECT_EQ(d.GetTree()->GetSelectedItem()->GetDescription(), u"notes");
            // Abandons the edit so that the notes row does not begin on top of the failed rename.
            d.GetTree()->EndItemEdit(true);
        }
    });
}

TEST_F(PresetManagerDialogTest, DeletingAsksWithTheNamesAndRemovesTheFilesOnYes) {
    const char16_t* names[] = {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6"};
    struct Case {
        std::vector<const char16_t*> checked;  // none: the selected "p1"
        bool yes;
        const char16_t* question;
        size_t left;
    } cases[] = {
        {{}, false, u"Are you sure you want to permanently delete the preset 'p1'?", 6},
        {{}, true, u"Are you sure you want to permanently delete the preset 'p1'?", 5},
        {{u"p2"}, true, u"Are you sure you want to permanently delete the checked preset 'p2'?", 5},
        {{u"p3", u"p4"},
         false,
         u"Are you sure you want to permanently delete the 2 checked presets?\n\n'p4'\n'p3'",
         6},
        {{u"p1", u"p2", u"p3", u"p4", u"p5", u"p6"},
         true,
         u"Are you sure you want to permanently delete the 6 checked presets?\n\n'p6'\n'p5'\n"
         u"'p4'\n'p3'\n...",  // in the tree's order: the folder's, names descending
         0},
    };
    for (const Case& c : cases) {
        // Every row starts from the same six presets, so what an earlier row deleted or kept does
        // not count in the next.
        application.GetPresets()->clear();
        // The paths are gathered in a vector first, because it is unspecified whether a
        // directory_iterator notices files removed while it runs.
        for (const fs::path& file : std::vector<fs::path>(fs::directory_iterator(Folder()), {}))
            fs::remove(file);
        for (const char16_t* name : names)
            Save(name, u"Mine");
        application.LoadPresets(true);
        answers = {c.yes};
        Run([&](TestManager& d) {
            // With no names in the row, "p1" is selected and becomes the preset to delete. With
            // boxes checked nothing is selected, and the question speaks of checked presets
            // instead.
            if (c.checked.empty())
                Select(d, u"p1");
            for (const char16_t* name : c.checked)
                Check(d.GetTree(), name);
            Press(d.GetDeleteButton());
            // A yes refills the tree with unchecked boxes, while a No leaves the checks alone.
            // Only the row with "p3" and "p4" answered No therefore expects a check; the first row
            // is also a No, but nothing was checked there.
            EXPECT_EQ(d.IsAnyChecked(), !c.yes && !c.checked.empty()) << "the tree was refilled";
        });
        ASSERT_EQ(questions.size(), 1u);
        // Two checked presets are both listed, while six give the first four names followed by
        // "...".
        EXPECT_EQ(questions[0], c.question);
        // The files are counted first and the reloaded presets after, so a preset dropped from the
        // list but left on disk would be noticed. For "p2" answered yes, six files become five.
        EXPECT_EQ(Names(Folder()).size(), c.left) << qv::platform::Utf16ToUtf8(c.question);
        application.LoadPresets(false);
        EXPECT_EQ(application.GetPresets()->size(), c.left);
    }
}

TEST_F(PresetManagerDialogTest, ImportCopiesTheCheckedPresetsOfAnotherFolderIn) {
    const fs::path source = userFolders.config() / "Shared";
    Save(u"Warm", u"Film", u"", 5, source);
    Save(u"Cold", u"Film", u"", 6, source);
    Save(u"Keep", u"Mine");
    application.LoadPresets(true);
    folders = {ToPathText(source)};
    Run([&](TestManager& d) {
        // The input must be set before the import button is pressed, because the press runs the
        // import dialog and returns only after it has closed.
        d.importInput = [&](CPresetManagerImportDialog& import) {
            // The other folder's presets, the built-in ones left out of sight.
            ASSERT_EQ(import.GetTree()->root.GetChildCount(), 1);
            EXPECT_EQ(import.GetTree()->root.GetChild(0)->GetChildCount(), 2);
            Check(import.GetTree(), u"Cold");
            Press(import, u"OK");
        };
        Press(d.GetImportButton());
        EXPECT_NE(ItemOf(d, u"Cold"), nullptr) << "the tree shows the copied preset";
        EXPECT_NE(ItemOf(d, u"Keep"), nullptr);
        // "Warm" was listed in the import dialog but not checked, so it must not arrive.
        EXPECT_EQ(ItemOf(d, u"Warm"), nullptr);
    });
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Import Path"}));
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"1 file copied"}));
    // The folder had no "Film_Cold.xml" yet, so there was nothing to replace and nothing to ask.
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"Film_Cold.xml", "Mine_Keep.xml"}));
    // Both files are still in the source: the import copies and does not move.
    EXPECT_EQ(Names(source), (std::set<std::string>{"Film_Cold.xml", "Film_Warm.xml"}));
    EXPECT_EQ(ToPathText(Folder()), application.GetPreferences()->presetFolder);
}

TEST_F(PresetManagerDialogTest, ExportWritesTheCheckedPresetsAndAsksBeforeReplacing) {
    const fs::path target = userFolders.config() / "Exported";
    // A No skips the files that already exist and still copies the others. In the second row
    // "Cold" is written and "Warm" is not, hence one file copied and the old blur of 99 kept; in
    // the third row both are written and 99 becomes 5.
    struct Case {
        bool present;  // the target holds an older "Film_Warm.xml"
        bool yes;
        const char16_t* report;
        int32_t warmBlur;  // what the target's "Film_Warm.xml" holds afterwards
    } cases[] = {
        {false, false, u"2 files copied", 5},
        {true, false, u"1 file copied", 99},
        {true, true, u"2 files copied", 5},
    };
    for (const Case& c : cases) {
        application.GetPresets()->clear();
        fs::remove_all(target);
        fs::create_directories(target);
        if (c.present) {
            Save(u"Warm", u"Film", u"", 99, target);
            application.GetPresets()->clear();  // saving "Warm" again would move this one
        }
        for (const fs::path& file : std::vector<fs::path>(fs::directory_iterator(Folder()), {}))
            fs::remove(file);
        // "Left" stays unchecked throughout, so its absence from the target shows that only
        // checked presets are exported.
        Save(u"Warm", u"Film", u"", 5);
        Save(u"Cold", u"Film", u"", 6);
        Save(u"Left", u"Film", u"", 7);
        application.LoadPresets(true);
        folders = {ToPathText(target)};
        // The answer is queued for the first row too, although no question comes there; the count
        // of questions below checks that it was not needed.
        answers = {c.yes};
        Run([&](TestManager& d) {
            Check(d.GetTree(), u"Warm");
            Check(d.GetTree(), u"Cold");
            Press(d.GetExportButton());
        });
        EXPECT_EQ(titles, (std::vector<std::u16string>{u"Export Path"}));
        EXPECT_EQ(questions.size(), c.present ? 1u : 0u);
        if (c.present) {
            EXPECT_EQ(questions[0],
                      u"There are already some presets with the same names in the "
                      u"destination folder, overwrite?");
        }
        EXPECT_EQ(messages, (std::vector<std::u16string>{c.report}));
        EXPECT_EQ(Names(target), (std::set<std::string>{"Film_Cold.xml", "Film_Warm.xml"}));
        // The target is read by making it the preset folder for one load. The reset afterwards
        // matters for the next row, whose clean-up and saves go to whatever folder the preferences
        // name.
        application.GetPreferences()->presetFolder = ToPathText(target);
        application.LoadPresets(false);
        application.GetPreferences()->ResetPresetFolder();
        for (const CPreset& preset : *application.GetPresets())
            if (preset.name == u"Warm") {
                EXPECT_EQ(preset.entries.at(0).GetValue(-1), c.warmBlur);
            }
    }
}

TEST_F(PresetManagerDialogTest, ACopyStopsAtAFileThatCannotBeReadAndCountsTheOnesBefore) {
    const fs::path target = userFolders.config() / "Exported";
    fs::create_directories(target);
    Save(u"Warm", u"Film");
    Save(u"Cold", u"Film");
    application.LoadPresets(true);
    Run([&](TestManager& d) {
        // CopyPresets is called directly so that the list can hold a file that does not exist. It
        // stands in the middle: "Warm" before it is copied, and "Cold" after it must not be.
        d.CopyPresets({ToPathText(Folder() / "Film_Warm.xml"), ToPathText(Folder() / "gone.xml"),
                       ToPathText(Folder() / "Film_Cold.xml")},
                      ToPathText(target));
        ASSERT_EQ(d.messages.size(), 1u);
        // The message gives the count reached, a blank line and then the reason, which names the
        // unreadable file.
        EXPECT_TRUE(d.messages[0].starts_with(u"1 file copied\n\n"))
            << qv::platform::Utf16ToUtf8(d.messages[0]);
        EXPECT_NE(d.messages[0].find(u"gone.xml"), std::u16string::npos);
    });
    EXPECT_EQ(Names(target), (std::set<std::string>{"Film_Warm.xml"}));
}

TEST_F(PresetManagerDialogTest, TheFolderShownIsCommittedByOkOnly) {
    const fs::path other = userFolders.config() / "Elsewhere";
    Save(u"There", u"Film", u"", 5, other);
    Save(u"Here", u"Film");
    application.LoadPresets(true);
    const std::u16string original = application.GetPreferences()->presetFolder;
    const int64_t hereId = application.GetPresets()->back().id;
    // Selecting a user preset of the old folder prepares the check further down: once another
    // folder is committed, this id no longer belongs to a loaded preset.
    application.FindSessionValue(kSelection)->SetValue(static_cast<int32_t>(hereId));

    folders = {ToPathText(other)};
    EXPECT_FALSE(Run([&](TestManager& d) {
        Press(d, u"Browse");
        EXPECT_EQ(d.GetWorkingFolder(), ToPathText(other));
        EXPECT_EQ(d.GetLocationLabel()->GetText(), ToPathText(other));
        EXPECT_NE(ItemOf(d, u"There"), nullptr);
        // Browsing changes only the dialog's working folder; the preference keeps its old value
        // until OK.
        EXPECT_EQ(application.GetPreferences()->presetFolder, original);
        Press(d, u"Cancel");
    }));
    EXPECT_EQ(application.GetPreferences()->presetFolder, original);
    // Cancel must not write the preferences at all, and the application's own preset list must
    // still be that of the old folder.
    EXPECT_FALSE(fs::exists(Folder() / "Preferences.xml"));
    EXPECT_EQ(application.GetPresets()->back().name, u"Here");

    folders = {ToPathText(other)};
    EXPECT_TRUE(Run([&](TestManager& d) {
        Press(d, u"Browse");
        Press(d, u"OK");
    }));
    EXPECT_EQ(application.GetPreferences()->presetFolder, ToPathText(other));
    EXPECT_EQ(application.GetPresets()->back().name, u"There");
    // The selected user preset of the old folder gave way to the default preset.
    EXPECT_EQ(application.FindSessionValue(kSelection)->GetValue(-1), kDefaultPreset);
    // The value 3 comes from the default preset, so the fallback applied its settings and did not
    // just change the selected id. "There" would have given 5 and "Here" 7.
    EXPECT_EQ(application.FindSessionValue(kBlur)->GetValue(-1), 3);
    // The preferences file names the new folder.
    TestPhotoApplication restarted;
    restarted.LoadPreferences();
    EXPECT_EQ(restarted.GetPreferences()->presetFolder, ToPathText(other));

    // "Reset" shows the settings folder again.
    EXPECT_TRUE(Run([&](TestManager& d) {
        // Reset returns to the original folder without asking the chooser. As with Browse, the
        // change counts only after OK.
        Press(d, u"Reset");
        EXPECT_EQ(d.GetWorkingFolder(), original);
        EXPECT_NE(ItemOf(d, u"Here"), nullptr);
        Press(d, u"OK");
    }));
    EXPECT_EQ(application.GetPreferences()->presetFolder, original);
}

TEST_F(PresetManagerDialogTest, TheQuestionsAreShownOverTheManager) {
    Save(u"Warm", u"Film");
    application.LoadPresets(true);
    // TestManager replaces Ask with its queue, so this test needs a class that keeps the real one.
    // The using lines make the inherited members callable from here.
    class RealQuestions : public CPresetManagerDialog {
    public:
        using CPresetManagerDialog::Ask;
        using CPresetManagerDialog::CPresetManagerDialog;
        using CPresetManagerDialog::GetMessageCaption;
    };
    RealQuestions dialog(&application);
    // Starts as true so that the false expected at the end can only come from Ask.
    bool answer = true;
    After(20, [&] {
        EXPECT_EQ(dialog.GetMessageCaption(), u"Kelvadi");
        // Escape is queued before the question because Ask blocks until it is answered. Escape
        // counts as No.
        After(50, [] { KeyToModalDialog(qv::platform::kKeyEscape); });
        answer = dialog.Ask(u"Really?");
        // Ends the manager itself; without it the DoModal below would not return.
        dialog.EndWithCancel();
    });
    dialog.DoModal(nullptr, u"Preset Manager", false);
    EXPECT_FALSE(answer);
}

// Paints with every text inside its box, at any display scale. Set QV_SCREENSHOT_DIR to keep
// pictures of the manager and the import dialog (taken
// at the unscaled run).
TEST_F(PresetManagerDialogTest, TheDialogsPaintWithTheirTextsInsideTheirBoxes) {
    qv::controls::test::TextFitCheck fit;
    Save(u"Warm", u"Film", u"For portraits in the evening");
    Save(u"Cold", u"Film", u"Winter light");
    Save(u"Faded", u"Mine");
    application.LoadPresets(true);
    std::unique_ptr<qv::platform::Canvas> picture, importPicture;
    // The chooser answers with the manager's own folder, so the import dialog lists the same
    // presets and "Faded" can be checked there.
    folders = {application.GetPreferences()->presetFolder};
    Run([&](TestManager& d) {
        Select(d, u"Warm");
        Check(d.GetTree(), u"Cold");
        DropWaiting();
        picture = qv::platform::RenderWindow(d.GetDialogWindow());
        // Set before Import is called, which runs the import dialog modally. The input takes the
        // picture while that window is up and then cancels, so nothing is copied.
        d.importInput = [&](CPresetManagerImportDialog& import) {
            Check(import.GetTree(), u"Faded");
            DropWaiting();
            importPicture = qv::platform::RenderWindow(import.GetDialogWindow());
            import.EndWithCancel();
        };
        d.Import();
    });
    // The pictures are taken inside the inputs; a null one means that its input did not get that
    // far, and the size checks below would dereference it.
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(importPicture, nullptr);
    EXPECT_GE(picture->Width(), CPresetManagerDialog::kWidth);
    EXPECT_GE(picture->Height(), CPresetManagerDialog::kHeight);
    EXPECT_GE(importPicture->Height(), CPresetManagerImportDialog::kHeight);
    // An empty list of clipped texts would also result if nothing had been measured, so the count
    // has to be above zero for the next check to mean something.
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    const char* dir = std::getenv("QV_SCREENSHOT_DIR");
    // The pictures have fixed file names, so a run at another scale writes none and cannot replace
    // those of the unscaled run.
    if (dir != nullptr && std::getenv(qv::controls::test::kScaledRunVariable) == nullptr) {
        picture->SavePng(std::string(dir) + "/preset-manager.png");
        importPicture->SavePng(std::string(dir) + "/preset-import.png");
    }
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
}  // namespace shelltest
