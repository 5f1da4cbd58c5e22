/*
 * Drives a photo application through attaching a function object, saving, loading, importing and
 * deleting presets, applying them, and storing the last used settings. A recording function object
 * logs the application's requests in a shared list of strings, so a test can check both the result
 * and the order of the requests. The fixture attaches it and then loads the preferences, so each
 * test body starts with the rows declared. Files are real ones below scoped user folders. A second
 * application built in the same folders stands for a restart and sees what the first one left on
 * disk.
 */
#include "app/shell/CPhotoApplication.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/presets/PresetFile.h"
#include "app/presets/SettingsFile.h"
#include "app/shell/tests/StubFunction.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "foundation/PathHelpers.h"
#include "foundation/TextHelpers.h"
#include "foundation/ValueDataCopy.h"
#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

namespace fs = std::filesystem;
using shelltest::TestPhotoApplication;

constexpr int64_t kSelection = qv::FourCC("stvS");
constexpr int64_t kBlur = qv::FourCC("kdBl");
constexpr int64_t kImported = qv::FourCC("prIm");

// Keeps the long constructor call in one place: the rows of these tests differ just in key, range,
// value and scope.
CValue Row(int64_t key, int32_t min, int32_t max, int32_t value, int32_t scope) {
    return CValue(key, u"r", u"r", u"r", min, max, value, 1, 100, 0, scope, -1, -1, u"", false);
}

// A function object that records what the application asks of it and registers one
// built-in preset.
class RecordingFunction : public shelltest::StubFunction {
public:
    // The log belongs to the test and is held by reference, so a test reads new entries from its
    // own vector at once.
    RecordingFunction(CPhotoApplication* application, std::vector<std::string>& calls)
        : StubFunction(application), calls(calls) {}
    void DeclareFilterParameters() override {
        calls.push_back("parameters");
        application->AddSessionValue(Row(kSelection, 0, 40, 0, 0));
        application->AddSessionValue(Row(kBlur, 0, 400, 0, 2));
    }
    void DeclarePreferences() override {
        calls.push_back("preferences");
        application->AddPreference(Row(kImported, 0, 1, 0, 0));
    }
    CImageVLFilterMob* CreateFilterMob() override {
        calls.push_back("mob");
        return new CImageVLFilterMob(application);
    }
    // Leaves no entry in the log, so after loading presets the log ends with a group name from the
    // method below. The id set here is the one the tests pass to ApplyPreset, and the value 40 is
    // what they expect the blur to become.
    void RegisterGenericPresets(const std::u16string& group) override {
        CPreset preset;
        preset.SetPresetOwner(application);
        preset.name = u"Warm";
        preset.group = group;
        preset.id = qv::FourCC("setA");
        preset.builtIn = true;
        preset.entries.push_back(CValueData(kBlur, 40));
        application->GetPresets()->push_back(preset);
    }
    // Logs the group's name instead of a fixed word, so that a test can tell which group was
    // registered last.
    void RegisterOtherEffectPresets(const std::u16string& group) override {
        calls.push_back(WideToAnsi(group));
    }
    // Copies the preset's entries over the session's own values. The log entry shows that the
    // application came through here and did not write the session itself.
    void ApplyValues(const CValueDataList& values) override {
        calls.push_back("apply");
        ApplyValueData(application->GetSession()->GetValues()->entries, values.entries);
    }
    void StopFilter() override { calls.push_back("stop"); }

    std::vector<std::string>& calls;
};

