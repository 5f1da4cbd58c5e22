/*
 * Exercises the installation id through its whole life: absent, made, kept, replaced when
 * malformed, and refused when there is nowhere to store it. The fixture installs the file-backed
 * settings store before each test and removes it afterwards, while the scoped folders outlive both
 * steps.
 */
#include "diagnostics/InstallationId.h"

#include <gtest/gtest.h>

#include "foundation/RegistryHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/services/UserSettingsStore.h"
#include "platform/settings/UserSettings.h"

namespace {

using namespace diagnostics;

class InstallationIdTest : public ::testing::Test {
protected:
    void SetUp() override { qv::platform::UseUserSettingsFile(); }
    void TearDown() override { qv::platform::SetUserSettingsStore(nullptr); }

    static std::string Stored() {
        // Reads the raw value, because ReadInstallationId answers with an empty text for a
        // malformed one and would hide what is stored.
        return ReadRegistryString(kInstallationIdKey, kInstallationIdValue);
    }

    qv::testing::ScopedUserFolders folders;
};

TEST_F(InstallationIdTest, IdIsMadeOnceAndKept) {
    EXPECT_EQ(ReadInstallationId(), "");
    ASSERT_TRUE(EnsureInstallationId());
    const std::string id = ReadInstallationId();
    EXPECT_TRUE(IsInstallationIdForm(id)) << id;
    EXPECT_EQ(Stored(), id);
    ASSERT_TRUE(EnsureInstallationId());
    EXPECT_EQ(ReadInstallationId(), id);
}

// A stored text of another form is never sent; it is replaced by a new id.
TEST_F(InstallationIdTest, StoredTextOfAnotherFormIsReplaced) {
    // In turn: two texts that are too short, lower-case digits, surrounding braces, a final G that
    // is no hexadecimal digit, and missing hyphens.
    for (const char* stored :
         {"ab", "abc", "3b9e4f21-7c6a-4d15-9a08-e2c5b1d7f360",
          "{3B9E4F21-7C6A-4D15-9A08-E2C5B1D7F360}", "3B9E4F21-7C6A-4D15-9A08-E2C5B1D7F36G",
          "3B9E4F217C6A4D159A08E2C5B1D7F360"}) {
        ASSERT_TRUE(WriteRegistryString(kInstallationIdKey, kInstallationIdValue, stored));
        EXPECT_EQ(ReadInstallationId(), "") << stored;
        ASSERT_TRUE(EnsureInstallationId());
        EXPECT_NE(Stored(), stored);
        EXPECT_TRUE(IsInstallationIdForm(Stored())) << Stored();
    }
    // The counterpart of the loop: a well-formed id survives EnsureInstallationId unchanged.
    const std::string kept = "3B9E4F21-7C6A-4D15-9A08-E2C5B1D7F360";
    ASSERT_TRUE(WriteInstallationId(kept));
    ASSERT_TRUE(EnsureInstallationId());
    EXPECT_EQ(ReadInstallationId(), kept);
    EXPECT_FALSE(WriteInstallationId(""));
}

TEST_F(InstallationIdTest, WithoutASettingsStoreNoIdIsMade) {
    // Takes away the store that SetUp installed.
    qv::platform::SetUserSettingsStore(nullptr);
    EXPECT_FALSE(EnsureInstallationId());
    EXPECT_EQ(ReadInstallationId(), "");
}

}  // namespace
