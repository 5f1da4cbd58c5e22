/*
 * Checks, through TestPhotoApplication, how an application declares, reads, replaces and saves its
 * preferences, and what version text and log folder it gives. The tests build their preferences
 * with one helper and look them up by the two keys below. Those that reach the settings folder on
 * disk first set up private user folders.
 */
#include "app/shell/CApplication.h"

#include <gtest/gtest.h>

#include "app/presets/SettingsFile.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "foundation/Logger.h"
#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

using shelltest::TestPhotoApplication;

constexpr int64_t kSharing = qv::FourCC("prDc");
constexpr int64_t kQuality = qv::FourCC("prJp");

// The range comes before the current value; all other fields are the same for each preference, so
// a test varies only what it is about.
CValue Preference(int64_t key, int32_t min, int32_t max, int32_t value) {
    return CValue(key, u"p", u"p", u"p", min, max, value, 1, 100, 0, 0, -1, -1, u"", false);
}

TEST(CApplication, DataSharingNeedsTheValueOne) {
    struct Case {
        bool declared;
        int32_t value;
        bool enabled;
    };
    // The range -1 to 2 holds each declared value, so 2 and -1 are refused for not being 1, not
    // for being out of range. The first case declares nothing and its value is unused.
    for (const Case& c : {Case{false, 0, false}, Case{true, 1, true}, Case{true, 2, false},
                          Case{true, -1, false}, Case{true, 0, false}}) {
        TestPhotoApplication application;
        if (c.declared) {
            application.AddPreference(Preference(kSharing, -1, 2, c.value));
        }
        EXPECT_EQ(application.IsDataSharingEnabled(), c.enabled) << c.value;
    }
}

TEST(CApplication, VersionTextRunsTheDigitsTogether) {
    TestPhotoApplication application;
    EXPECT_EQ(application.FormatVersionText(), "3155.D131");
}

TEST(CApplication, SetPreferencesCopiesAnotherListButNotItself) {
    TestPhotoApplication application;
    application.AddPreference(Preference(kQuality, 6, 12, 11));
    application.GetPreferences()->presetFolder = u"/mine";
    // Hands the application its own list: a copy that emptied the target first would lose the
    // entry and the folder.
    application.SetPreferences(*application.GetPreferences());
    EXPECT_EQ(application.GetPreferences()->entries.size(), 1u);
    EXPECT_EQ(application.GetPreferences()->presetFolder, u"/mine");

    CPreferences other;
    other.entries.push_back(Preference(kSharing, -1, 1, 1));
    other.entries.push_back(Preference(kQuality, 6, 12, 7));
    other.presetFolder = u"/other";
    application.SetPreferences(other);
    // Appending would leave three entries; two, with quality 7 in place of 11, show that the old
    // list is gone.
    EXPECT_EQ(application.GetPreferences()->entries.size(), 2u);
    EXPECT_EQ(application.GetPreferences()->GetValue(kQuality), 7);
    EXPECT_EQ(application.GetPreferences()->presetFolder, u"/other");
}

TEST(CApplication, PreferencesSurviveARestartInTheProductsSettingsFolder) {
    qv::testing::ScopedUserFolders folders;
    {
        TestPhotoApplication application;
        application.AddPreference(Preference(kQuality, 6, 12, 11));
        std::u16string folder;
        application.GetSettingsFolder(folder);
        EXPECT_EQ(ToFilePath(folder), folders.config() / "Qorvane" / "KD" / "3.0" / "Settings");
        EXPECT_FALSE(application.LoadPreferences());  // nothing saved yet
        // A load that finds no file still points the preset folder at the settings folder.
        EXPECT_EQ(application.GetPreferences()->presetFolder, folder);
        application.GetPreferences()->SetValue(kQuality, 9);
        ASSERT_TRUE(application.SavePreferences());
    }
    TestPhotoApplication restarted;
    // Declared with 11 again, and the first application is already destroyed, so the 9 below can
    // only come from the saved file.
    restarted.AddPreference(Preference(kQuality, 6, 12, 11));
    ASSERT_TRUE(restarted.LoadPreferences());
    EXPECT_EQ(restarted.GetPreferences()->GetValue(kQuality), 9);
}

TEST(CApplication, AboutEntryReadsThePreferencesAndStartsTheLog) {
    // Declared before the application and therefore destroyed after it, so the private folders are
    // in place for as long as the application exists.
    qv::testing::ScopedUserFolders folders;
    TestPhotoApplication application;
    application.RunAbout();
    EXPECT_FALSE(helper::Logger::get_log_folder().empty());
}

}  // namespace