class CPhotoApplicationTest : public ::testing::Test {
protected:
    // The order matters: SetFunction declares the preference rows, among them the import flag, and
    // LoadPreferences then has rows to fill. ASSERT_NE ends the set-up early when there is no
    // device.
    void SetUp() override {
        ASSERT_NE(application.GetDevice(), nullptr);
        ASSERT_TRUE(application.SetFunction(new RecordingFunction(&application, calls)));
        application.LoadPreferences();
    }
    // Reads the preference afresh at each call, so the result follows a test that points
    // presetFolder elsewhere.
    fs::path Folder() { return ToFilePath(application.GetPreferences()->presetFolder); }
    // A set, because directory iteration has no defined order. Subfolders are listed by name but
    // not entered.
    std::set<std::string> FolderNames() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    CValueDataList Values(int32_t blur) {
        CValueDataList values;
        values.entries.push_back(CValueData(kBlur, blur));
        return values;
    }

    // Members are built in this order and destroyed in reverse: the scoped folders are in place
    // before the application is constructed, and both they and the log outlive it.
    qv::testing::ScopedUserFolders folders;
    std::vector<std::string> calls;
    TestPhotoApplication application;
};

// Attaching has already happened in SetUp. The exact comparison also shows that LoadPreferences
// adds nothing to the log.
TEST_F(CPhotoApplicationTest, AttachingDeclaresInOrder) {
    EXPECT_EQ(application.attachCalls, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"mob", "parameters", "preferences"}));
    EXPECT_EQ(application.GetSession()->GetApplication(), &application);
    ASSERT_NE(application.FindSessionValue(kBlur), nullptr);
    EXPECT_EQ(application.FindSessionValue(qv::FourCC("none")), nullptr);
    ASSERT_NE(application.GetFilterMob(), nullptr);
    // Stopping goes from the filter mob back to the function object, whose StopFilter makes the
    // last log entry.
    EXPECT_TRUE(application.GetFilterMob()->Stop());
    EXPECT_EQ(calls.back(), "stop");
}

TEST_F(CPhotoApplicationTest, SavePresetUpdatesAUserPresetOfTheSameNameInAnyCase) {
    // Passing true brings in the built-in "Warm", so the first save meets a preset of the same
    // name in another case and must still add one of its own.
    application.LoadPresets(true);
    CPreset* first = application.SavePreset(u"warm", u"Mine", u"a", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->entries.empty());  // saved without values
    // Copied now because the second save updates this same object: read through the pointer later,
    // the id would already be the new one.
    const int64_t firstId = first->id;
    const CValueDataList values = Values(77);
    FileStatus status;
    CPreset* second = application.SavePreset(u"WARM", u"Mine", u"b", &values, &status);
    ASSERT_TRUE(status) << status.message;
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->name, u"WARM");
    EXPECT_NE(second->id, firstId);
    // Two presets: the built-in "Warm", never updated, and the user's.
    ASSERT_EQ(application.GetPresets()->size(), 2u);
    EXPECT_EQ(application.GetPresets()->front().description, u"");
    // The renamed preset's new file replaced the old one.
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"Mine_WARM.xml"}));
    // Reading the folder again shows that the new name and the value 77 reached the file and not
    // just the list in memory. The built-in preset comes first, so the user's is at the back.
    application.LoadPresets(true);
    ASSERT_EQ(application.GetPresets()->size(), 2u);
    EXPECT_EQ(application.GetPresets()->back().name, u"WARM");
    EXPECT_EQ(application.GetPresets()->back().entries.at(0).GetValue(-1), 77);
}

TEST_F(CPhotoApplicationTest, SavePresetRefusesAnEmptyName) {
    FileStatus status;
    EXPECT_EQ(application.SavePreset(u"", u"g", u"", nullptr, &status), nullptr);
    EXPECT_FALSE(status);
    EXPECT_TRUE(application.GetPresets()->empty());
}

