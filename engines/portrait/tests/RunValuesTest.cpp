/*
 * Checks how a run reads its parameters from a value list that may be incomplete or hold bad
 * numbers. A stored entry is used first, then the declared default, then 0, and the scaled read
 * multiplies by the entry's scale over 100. The second test fills a list up with the declared
 * entries, after which plain list lookups find them too.
 */
#include "engines/portrait/RunValues.h"

#include <gtest/gtest.h>

#include "engines/portrait/VLParameterTable.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;

TEST(RunValues, PresentAbsentUndeclaredAndOutOfRangeKeys) {
    CValueList values;
    values.entries.emplace_back(FourCC("stvB"), 0, 40, 20, 1, 160);
    // Level 2 now holds 30 while level -1 keeps the 20 given above, so reading the wrong level
    // shows up as a wrong number.
    values.entries.back().values[2] = 30;
    values.entries.back().currentLevel = 2;
    values.entries.emplace_back(FourCC("stnU"), 0, 40, 0, 1, 4095);
    // The limit to 40 must come before scaling: 2147483647 x 4095 does not fit in 32 bits.
    values.SetRawValue(FourCC("stnU"), 2147483647);  // out of range: only a raw write
    // A second skin-colour range with its own value.
    values.entries.emplace_back(vl::InstanceKey(FourCC("vlSh"), 2), 0, 200, 150, 1, 7680);
    values.entries.emplace_back(FourCC("zzzz"), -5, 5, -3, 1, 100);  // undeclared

    struct Case {
        int64_t key;
        int32_t current, level2, scaled;  // scaled at level -1
        const char* how;
    };
    const Case cases[] = {
        {FourCC("stvB"), 30, 30, 32, "present: current level 2; 20 x 160 / 100 at level -1"},
        {FourCC("stnU"), 40, 40, 1638, "out of range: read as 40; 40 x 4095 / 100"},
        {FourCC("stnP"), 0, 0, 0, "absent: declared default 0"},
        {FourCC("stnS"), 100, 100, 128, "absent: declared default 100 x 128 / 100"},
        {FourCC("vlEe"), 1, 1, 1, "absent: declared on, never the missing-value marker"},
        {vl::InstanceKey(FourCC("vlSh"), 2), 150, 150, 11520, "a range copy: 150 x 7680 / 100"},
        {vl::InstanceKey(FourCC("vlSh"), 4), 100, 100, 7680, "an absent range copy: declared"},
        {FourCC("zzzz"), -3, -3, -3, "undeclared but present: as stored"},
        {FourCC("none"), 0, 0, 0, "neither present nor declared: 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vl::RunValue(values, c.key), c.current) << c.how;
        EXPECT_EQ(vl::RunLevelValue(values, 2, c.key), c.level2) << c.how;
        EXPECT_EQ(vl::RunScaledLevelValue(values, -1, c.key), c.scaled) << c.how;
    }
    EXPECT_EQ(vl::RunLevelValue(values, -1, FourCC("stvB")), 20);
}

TEST(RunValues, AddMissingDeclaredValuesCompletesAListOnce) {
    CValueList values;
    values.entries.emplace_back(FourCC("stvB"), 0, 40, 33, 1, 160);
    vl::AddMissingDeclaredValues(values);
    // The list started with one declared key, so reaching exactly kParameterCount means that stvB
    // was not added a second time.
    ASSERT_EQ(values.entries.size(), vl::kParameterCount);
    EXPECT_EQ(values.GetValue(FourCC("stvB")), 33);  // kept, not replaced
    EXPECT_EQ(values.GetValue(FourCC("stnS")), 100);
    // An added entry brings its declared scale along, not just its value.
    EXPECT_EQ(values.Find(FourCC("vlSh"))->scale, 7680);
    vl::AddMissingDeclaredValues(values);
    EXPECT_EQ(values.entries.size(), vl::kParameterCount);
}

}  // namespace
