/*
 * Checks RecordValueChanges, which compares a previous and a current list of value data against
 * their definitions, adds an entry to the history and returns whether a reported value changed.
 * The fixture starts every test with two equal lists, and a test then edits one or both and looks
 * at the return value and the history separately. Those two outcomes hang on different category
 * bits: 0x10 decides what is recorded and 0x40 what is reported. A last test covers GenerateId on
 * its own.
 */
#include "foundation/RecordValueChanges.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/FourCC.h"
#include "foundation/GenerateId.h"

namespace {

using Levels = std::map<int64_t, int32_t>;

constexpr int64_t kGroup = 5;
constexpr int64_t kDensity = qv::FourCC("kdGd");
constexpr int64_t kBlur = qv::FourCC("kdBl");
constexpr int64_t kOutput = qv::FourCC("kdOo");

class RecordValueChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        definitions.entries.emplace_back(kGroup, u"Grain", u"", u"", 0, 0, 0, 1, 100, 0, 2, -1, -1,
                                         u"", false);
        definitions.entries.emplace_back(kDensity, u"Grain Density:", u"", u"", 0, 100, 40, 1, 100,
                                         0, 2, kGroup, -1, u"", false);
        definitions.entries.emplace_back(kBlur, u"Blur:", u"", u"", 0, 100, 10, 1, 100, 0, 2,
                                         qv::FourCC("gone"), -1, u"", false);
        definitions.entries.emplace_back(kOutput, u"Output:", u"", u"", 0, 3, 0, 1, 100, 4, 2, -1,
                                         -1, u"", false);
        // The upper half holds exclusion bits, each 16 places above the category it shuts out:
        // 0x00D9 contains both 0x10 and 0x40.
        definitions.entries[3].categoryFlags = 0x00D90000;  // excluded from 0x10 and 0x40
        // The group has a definition but no record, so record index 0 belongs to definition index
        // 1, and so on.
        for (int64_t key : {kDensity, kBlur, kOutput}) {
            previous.entries.emplace_back(key, 1);
        }
        // Copied once the records are filled, so that a test sees no difference except the one it
        // makes itself.
        current = previous;
    }
    CValueData& Current(size_t index) { return current.entries[index]; }

    CValueList definitions;
    CValueDataList previous;
    CValueDataList current;
    CHistory history;
};

TEST_F(RecordValueChangesTest, NoDifferenceRecordsNothing) {
    EXPECT_FALSE(RecordValueChanges(previous, current, definitions, &history));
    EXPECT_TRUE(history.entries.empty());
}

TEST_F(RecordValueChangesTest, RecordsChangeWithLabelsOldValueAndSnapshot) {
    // The old record holds 1 at level -1 and 30 at level 2, so the expected old value of 30 can
    // only come from the current level.
    previous.entries[0].values = {{-1, 1}, {2, 30}};
    previous.entries[0].currentLevel = 2;
    Current(0).values = {{-1, 45}, {2, 45}};
    Current(0).currentLevel = 2;
    Current(1).SetValue(7);

    EXPECT_TRUE(RecordValueChanges(previous, current, definitions, &history));
    // Two values changed in one call share a single history entry.
    ASSERT_EQ(history.entries.size(), 1u);
    const CHistoryEntry& entry = history.entries[0];
    ASSERT_EQ(entry.changes.size(), 2u);
    EXPECT_EQ(entry.changes[0].newValue.key, kDensity);
    EXPECT_EQ(entry.changes[0].newValue.values, (Levels{{-1, 45}, {2, 45}}));
    EXPECT_EQ(entry.changes[0].oldValue, 30);  // at the previous record's current level
    EXPECT_EQ(entry.changes[0].label, u"Grain Density:");
    EXPECT_EQ(entry.changes[0].groupLabel, u"Grain");
    EXPECT_EQ(entry.changes[1].label, u"Blur:");
    EXPECT_EQ(entry.changes[1].groupLabel, u"");  // its group key names no definition
    EXPECT_EQ(entry.changes[1].oldValue, 1);
    ASSERT_EQ(entry.snapshot.entries.size(), 3u);
    EXPECT_EQ(entry.snapshot.entries[1].GetValue(-1), 7);
    EXPECT_EQ(entry.snapshot.owner, nullptr);
    EXPECT_EQ(history.current, 0);
}

TEST_F(RecordValueChangesTest, ExcludedValuesAreNeitherRecordedNorReported) {
    Current(2).SetValue(2);
    EXPECT_FALSE(RecordValueChanges(previous, current, definitions, &history));
    EXPECT_TRUE(history.entries.empty());
}

TEST_F(RecordValueChangesTest, RecordedAndReportedAreSeparateCategories) {
    // Member of 0x10 only: recorded, not reported as a settings change.
    definitions.entries[1].categoryFlags = 0x10;
    Current(0).SetValue(9);
    EXPECT_FALSE(RecordValueChanges(previous, current, definitions, &history));
    EXPECT_EQ(history.entries.size(), 1u);

    // Member of 0x40 only: reported, not recorded.
    definitions.entries[1].categoryFlags = 0x40;
    // The lists still differ, 1 against 9, so the same pair serves again; a fresh history keeps
    // the entry recorded above out of this check.
    CHistory other;
    EXPECT_TRUE(RecordValueChanges(previous, current, definitions, &other));
    EXPECT_TRUE(other.entries.empty());
}

TEST_F(RecordValueChangesTest, ChangeWithoutDefinitionIsIgnored) {
    // The key goes into both lists, so what is tested is a changed value, 1 to 2, and not a record
    // present on one side only.
    previous.entries.emplace_back(qv::FourCC("undf"), 1);
    current.entries.emplace_back(qv::FourCC("undf"), 2);
    EXPECT_FALSE(RecordValueChanges(previous, current, definitions, &history));
    EXPECT_TRUE(history.entries.empty());
}

TEST_F(RecordValueChangesTest, ReportsWithoutHistory) {
    Current(0).SetValue(9);
    // Without a history there is nowhere to record, yet the return value is still worked out.
    EXPECT_TRUE(RecordValueChanges(previous, current, definitions, nullptr));
}

TEST(GenerateId, ConsecutiveNumbers) {
    const int64_t first = GenerateId();
    EXPECT_EQ(GenerateId(), first + 1);
    EXPECT_EQ(GenerateId(), first + 2);
    EXPECT_GT(first, 1600000000);  // seeded with the present time in seconds
}

}  // namespace