TEST_F(CPhotoApplicationTest, APresetWhoseFileCannotBeWrittenDoesNotLookSaved) {
    const CValueDataList values = Values(5);
    ASSERT_NE(application.SavePreset(u"warm", u"Mine", u"old notes", &values), nullptr);
    // Copied before the folder changes, to check later that the failed saves moved neither the
    // stored path nor the file.
    const std::u16string savedPath = application.GetPresets()->front().filePath;
    // A file where the preset folder should be: nothing can be written into it.
    const fs::path blocker = Folder() / "blocker";
    ASSERT_TRUE(WriteSettingsText(blocker, u"x"));
    // The parent of this folder is a regular file, so the folder cannot be created.
    application.GetPreferences()->presetFolder = ToPathText(blocker / "Presets");
    const CValueDataList other = Values(9);
    // "cold" matches no preset and takes the adding path; "WARM" matches "warm" regardless of case
    // and takes the updating path. Both must leave the one preset with its value 5, not 9.
    struct Case {
        const char16_t* name;
        const char* what;
    } cases[] = {{u"cold", "a new preset is not added"},
                 {u"WARM", "the preset of that name keeps its texts and values"}};
    for (const Case& c : cases) {
        FileStatus status;
        EXPECT_EQ(application.SavePreset(c.name, u"Mine", u"new notes", &other, &status), nullptr)
            << c.what;
        EXPECT_FALSE(status) << c.what;
        EXPECT_NE(status.message.find("Presets"), std::string::npos) << status.message;
        ASSERT_EQ(application.GetPresets()->size(), 1u) << c.what;
        const CPreset& kept = application.GetPresets()->front();
        EXPECT_EQ(kept.name, u"warm") << c.what;
        EXPECT_EQ(kept.description, u"old notes") << c.what;
        EXPECT_EQ(kept.entries.at(0).GetValue(-1), 5) << c.what;
        EXPECT_EQ(kept.filePath, savedPath) << c.what;
    }
    // The blocker lies directly in the original folder, so its parent path restores the
    // preference.
    application.GetPreferences()->presetFolder = ToPathText(blocker.parent_path());
    EXPECT_TRUE(fs::exists(ToFilePath(savedPath)));
}

TEST_F(CPhotoApplicationTest, LoadPresetsReportsFilesThatDoNotRead) {
    application.SavePreset(u"good", u"g", u"", nullptr);
    const CValueDataList values = Values(5);
    application.SavePreset(u"better", u"g", u"", &values);
    ASSERT_TRUE(WriteSettingsText(Folder() / "broken.xml", u"<dms:Name>x</dms:Name>"));
    std::vector<std::string> failures;
    // Loading replaces the list: two presets were saved, yet one is left. With false the built-in
    // preset stays out.
    application.LoadPresets(false, &failures);
    // "good" has no values and so is no preset.
    ASSERT_EQ(application.GetPresets()->size(), 1u);
    EXPECT_EQ(application.GetPresets()->front().name, u"better");
    ASSERT_EQ(failures.size(), 2u);
    // The indexes fix the order of the reports: the file without values comes before the
    // unreadable one.
    EXPECT_NE(failures[0].find("g_good.xml"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("broken.xml"), std::string::npos) << failures[1];
}

TEST_F(CPhotoApplicationTest, DeletingPresetsRemovesTheirFiles) {
    const CValueDataList values = Values(5);
    // The id is copied out at once, so no pointer into the list is kept across the later saves and
    // deletions.
    const int64_t id = application.SavePreset(u"a", u"Group", u"", &values)->id;
    application.SavePreset(u"b", u"Group", u"", &values);
    application.SavePreset(u"c", u"Other", u"", &values);
    // An id that matches no preset; the count of three below shows that neither refused call
    // removed anything.
    EXPECT_FALSE(application.DeletePreset(id + 1000));
    EXPECT_FALSE(application.DeletePresetGroup(u"group"));  // the group compares with case
    EXPECT_EQ(application.GetPresets()->size(), 3u);
    EXPECT_TRUE(application.DeletePreset(id));
    EXPECT_TRUE(application.DeletePresetGroup(u"Group"));
    ASSERT_EQ(application.GetPresets()->size(), 1u);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"Other_c.xml"}));
}

