#include <gtest/gtest.h>

#include <filesystem>

#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/services/UserSettingsStore.h"
#include "platform/settings/UserSettings.h"

namespace {

constexpr const char* kKey = "Software\\Qorvane\\KD";

// The settings file as the registered store, which is what the headless core's settings
// helpers reach.
class UserSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        qv::platform::UseUserSettingsFile();
        store = qv::platform::GetUserSettingsStore();
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override { qv::platform::SetUserSettingsStore(nullptr); }

    qv::testing::ScopedUserFolders folders;
    qv::platform::UserSettingsStore* store = nullptr;
};

TEST_F(UserSettingsFile, StringsRoundTripAndShortValuesReadAsEmpty) {
    ASSERT_TRUE(store->WriteString(kKey, "Special1", "3f2a9c0d4b"));
    EXPECT_EQ(store->ReadString(kKey, "Special1"), "3f2a9c0d4b");
    EXPECT_EQ(qv::platform::ReadUserString(kKey, "Special1"), "3f2a9c0d4b");
    // Two characters are three bytes with the terminator: read as empty. Three read back.
    ASSERT_TRUE(store->WriteString(kKey, "Short", "ab"));
    ASSERT_TRUE(store->WriteString(kKey, "Long", "abc"));
    EXPECT_EQ(store->ReadString(kKey, "Short"), "");
    EXPECT_EQ(store->ReadString(kKey, "Long"), "abc");
    EXPECT_EQ(store->ReadString(kKey, "Missing"), "");
}

TEST_F(UserSettingsFile, EmptyValueCreatesNoKey) {
    EXPECT_FALSE(store->WriteString("Software\\Qorvane\\New", "Special1", ""));
    EXPECT_FALSE(std::filesystem::exists(folders.config() / "Qorvane"));
}

// The empty key path and the empty value name are a value of their own (the top key's own
// value), not a write that answers true and stores nothing.
TEST_F(UserSettingsFile, EmptyKeyAndNameAreAValueOfTheirOwn) {
    ASSERT_TRUE(store->WriteString("", "", "top value"));
    ASSERT_TRUE(store->WriteString(kKey, "", "key value"));
    EXPECT_EQ(store->ReadString("", ""), "top value");
    EXPECT_EQ(store->ReadString(kKey, ""), "key value");
}

}  // namespace
