/*
 * Checks that InitLevelWeights fills a table through the engine, and that a null table or a first
 * number of 3 returns false, leaving the table not ready.
 */
#include "products/portrait/InitLevelWeights.h"

#include <gtest/gtest.h>

#include "engines/portrait/LevelWeightTable.h"

namespace {

TEST(InitLevelWeights, ForwardsToTheEngine) {
    LevelWeightTable table;
    ASSERT_TRUE(InitLevelWeights(&table, 0, 2));
    EXPECT_EQ(table.ready, 1);
    EXPECT_EQ(table.levelCount, 8);
    EXPECT_EQ(table.levels[2].entries[4].a, 330);  // 3 x 220 >> 1
    EXPECT_FALSE(InitLevelWeights(nullptr, 0, 2));
    LevelWeightTable other;
    EXPECT_FALSE(InitLevelWeights(&other, 3, 2));
    EXPECT_EQ(other.ready, 0);
}

}  // namespace
