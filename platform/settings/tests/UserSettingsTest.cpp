#include "platform/settings/UserSettings.h"

#include "platform/folders/tests/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace qv::platform;

constexpr const char* kKey = "Software\\Qorvane\\KD";

class UserSettings : public ::testing::Test {
protected:
    qv::testing::ScopedUserFolders folders_;
};

TEST_F(UserSettings, FileLivesInTheMakersConfigFolder) {
    EXPECT_EQ(GetUserSettingsFile(), folders_.config() / "Qorvane" / "Registry.ini");
}

TEST_F(UserSettings, ValuesRoundTripExactly) {
    const std::string values[] = {"abc", "0123456789abcdef0123456789abcdef",
                                  "Gr\xc3\xbc\xc3\x9f"
                                  "e, \"quoted\" = [x]; #not a comment"};
    for (const auto& value : values) {
        ASSERT_TRUE(WriteUserString(kKey, "Special1", value));
        EXPECT_EQ(ReadUserString(kKey, "Special1"), value);
    }
    EXPECT_TRUE(fs::is_regular_file(folders_.config() / "Qorvane" / "Registry.ini"));
}

TEST_F(UserSettings, ValuesOfThreeStoredBytesOrLessReadAsEmpty) {
    // The stored size counts the terminator: "ab" is 3 bytes and reads as empty,
    // "abc" is 4 bytes and reads back whole.
    ASSERT_TRUE(WriteUserString(kKey, "two", "ab"));
    ASSERT_TRUE(WriteUserString(kKey, "one", "a"));
    ASSERT_TRUE(WriteUserString(kKey, "three", "abc"));
    EXPECT_EQ(ReadUserString(kKey, "two"), "");
    EXPECT_EQ(ReadUserString(kKey, "one"), "");
    EXPECT_EQ(ReadUserString(kKey, "three"), "abc");
}

TEST_F(UserSettings, TextEndsAtItsFirstNul) {
    ASSERT_TRUE(WriteUserString(kKey, "nul", std::string("abcd\0efg", 8)));
    EXPECT_EQ(ReadUserString(kKey, "nul"), "abcd");
}

TEST_F(UserSettings, MissingValuesKeysAndFilesReadAsEmpty) {
    EXPECT_EQ(ReadUserString(kKey, "Special1"), "");
    ASSERT_TRUE(WriteUserString(kKey, "Special1", "value"));
    EXPECT_EQ(ReadUserString(kKey, "Other"), "");
    EXPECT_EQ(ReadUserString("Software\\Qorvane\\DQ", "Special1"), "");
}

TEST_F(UserSettings, KeysAreSeparateAndEmptyPathNamesAreIgnored) {
    ASSERT_TRUE(WriteUserString("Software\\Qorvane\\KD", "Id", "kelvadi"));
    ASSERT_TRUE(WriteUserString("Software\\Qorvane\\DQ", "Id", "dusmere"));
    EXPECT_EQ(ReadUserString("Software\\\\Qorvane\\KD\\", "Id"), "kelvadi");
    EXPECT_EQ(ReadUserString("Software\\Qorvane\\DQ", "Id"), "dusmere");
}

TEST_F(UserSettings, EmptyValueWritesNothing) {
    EXPECT_FALSE(WriteUserString(kKey, "Special1", ""));
    EXPECT_FALSE(fs::exists(folders_.config() / "Qorvane"));
}

TEST_F(UserSettings, UnwritableFileFails) {
    // A folder in the file's place cannot be replaced, even by root.
    fs::create_directories(folders_.config() / "Qorvane" / "Registry.ini");
    EXPECT_FALSE(WriteUserString(kKey, "Special1", "value"));
}

}  // namespace