TEST_F(CPhotoApplicationTest, OldPresetsAreImportedOnce) {
    const fs::path old = MakeSettingsPath(u"Settings", u"", u"", u"Qorvane", u"KD", u"2.1");
    ASSERT_FALSE(old.empty());
    const CValueDataList values = Values(9);
    application.SavePreset(u"kept", u"g", u"", &values);  // already here: stays as it is
    // Old presets are made by saving with presetFolder pointed at the old folder.
    // ResetPresetFolder must follow before the import, so that the import and Folder() use the
    // current one again.
    application.GetPreferences()->presetFolder = ToPathText(old);
    application.SavePreset(u"old", u"g", u"", &values);
    application.SavePreset(u"kept", u"g", u"", &values);
    application.GetPreferences()->ResetPresetFolder();

    std::vector<std::string> failures;
    ASSERT_TRUE(application.ImportOldPresets(&failures));
    // The text after << is evaluated just when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
    // The import copies files and leaves the list in memory empty; showing the imported presets
    // takes a LoadPresets call.
    EXPECT_TRUE(application.GetPresets()->empty());
    EXPECT_EQ(application.GetPreferences()->GetValue(kImported), 1);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"g_kept.xml", "g_old.xml", "Preferences.xml"}));

    // With the copy gone, a second import would bring it back from the old folder, so its absence
    // at the end shows that the stored flag was honoured.
    fs::remove(Folder() / "g_old.xml");
    TestPhotoApplication restarted;
    std::vector<std::string> restartCalls;
    restarted.SetFunction(new RecordingFunction(&restarted, restartCalls));
    ASSERT_TRUE(restarted.LoadPreferences());
    // Success is also the answer when the import was done before.
    ASSERT_TRUE(restarted.ImportOldPresets());
    EXPECT_FALSE(fs::exists(Folder() / "g_old.xml"));  // not imported a second time
}

TEST_F(CPhotoApplicationTest, PresetsApplyThroughTheFunctionObject) {
    application.LoadPresets(true);
    EXPECT_EQ(calls.back(), "Other Effects");  // the last group registered
    CSession* session = application.GetSession();
    // An unknown id is refused before any value changes: the blur keeps its declared 0.
    EXPECT_FALSE(session->ApplyPreset(12345));
    EXPECT_EQ(session->GetValues()->GetValue(kBlur), 0);
    EXPECT_TRUE(session->ApplyPreset(qv::FourCC("setA")));
    EXPECT_EQ(calls.back(), "apply");
    EXPECT_EQ(session->GetValues()->GetValue(kBlur), 40);
}

TEST_F(CPhotoApplicationTest, LastUsedSettingsSurviveARestart) {
    application.LoadPresets(true);
    CSession* session = application.GetSession();
    session->GetValues()->SetValue(kBlur, 300);
    // The preset id lies far outside the 0 to 40 declared for this row, so it goes in through the
    // raw setter.
    session->GetValues()->SetRawValue(kSelection, qv::FourCC("setA"));
    ASSERT_TRUE(application.SaveLastUsed());

    TestPhotoApplication restarted;
    std::vector<std::string> restartCalls;
    restarted.SetFunction(new RecordingFunction(&restarted, restartCalls));
    restarted.LoadPresets(true);
    ASSERT_TRUE(restarted.LoadLastUsed());
    EXPECT_EQ(restarted.GetSession()->GetValues()->GetValue(kBlur), 300);
    EXPECT_EQ(restarted.GetSession()->GetValues()->GetLevelValue(-1, kSelection),
              static_cast<int32_t>(qv::FourCC("setA")));
}

TEST_F(CPhotoApplicationTest, FailedLastUsedSaveIsReported) {
    // A directory occupying the file's name makes the write fail.
    fs::create_directory(Folder() / "LastUsed.xml");
    const FileStatus status = application.SaveLastUsed();
    EXPECT_FALSE(status);
    EXPECT_NE(status.message.find("LastUsed.xml"), std::string::npos) << status.message;
}

}  // namespace
