#include "platform/folders/UserFolders.h"

#include "platform/folders/tests/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace qv::platform;

mode_t ModeOf(const fs::path& path) {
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
    ASSERT_EQ(GetUserTempFolder(), folders_.cache());
    EXPECT_EQ(ModeOf(folders_.cache()), 0700u);
}

TEST_F(UserFolders, TempFolderThatIsALinkIsRefused) {
    fs::create_directories(folders_.root() / "elsewhere");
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

}  // namespace
