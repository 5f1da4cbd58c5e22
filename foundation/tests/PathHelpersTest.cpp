/*
 * Checks where settings files go and that asking for a path also creates its folders.
 * MakeSettingsPath builds config folder, maker, product, version and subfolder in that order, then
 * adds the name and extension. An empty path is its failure result, both for missing parts and for
 * a folder that cannot be made. The fixture supplies the config folder that all expected paths
 * start from.
 */
#include "foundation/PathHelpers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

namespace fs = std::filesystem;

class PathHelpers : public ::testing::Test {
protected:
    fs::path Settings() const { return folders_.config() / "Qorvane" / "KD" / "3.0" / "Settings"; }
    qv::testing::ScopedUserFolders folders_;
};

TEST_F(PathHelpers, AppDataIsTheUsersConfigFolder) {
    EXPECT_EQ(GetAppDataFolder(), folders_.config());
}

TEST_F(PathHelpers, SettingsPathForms) {
    struct Case {
        std::u16string subFolder, name, extension;
        fs::path expected;
    } cases[] = {
        {u"Settings", u"status", u"status", Settings() / "status.status"},
        {u"Settings", u"Preferences", u".xml", Settings() / "Preferences.xml"},
        {u"Settings", u"LastUsed.xml", u"dms", Settings() / "LastUsed.dms"},  // replaced
        {u"Settings", u"status", u"", Settings() / "status"},
        {u"Settings", u"", u"xml", Settings()},  // no name: the folder itself
        {u"", u"", u"", Settings().parent_path()},
        {u"Pr\u00e9r\u00e9glages", u"", u"",
         Settings().parent_path() / "Pr\xc3\xa9r\xc3\xa9glages"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeSettingsPath(c.subFolder, c.name, c.extension, u"Qorvane", u"KD", u"3.0"),
                  c.expected);
        // Only the folder has to exist afterwards. With no name the expected path is that folder;
        // otherwise it is the parent.
        EXPECT_TRUE(fs::is_directory(c.name.empty() ? c.expected : c.expected.parent_path()));
    }
}

TEST_F(PathHelpers, SettingsPathNeedsMakerProductAndVersion) {
    EXPECT_EQ(MakeSettingsPath(u"Settings", u"a", u"b", u"", u"KD", u"3.0"), fs::path());
    EXPECT_EQ(MakeSettingsPath(u"Settings", u"a", u"b", u"Qorvane", u"", u"3.0"), fs::path());
    EXPECT_EQ(MakeSettingsPath(u"Settings", u"a", u"b", u"Qorvane", u"KD", u""), fs::path());
    // Two of the calls do name the maker, yet its folder is absent: the parts are checked before
    // anything is created.
    EXPECT_FALSE(fs::exists(folders_.config() / "Qorvane"));
}

TEST_F(PathHelpers, SettingsPathIsEmptyWhenTheFolderCannotBeMade) {
    fs::create_directories(folders_.config() / "Qorvane");
    // A file at the product level blocks the version and subfolder levels beneath it.
    std::ofstream(folders_.config() / "Qorvane" / "KD") << "a file in the folder's place";
    EXPECT_EQ(MakeSettingsPath(u"Settings", u"status", u"status", u"Qorvane", u"KD", u"3.0"),
              fs::path());
}

}  // namespace
