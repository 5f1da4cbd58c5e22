/*
 * Checks that MakePrivateFolder creates a relative path level by level below an existing base, and
 * refuses when a level is a link, a file or another user's folder. The fixture gives each test an
 * empty temporary root as the base. Several refusal tests also look at the disk, since a false
 * result alone would not prove that nothing was made.
 */
#include "platform/folders/PrivateFolder.h"

#include "platform/folders/tests/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using qv::platform::MakePrivateFolder;

class PrivateFolder : public ::testing::Test {
protected:
    fs::path base() const { return folders_.root(); }
    qv::testing::ScopedUserFolders folders_;
};

TEST_F(PrivateFolder, MakesEveryMissingLevelWithMode0700) {
    ASSERT_TRUE(MakePrivateFolder(base(), "Qorvane/Logs/KDLR"));
    for (fs::path level : {"Qorvane", "Qorvane/Logs", "Qorvane/Logs/KDLR"}) {
        struct stat status {};
        ASSERT_EQ(lstat((base() / level).c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The mask drops the file-type bits but keeps the set-id and sticky bits: 040700 becomes
        // 0700, and an extra bit would fail the test.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << level;
    }
    EXPECT_TRUE(MakePrivateFolder(base(), "Qorvane/Logs/KDLR"));  // existing levels are fine
}

TEST_F(PrivateFolder, NeverFollowsALinkAtAnyLevel) {
    fs::create_directories(base() / "target");
    fs::create_directories(base() / "Qorvane");
    fs::create_directory_symlink(base() / "target", base() / "Qorvane/Logs");
    EXPECT_FALSE(MakePrivateFolder(base(), "Qorvane/Logs/KDLR"));
    EXPECT_FALSE(fs::exists(base() / "target/KDLR"));

    // The base itself must not be a link either, even when it leads to a real folder.
    fs::create_directory_symlink(base() / "target", base() / "linked-base");
    EXPECT_FALSE(MakePrivateFolder(base() / "linked-base", "Logs"));
    EXPECT_FALSE(fs::exists(base() / "target/Logs"));
}

TEST_F(PrivateFolder, RefusesALevelThatIsAFile) {
    std::ofstream(base() / "Qorvane") << "file";
    EXPECT_FALSE(MakePrivateFolder(base(), "Qorvane/Logs"));
}

TEST_F(PrivateFolder, RefusesALevelOwnedBySomeoneElse) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    fs::create_directories(base() / "Qorvane");
    // Root could create Logs here whoever owns the parent, so the refusal has to come from an
    // ownership check.
    ASSERT_EQ(chown((base() / "Qorvane").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(MakePrivateFolder(base(), "Qorvane/Logs"));
    EXPECT_FALSE(fs::exists(base() / "Qorvane/Logs"));
}

TEST_F(PrivateFolder, RefusesNamesThatLeaveTheBase) {
    EXPECT_FALSE(MakePrivateFolder(base(), "../escape"));
    EXPECT_FALSE(MakePrivateFolder(base(), "/absolute"));
    // A missing base is refused, not created.
    EXPECT_FALSE(MakePrivateFolder(base() / "missing", "Logs"));
}

}  // namespace
