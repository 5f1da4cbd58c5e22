/*
 * Checks that GetScaledParameterValue looks up a key in both the records and the definitions,
 * picks one of the record's levels and scales it by the definition. With true it takes the
 * record's current level; with false it takes the level passed last. The fixture gives kOpacity
 * both a definition and a record, so a test needs to change just one side to reach the zero
 * result.
 */
#include "foundation/GetScaledParameterValue.h"

#include <gtest/gtest.h>

#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace {

constexpr int64_t kOpacity = qv::FourCC("vlSo");
constexpr int64_t kMatte = qv::FourCC("vlSa");

class GetScaledParameterValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        definitions.entries.emplace_back(kOpacity, 0, 100, 100, 1, 128);
        definitions.entries.emplace_back(kMatte, 0, 2, 0, 1, 100);
        CValueData opacity(kOpacity, 75);  // level -1: 75
        // Differs from the 75 of level -1, so a result shows which level was read: 38 comes from
        // 30, 96 from 75.
        opacity.values[2] = 30;
        opacity.currentLevel = 2;
        data.entries.push_back(opacity);
    }

    CValueList definitions;
    CValueDataList data;
};

TEST_F(GetScaledParameterValueTest, ScalesTheChosenLevelByTheDefinition) {
    // Current level 2: 30 x 1 x 128 / 100 = 38.4 -> 38.
    EXPECT_EQ(GetScaledParameterValue(kOpacity, data, definitions, true, -1), 38);
    // Level -1 asked for: 75 x 128 / 100 = 96.
    EXPECT_EQ(GetScaledParameterValue(kOpacity, data, definitions, false, -1), 96);
    // A level without a value reads level -1.
    EXPECT_EQ(GetScaledParameterValue(kOpacity, data, definitions, false, 7), 96);
}

TEST_F(GetScaledParameterValueTest, KeyMissingFromEitherListGivesZero) {
    // Defined but absent from the records.
    EXPECT_EQ(GetScaledParameterValue(kMatte, data, definitions, true, -1), 0);
    // A record without a definition.
    data.entries.emplace_back(qv::FourCC("vlXX"), 50);
    EXPECT_EQ(GetScaledParameterValue(qv::FourCC("vlXX"), data, definitions, true, -1), 0);
    EXPECT_EQ(GetScaledParameterValue(kOpacity, CValueDataList(), definitions, true, -1), 0);
}

}  // namespace
