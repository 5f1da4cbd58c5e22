/*
 * Pins BuildLevelWeightTable to weights worked out by hand for kind 0, then checks the bookkeeping
 * fields it fills, and finally the two inputs it refuses: a null record and kind 1.
 */
#include "engines/portrait/LevelWeightTable.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildLevelWeightTable, HandComputedWeights) {
    LevelWeightTable table;
    ASSERT_TRUE(BuildLevelWeightTable(&table, 0));
    struct Case {
        int level, bucket;
        int32_t a, b;
        const char* how;
    };
    // Each bucket has a base weight, tripled and shifted right. From level 2 on, a shifts by level
    // - 1 and b by level + 1; levels 0 and 1 keep b one shift below a. Shifts truncate, so 82.5
    // becomes 82.
    const Case cases[] = {
        {0, 0, 192, 96, "3 x 64 = 192, >> 0 and >> 1"},
        {1, 1, 192, 96, "3 x 128 = 384, >> 1 and >> 2"},
        {2, 4, 330, 82, "3 x 220 = 660, >> 1 and >> 3 (82.5)"},
        {3, 4, 165, 41, "660 >> 2 and >> 4 (41.25)"},
        {4, 7, 82, 20, "660 >> 3 and >> 5"},
        {5, 10, 24, 6, "3 x 128 = 384, >> 4 and >> 6"},
        {7, 8, 9, 2, "3 x 192 = 576, >> 6 and >> 8"},
        {9, 3, 2, 0, "576 >> 8 and >> 10: built though no stage reads level 9"},
    };
    for (const Case& c : cases) {
        const LevelWeightLevel& level = table.levels[c.level];
        EXPECT_EQ(level.entries[c.bucket].a, c.a) << c.how;
        EXPECT_EQ(level.entries[c.bucket].b, c.b) << c.how;
        EXPECT_EQ(level.entries[c.bucket].c, c.b) << c.how;
    }
    for (int i = 0; i < LevelWeightTable::kLevels; ++i) {
        EXPECT_EQ(table.levels[i].entryCount, 11);
        EXPECT_EQ(table.levels[i].levelNumber, i);
        for (int32_t unused : table.levels[i].unused) {
            EXPECT_EQ(unused, 0);
        }
    }
    EXPECT_EQ(table.recordSize, 2732);
    EXPECT_EQ(table.levelCount, 8);
    EXPECT_EQ(table.ready, 1);
    EXPECT_EQ(table.zero, 0);
}

TEST(BuildLevelWeightTable, RefusesNullRecordsAndUnknownKinds) {
    EXPECT_FALSE(BuildLevelWeightTable(nullptr, 0));
    LevelWeightTable table;
    EXPECT_FALSE(BuildLevelWeightTable(&table, 1));
    // A refused kind leaves the record as constructed, so ready still tells whether it was built.
    EXPECT_EQ(table.ready, 0);
    EXPECT_EQ(table.levels[0].entryCount, 0);
}

}  // namespace
