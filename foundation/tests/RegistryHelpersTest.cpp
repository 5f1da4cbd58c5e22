#include "foundation/RegistryHelpers.h"

#include <gtest/gtest.h>

#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

constexpr const char* kKey = "Software\\Qorvane\\KD";

TEST(RegistryHelpers, StringsRoundTripAndShortValuesReadAsEmpty) {
    qv::testing::ScopedUserFolders folders;
    ASSERT_TRUE(WriteRegistryString(kKey, "Special1", "3f2a9c0d4b"));
    EXPECT_EQ(ReadRegistryString(kKey, "Special1"), "3f2a9c0d4b");
    // Two characters are three bytes with the terminator: read as empty. Three read back.
    ASSERT_TRUE(WriteRegistryString(kKey, "Short", "ab"));
    ASSERT_TRUE(WriteRegistryString(kKey, "Long", "abc"));
    EXPECT_EQ(ReadRegistryString(kKey, "Short"), "");
    EXPECT_EQ(ReadRegistryString(kKey, "Long"), "abc");
    EXPECT_EQ(ReadRegistryString(kKey, "Missing"), "");
}

TEST(RegistryHelpers, EmptyValueCreatesNoKey) {
    qv::testing::ScopedUserFolders folders;
    EXPECT_FALSE(WriteRegistryString("Software\\Qorvane\\New", "Special1", ""));
    EXPECT_FALSE(std::filesystem::exists(folders.config() / "Qorvane"));
}

// The empty key path and the empty value name are a value of their own (the top key's own
// value), not a write that answers true and stores nothing.
TEST(RegistryHelpers, EmptyKeyAndNameAreAValueOfTheirOwn) {
    qv::testing::ScopedUserFolders folders;
    ASSERT_TRUE(WriteRegistryString("", "", "top value"));
    ASSERT_TRUE(WriteRegistryString(kKey, "", "key value"));
    EXPECT_EQ(ReadRegistryString("", ""), "top value");
    EXPECT_EQ(ReadRegistryString(kKey, ""), "key value");
}

}  // namespace
