/*
 * Checks how the standard folders are derived from the environment and from user-dirs.dirs. The
 * fixture points HOME and the XDG variables below a fresh root but creates none of the folders
 * they name, so one that exists after a call was made by that call. Tests may change the variables
 * freely, because the fixture's destructor restores them.
 */
#include "platform/folders/UserFolders.h"

#include "platform/folders/tests/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace qv::platform;

mode_t ModeOf(const fs::path& path) {
    // lstat describes a link itself, so a link put in place of the folder would not pass with its
    // target's mode.
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

class UserFolders : public ::testing::Test {
protected:
    qv::testing::ScopedUserFolders folders_;
};

TEST_F(UserFolders, AppDataIsTheConfigFolderMadeWhenMissing) {
    EXPECT_EQ(GetRoamingAppDataFolder(), folders_.config());
    EXPECT_TRUE(fs::is_directory(folders_.config()));
}

TEST_F(UserFolders, DefaultsBelowHomeWhenTheVariablesAreUnsetOrRelative) {
    unsetenv("XDG_CONFIG_HOME");
    setenv("XDG_CACHE_HOME", "relative/cache", 1);  // relative paths are ignored
    EXPECT_EQ(GetRoamingAppDataFolder(), folders_.home() / ".config");
    EXPECT_EQ(GetUserTempFolder(), folders_.home() / ".cache");
}

TEST_F(UserFolders, TempFolderIsMadePrivate) {
    // An assertion, because the mode below means nothing unless the folder was made.
    ASSERT_EQ(GetUserTempFolder(), folders_.cache());
    EXPECT_EQ(ModeOf(folders_.cache()), 0700u);
}

TEST_F(UserFolders, TempFolderThatIsALinkIsRefused) {
    fs::create_directories(folders_.root() / "elsewhere");
    // The target is an existing folder of the user's, so the link is the only reason to refuse.
    fs::create_directory_symlink(folders_.root() / "elsewhere", folders_.cache());
    EXPECT_EQ(GetUserTempFolder(), std::nullopt);
}

TEST_F(UserFolders, TempFolderThatIsAFileIsRefused) {
    std::ofstream(folders_.cache()) << "not a folder";
    EXPECT_EQ(GetUserTempFolder(), std::nullopt);
}

TEST_F(UserFolders, DocumentsAndPicturesFollowTheUserDirectoriesFile) {
    fs::create_directories(folders_.config());
    std::ofstream(folders_.config() / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_PICTURES_DIR=\"$HOME/Photos\"\n";
    EXPECT_EQ(GetDocumentsFolder(), folders_.home() / "Papers");
    EXPECT_EQ(GetPicturesFolder(), folders_.home() / "Photos");
}

// Lines of other forms are skipped and the default below home is used.
TEST_F(UserFolders, UserDirectoryLinesOfEachForm) {
    fs::create_directories(folders_.config());
    const fs::path home = folders_.home();
    struct Case {
        const char* line;
        fs::path documents;
    };
    // Leading blanks are allowed, and \" inside the quotes stands for a plain quote. The slash
    // after $HOME/ must be dropped, since "home/" and "home" compare unequal as paths. $HOMEWORK
    // must not be taken for $HOME followed by more text. A value that is unquoted, relative,
    // commented out or unclosed leaves the default.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"/data/docs\"", "/data/docs"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", home / "My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", home},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", home},
        {"XDG_DOCUMENTS_DIR=$HOME/Unquoted", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"", home / "Documents"},
        {"# XDG_DOCUMENTS_DIR=\"/commented\"", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"/unclosed", home / "Documents"},
    };
    for (const Case& c : cases) {
        // Opening the stream truncates the file, so each case sees only its own line.
        std::ofstream(folders_.config() / "user-dirs.dirs") << c.line << "\n";
        EXPECT_EQ(GetDocumentsFolder(), c.documents) << c.line;
    }
    // The last line for a folder counts; a missing file gives the defaults.
    std::ofstream(folders_.config() / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n";
    EXPECT_EQ(GetPicturesFolder(), fs::path("/second"));
    fs::remove(folders_.config() / "user-dirs.dirs");
    EXPECT_EQ(GetPicturesFolder(), home / "Pictures");
}

}  // namespace
