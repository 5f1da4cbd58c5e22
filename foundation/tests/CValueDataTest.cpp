/*
 * Pins down how a value record stores one number per level in a map, with level -1 as the default.
 * The tests build records, read and write them through the level rules, and compare the maps
 * directly, so an entry added or lost by accident shows up. Scaling takes the number from the
 * record and the step and scale from a definition, then computes scale * step * value / 100.
 */
#include "foundation/CValueData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "foundation/CValue.h"
#include "foundation/FourCC.h"

namespace {

using Levels = std::map<int64_t, int32_t>;

// Fills the fields directly instead of using a constructor, so a test can have a map without level
// -1, or an empty one.
CValueData Record(Levels values, int64_t currentLevel = -1, int64_t key = 0) {
    CValueData data;
    data.values = std::move(values);
    data.currentLevel = currentLevel;
    data.key = key;
    return data;
}

TEST(FourCC, MostSignificantByteFirst) {
    // 'p' is 0x70, 'r' 0x72, 'W' 0x57 and 'w' 0x77. The static_assert also requires the function
    // to work at compile time.
    static_assert(qv::FourCC("prWw") == 0x70725777u);
    EXPECT_EQ(qv::FourCC("prWw"), 1886541687u);
    EXPECT_EQ(qv::FourCC("\xff\xff\xff\xfe"), 0xFFFFFFFEu);
}

TEST(CValueData, ConstructionHoldsTheDefaultLevel) {
    CValueData plain;
    EXPECT_EQ(plain.values, (Levels{{-1, 0}}));
    EXPECT_EQ(plain.currentLevel, -1);
    EXPECT_EQ(plain.key, 0);

    CValueData declared(qv::FourCC("prWw"), 1366);
    EXPECT_EQ(declared.values, (Levels{{-1, 1366}}));
    EXPECT_EQ(declared.currentLevel, -1);
    EXPECT_EQ(declared.key, 0x70725777);
}

TEST(CValueData, GetValueFallsBackToTheDefaultLevel) {
    const CValueData single = Record({{-1, 7}});
    const CValueData levels = Record({{-1, 7}, {5, 2}});
    EXPECT_EQ(single.GetValue(5), 7);
    EXPECT_EQ(levels.GetValue(5), 2);
    EXPECT_EQ(levels.GetValue(-1), 7);
    EXPECT_EQ(levels.GetDefaultValue(), 7);

    // Without a level -1 entry a missing level reads 0.
    const CValueData noDefault = Record({{3, 4}});
    EXPECT_EQ(noDefault.GetValue(3), 4);
    EXPECT_EQ(noDefault.GetValue(8), 0);
    // Asking for the default level itself has nothing further to fall back to, so it also reads 0.
    EXPECT_EQ(noDefault.GetValue(-1), 0);
    EXPECT_EQ(noDefault.GetDefaultValue(), 0);
}

TEST(CValueData, SetValueWritesTheCurrentLevelAndTheDefault) {
    // Level 2 is current but has no entry yet; the write creates it.
    CValueData selected = Record({{-1, 1}}, 2);
    selected.SetValue(9);
    EXPECT_EQ(selected.values, (Levels{{-1, 9}, {2, 9}}));

    // With current level -1 both writes land on the same entry, and level 4 keeps its 6.
    CValueData unselected = Record({{-1, 1}, {4, 6}});
    unselected.SetValue(9);
    EXPECT_EQ(unselected.values, (Levels{{-1, 9}, {4, 6}}));

    CValueData empty = Record({}, 2);
    empty.SetValue(5);
    EXPECT_EQ(empty.values, (Levels{{-1, 5}, {2, 5}}));
}

TEST(CValueData, IsEqualComparesLevelsAndCurrentLevelButNotKeys) {
    const CValueData base = Record({{-1, 3}}, -1, 1);
    EXPECT_TRUE(base.IsEqual(Record({{-1, 3}}, -1, 2)));
    EXPECT_FALSE(base.IsEqual(Record({{-1, 3}}, 1, 1)));
    // An extra level counts as a difference even when its number equals the default that a lookup
    // would fall back to.
    EXPECT_FALSE(base.IsEqual(Record({{-1, 3}, {1, 3}})));
    EXPECT_FALSE(base.IsEqual(Record({{-1, 4}})));
    EXPECT_FALSE(base.IsEqual(Record({{0, 3}})));
}

TEST(CValueData, GetScaledValue) {
    struct Case {
        int32_t scale, step, value;
        int32_t expected;
    };
    const Case cases[] = {
        {100, 1, 37, 37},      // 100 * 1 * 37 / 100: the value itself
        {640, 1, -3, -19},     // -1920 / 100 = -19.2, truncated toward zero
        {128, 1, 7, 8},        // 896 / 100 = 8.96 -> 8
        {128, 100, -5, -640},  // -64000 / 100
        {100, 100, 0, 0},
        // 1000000 * 1000 * 1000 = 10^12 exceeds 32 bits; the quotient 10^10 is narrowed
        // modulo 2^32: 10^10 - 2 * 2^32 = 1410065408.
        {1000000, 1000, 1000, 1410065408},
        // The largest factors: (2^31 - 1)^3 / 100 does not overflow before the division.
        // The exact quotient is 99035203004479841503532810; its low 32 bits are 3500398346,
        // which as a signed 32-bit number is -794568950.
        {2147483647, 2147483647, 2147483647, -794568950},
    };
    for (const Case& c : cases) {
        // The lower bound is written as -2147483647 - 1 because 2147483648 does not fit in an int.
        // The object is both record and definition, and level -1 holds c.value.
        CValue definition(1, -2147483647 - 1, 2147483647, c.value, c.step, c.scale);
        EXPECT_EQ(definition.GetScaledValue(definition, false, -1), c.expected)
            << c.scale << " x " << c.step << " x " << c.value;
    }
}

TEST(CValueData, GetScaledValueReadsTheChosenLevel) {
    // Step 1 and scale 100 cancel out, so the result is the number of the level that was read. The
    // definition's own 0 must not appear.
    const CValue definition(1, 0, 1000, 0, 1, 100);
    const CValueData data = Record({{-1, 10}, {2, 20}, {3, 30}}, 2);
    EXPECT_EQ(data.GetScaledValue(definition, true, 3), 20);   // current level 2
    EXPECT_EQ(data.GetScaledValue(definition, false, 3), 30);  // the level given
    EXPECT_EQ(data.GetScaledValue(definition, false, 9), 10);  // falls back to -1
}

}  // namespace
