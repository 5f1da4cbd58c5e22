/*
 * Saves settings to a scratch folder, loads them into a second owner and checks that values,
 * preset folder and last-used selection come back. Parameters are declared first, so the object
 * that saves and the one that loads hold the same entries. Missing, unreadable and out-of-range
 * input is covered too, as are two lookups that turn a setting into a JPEG quality or a TIFF code.
 * A restart is played by building another TestOwner while the same folders are still in place.
 */
#include "app/presets/CPreferences.h"

#include <gtest/gtest.h>

#include <set>

#include "app/presets/PresetFile.h"
#include "app/presets/tests/PresetTestOwner.h"
#include "foundation/FileHelpers.h"

namespace {

using namespace presettest;
namespace fs = std::filesystem;

constexpr int64_t kQuality = qv::FourCC("prJp");
constexpr int64_t kCompression = qv::FourCC("prTC");

// Quality runs from 6 to 12 and starts at 11; compression runs from 0 to 2 and starts at 0. Call
// this on every new settings object before loading into it, as the restart test does.
void DeclarePreferences(CPreferences& preferences) {
    preferences.entries.push_back(Parameter(kQuality, 6, 12, 11, 0));
    preferences.entries.push_back(Parameter(kCompression, 0, 2, 0, 0));
}

class CPreferencesTest : public PresetFolderTest {
protected:
    void SetUp() override {
        PresetFolderTest::SetUp();
        DeclarePreferences(owner.preferences);
    }
    fs::path PreferencesFile() const {
        return folders.config() / "Qorvane" / "KD" / "3.0" / "Settings" / "Preferences.xml";
    }
};

TEST_F(CPreferencesTest, SettingsFolderIsPerProductAndVersion) {
    EXPECT_EQ(ToFilePath(owner.preferences.presetFolder),
              folders.config() / "Qorvane" / "KD" / "3.0" / "Settings");
    EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(CPreferencesTest, WritesTheTextFormWithAnEmptyDefaultLocation) {
    // Without the compression entry, the expected text below needs just one value element.
    owner.preferences.entries.pop_back();
    // The same folder written with doubled separators still counts as the settings folder.
    owner.preferences.presetFolder = ToPathText(Folder().parent_path()) + u"//Settings";
    std::u16string text;
    // Since the preset folder is the settings folder, the location is written as an empty CDATA
    // section instead of a path, and reading an empty location gives the settings folder again. In
    // "-1,11" the level comes first, then the value, here the untouched start value 11.
    EXPECT_TRUE(owner.preferences.WritePreferences(text));
    // 'prJp' = 0x70724A70 = 1886538352.
    EXPECT_EQ(
        text,
        u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
        u"<rdf:Document rdf:about=\"\" xmlns:dms=\"http://www.qorvane.com/VL/2.0/prefs/\">\r\n"
        u"<dms:PresetLocation><![CDATA[]]></dms:PresetLocation>\r\n"
        u"<dms:VM_1886538352>\r\n<rdf:Seq>\r\n<rdf:_1>-1,11</rdf:_1>\r\n</rdf:Seq>\r\n"
        u"</dms:VM_1886538352>\r\n"
        u"</rdf:Document></rdf:RDF>");
}

TEST_F(CPreferencesTest, SurviveARestartOfTheSettingsObject) {
    // The space and the characters <, & and > come back only if writing and reading treat markup
    // characters consistently.
    const fs::path presets = folders.root() / "my presets <&>";
    fs::create_directory(presets);
    owner.preferences.SetValue(kQuality, 8);
    owner.preferences.SetValue(kCompression, 2);
    owner.preferences.presetFolder = ToPathText(presets);
    ASSERT_TRUE(SavePreferences(owner.preferences));

    // The new owner starts at 11 and 0, so the 8 and 2 checked below can only have come from the
    // file.
    TestOwner restarted;
    DeclarePreferences(restarted.preferences);
    ASSERT_TRUE(LoadPreferences(restarted.preferences));
    EXPECT_EQ(restarted.preferences.GetValue(kQuality), 8);
    EXPECT_EQ(restarted.preferences.GetValue(kCompression), 2);
    EXPECT_EQ(ToFilePath(restarted.preferences.presetFolder), presets);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(PreferencesFile().parent_path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Preferences.xml"}));  // no temporary left
}

TEST_F(CPreferencesTest, LocationMissingEmptyOrRelativeGivesTheSettingsFolder) {
    // The four cases are no element at all, an empty element, an empty CDATA section and a path
    // that is not absolute.
    for (const std::u16string& location :
         {std::u16string(), std::u16string(u"<dms:PresetLocation></dms:PresetLocation>"),
          std::u16string(u"<dms:PresetLocation><![CDATA[]]></dms:PresetLocation>"),
          std::u16string(u"<dms:PresetLocation>relative/folder</dms:PresetLocation>")}) {
        // Set again on each pass, so a reader that left the old folder in place would fail the
        // comparison.
        owner.preferences.presetFolder = u"/elsewhere";
        // The V_ form carries a single value without a level list; the number in its name is
        // kQuality in decimal.
        EXPECT_TRUE(owner.preferences.ReadPreferences(location +
                                                      u"<dms:V_1886538352>9</dms:V_1886538352>"));
        EXPECT_EQ(ToFilePath(owner.preferences.presetFolder), Folder());
        EXPECT_EQ(owner.preferences.GetValue(kQuality), 9);
    }
}

TEST_F(CPreferencesTest, UnreadableFileKeepsTheValuesInMemory) {
    // 7 differs from the start value 11, so a failed load that reset the parameter would be
    // noticed.
    owner.preferences.SetValue(kQuality, 7);
    owner.preferences.presetFolder = u"/elsewhere";
    // A failed load still has one effect: the values stay, but the preset folder goes back to the
    // settings folder.
    FileStatus status = LoadPreferences(owner.preferences);  // no file yet
    EXPECT_FALSE(status);
    EXPECT_NE(status.message.find("Preferences.xml"), std::string::npos);
    EXPECT_EQ(owner.preferences.GetValue(kQuality), 7);
    EXPECT_EQ(ToFilePath(owner.preferences.presetFolder), Folder());

    // Now the file exists but holds just three bytes, so the load fails on the content and not on
    // a missing file.
    ASSERT_TRUE(WriteFileBytes(PreferencesFile(), "odd", false));
    EXPECT_FALSE(LoadPreferences(owner.preferences));
    EXPECT_EQ(owner.preferences.GetValue(kQuality), 7);
}

TEST_F(CPreferencesTest, ValuesReadAreClampedToTheirRange) {
    // 99 lies above the maximum of 12 and is stored as 12 instead of being rejected.
    owner.preferences.ReadPreferences(u"<dms:V_1886538352>99</dms:V_1886538352>");
    EXPECT_EQ(owner.preferences.GetValue(kQuality), 12);
}

TEST_F(CPreferencesTest, FailedSaveIsReportedAndKeepsTheOldFile) {
    // This save succeeds, which shows that the folder is writable and that the later failure comes
    // from the directory put in the file's place.
    ASSERT_TRUE(SavePreferences(owner.preferences));
    std::u16string before;
    ASSERT_TRUE(ReadSettingsText(PreferencesFile(), before));
    fs::remove(PreferencesFile());
    fs::create_directory(PreferencesFile());  // cannot be replaced by a file
    const FileStatus status = SavePreferences(owner.preferences);
    EXPECT_FALSE(status);
    EXPECT_NE(status.message.find("Preferences.xml"), std::string::npos) << status.message;
    // The failed save must not have removed what stood under the target name.
    EXPECT_TRUE(fs::is_directory(PreferencesFile()));
}

TEST(GetJpegQuality, IsTheQualityOverItsMaximum) {
    struct Case {
        int32_t value;
        float quality;
    };
    // The divisor is the declared maximum, not 100: 9 / 12 = 0.75, and the lowest allowed value
    // gives 6 / 12 = 0.5.
    for (const Case& c : {Case{9, 0.75f}, Case{12, 1.0f}, Case{6, 0.5f}, Case{11, 11.0f / 12}}) {
        CPreferences preferences;
        DeclarePreferences(preferences);
        preferences.SetValue(kQuality, c.value);
        EXPECT_FLOAT_EQ(GetJpegQuality(preferences), c.quality) << c.value;
    }
}

TEST(GetTiffCompression, MapsTheSettingToTheTiffCode) {
    struct Case {
        int32_t value;
        int code;
    };
    // The setting is an index and not the code itself: 0 and 1 map to the same number, but 2 maps
    // to 8.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 8}}) {
        CPreferences preferences;
        DeclarePreferences(preferences);
        preferences.SetValue(kCompression, c.value);
        EXPECT_EQ(GetTiffCompression(preferences), c.code) << c.value;
    }
    // A missing entry gives 1, which differs from the 0 that a stored setting of 0 gives.
    EXPECT_EQ(GetTiffCompression(CValueList()), 1);  // no 'prTC'
}

class LastUsedTest : public PresetFolderTest {
protected:
    // Fills in ids only. The order matters, because the first preset is the fallback selection.
    std::vector<CPreset> Presets(std::initializer_list<int64_t> ids) {
        std::vector<CPreset> presets;
        for (int64_t id : ids) {
            CPreset preset;
            preset.id = id;
            presets.push_back(preset);
        }
        return presets;
    }
};

TEST_F(LastUsedTest, SettingsAndSelectionSurviveARestart) {
    owner.values.SetRawValue(kSelection, 42);
    owner.values.SetValue(kBlur, 321);
    CValue* density = owner.values.Find(kDensity);
    // Setting a value at level 2 also writes level -1, which is why two levels are expected after
    // loading.
    density->currentLevel = 2;
    density->SetValue(3);
    owner.values.SetValue(kOpacity, 10);  // an output option: kept out of presets only
    ASSERT_TRUE(SaveLastUsedSettings(owner, owner.values));
    std::u16string text;
    ASSERT_TRUE(ReadSettingsText(Folder() / "LastUsed.xml", text));
    EXPECT_NE(text.find(u"<dms:ID>42</dms:ID>"), std::u16string::npos);

    TestOwner restarted;
    // 42 is second in the list, so getting it back shows the stored selection was used and not the
    // fallback.
    ASSERT_TRUE(LoadLastUsedSettings(restarted, restarted.values, Presets({1, 42})));
    EXPECT_EQ(restarted.values.GetLevelValue(-1, kSelection), 42);
    EXPECT_EQ(restarted.values.GetValue(kBlur), 321);
    EXPECT_EQ(restarted.values.Find(kDensity)->values,
              (std::map<int64_t, int32_t>{{-1, 3}, {2, 3}}));
    EXPECT_EQ(restarted.values.GetValue(kOpacity), 10);

    // A stored preset that is gone: the first preset is selected, the values still apply.
    TestOwner again;
    ASSERT_TRUE(LoadLastUsedSettings(again, again.values, Presets({5, 6})));
    EXPECT_EQ(again.values.GetLevelValue(-1, kSelection), 5);
    EXPECT_EQ(again.values.GetValue(kBlur), 321);
}

TEST_F(LastUsedTest, MissingFileSelectsTheFirstPresetAndChangesNothingElse) {
    owner.values.SetValue(kBlur, 8);
    // The load reports failure yet still sets the selection to the first id, 9; blur keeps its 8.
    EXPECT_FALSE(LoadLastUsedSettings(owner, owner.values, Presets({9, 42})));
    EXPECT_EQ(owner.values.GetLevelValue(-1, kSelection), 9);
    EXPECT_EQ(owner.values.GetValue(kBlur), 8);
}

}  // namespace
