/*
 * Checks that a file is read or removed by folder and name only when it is a plain file of the
 * user's in a real folder of their own. The fixture makes a fresh folder below a scoped temporary
 * root for each test, and Write fills it. The result of ReadPrivateFile is later handed to
 * RemovePrivateFile, which uses it to tell whether the name still stands for the same file.
 */
#include "platform/folders/PrivateFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::platform;

class PrivateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        // Sets mode 0700 explicitly, because create_directories leaves the mode to the umask.
        fs::permissions(folder, fs::perms::owner_all);
    }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next call reads it.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    qv::testing::ScopedUserFolders folders;
    // Initialised from folders, so it must stay declared after it.
    fs::path folder = folders.root() / "logs";
};

TEST_F(PrivateFileTest, ReadsTheFirstBytesOfARegularFile) {
    Write("log.yaml", "0123456789");
    struct Case {
        size_t maximum;
        const char* expected;
    } cases[] = {{4, "0123"}, {10, "0123456789"}, {100, "0123456789"}};
    for (const Case& c : cases) {
        std::optional<PrivateFileBytes> read = ReadPrivateFile(folder, "log.yaml", c.maximum);
        ASSERT_TRUE(read) << c.maximum;
        EXPECT_EQ(read->bytes, c.expected);
    }
    // An empty file and a maximum of zero both give no result rather than empty bytes.
    Write("empty.yaml", "");
    EXPECT_FALSE(ReadPrivateFile(folder, "empty.yaml", 10));
    EXPECT_FALSE(ReadPrivateFile(folder, "log.yaml", 0));
}

// Links, pipes, folders, names with a folder part and a linked folder are refused.
TEST_F(PrivateFileTest, WhatIsNotAPlainFileOfTheFolderIsRefused) {
    Write("log.yaml", "text");
    fs::create_symlink(folder / "log.yaml", folder / "link.yaml");
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo((folder / "pipe.yaml").c_str(), 0600), 0);
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink(folder, folders.root() / "linked");
    EXPECT_FALSE(ReadPrivateFile(folder, "link.yaml", 10));
    EXPECT_FALSE(ReadPrivateFile(folder, "pipe.yaml", 10));  // and does not block
    EXPECT_FALSE(ReadPrivateFile(folder, "sub", 10));
    // The path leads to the existing log.yaml, so the refusal comes from the form of the name.
    EXPECT_FALSE(ReadPrivateFile(folder, "sub/../log.yaml", 10));
    EXPECT_FALSE(ReadPrivateFile(folders.root() / "linked", "log.yaml", 10));
    EXPECT_FALSE(ReadPrivateFile(folder, "missing.yaml", 10));
}

// Another user's file, or a file in another user's folder, is not read.
TEST_F(PrivateFileTest, FilesOfAnotherUserAreRefused) {
    constexpr uid_t kOther = 4321;
    Write("log.yaml", "text");
    if (::chown((folder / "log.yaml").c_str(), kOther, kOther) != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    EXPECT_FALSE(ReadPrivateFile(folder, "log.yaml", 10));
    Write("mine.yaml", "text");
    // mine.yaml still belongs to the user, so here the folder's owner is the reason for the
    // refusal.
    ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
    EXPECT_FALSE(ReadPrivateFile(folder, "mine.yaml", 10));
}

// Only the file that was read is removed: a file put in its place stays.
TEST_F(PrivateFileTest, RemovesOnlyTheFileThatWasRead) {
    Write("log.yaml", "first");
    std::optional<PrivateFileBytes> read = ReadPrivateFile(folder, "log.yaml", 10);
    ASSERT_TRUE(read);
    // Both files exist at once, so they cannot share an inode number; deleting and recreating
    // log.yaml might reuse it.
    Write("other.yaml", "second");
    fs::rename(folder / "other.yaml", folder / "log.yaml");
    EXPECT_FALSE(RemovePrivateFile(folder, "log.yaml", *read));
    EXPECT_TRUE(fs::exists(folder / "log.yaml"));

    read = ReadPrivateFile(folder, "log.yaml", 10);
    ASSERT_TRUE(read);
    EXPECT_TRUE(RemovePrivateFile(folder, "log.yaml", *read));
    EXPECT_FALSE(fs::exists(folder / "log.yaml"));
    EXPECT_TRUE(RemovePrivateFile(folder, "log.yaml", *read));  // already gone counts
}

}  // namespace
