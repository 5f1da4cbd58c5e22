/*
 * Checks the parameter table the noise function declares, the map from parameter keys to engine
 * ids, and the arithmetic that turns an engine range into a slider range. The table tests run on
 * the shared application fixture and read its session's value list, which is already filled when
 * set-up ends; the map and range tests call free functions and need no application. The numbers
 * tie them together: a key leads to an id, the id to a min, max and default triple, and that
 * triple scaled to 100 gives the range expected of the engine-backed rows.
 */
#include "products/noise/NoiseParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FourCC.h"
#include "products/noise/tests/NoiseApplication.h"

namespace {

using dusmere::EngineParameterRange;
using dusmere::EngineRanges;
using dusmere::ParameterRange;
using qv::FourCC;

// The engine's own ranges (min, max, default by id).
constexpr EngineRanges kEngineRanges = {-100, 100, 0,   -100, 100, 0,   0,   128, 128, 0,
                                        128,  128, 0,   128,  0,   0,   128, 0,   0,   128,
                                        0,    0,   128, 0,    0,   128, 0,   0,   128, 128};

// A four-character key, or a group's plain number, given at run time (table cells).
int64_t KeyOf(const char* code) {
    // A leading digit marks a group, so "10" becomes the number 10. This works only while no
    // four-character key in the table starts with a digit.
    if (code[0] >= '0' && code[0] <= '9') {
        return std::stoll(code);
    }
    // The first character lands in the highest byte: "stvB" gives 0x73747642. It is widened to 64
    // bits before the shift because a byte of 0x80 or more moved up by 24 would not fit a 32-bit
    // int. The code must hold at least four characters.
    return static_cast<int64_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<unsigned char>(code[1]) << 16 | static_cast<unsigned char>(code[2]) << 8 |
           static_cast<unsigned char>(code[3]);
}

// GoogleTest builds a new fixture object for each test, so values set in one test do not reach the
// application of the next.
class NoiseParametersTest : public dmproduct::NoiseApplicationTest {};

// Rows are matched by position, so a parameter moved in the declaration must move here too. The
// first ten rows follow the engine ids 0 to 9, and their ranges are the engine triples scaled to
// 100: 'stvK' has 0, 128, 128, which gives max 100, default 128 * 100 / 128 = 100 and scale 128.
TEST_F(NoiseParametersTest, TableIsDeclaredInOrderWithEngineRangesLabelsAndFlags) {
    struct Row {
        const char* key;
        const char16_t* label;
        const char16_t* longLabel;
        const char16_t* valueName;
        int32_t min, max, defaultValue, step, scale, kind, scope;
        // The key of the row this one belongs to, as a plain number: 'stvB' has 10 and so sits
        // under the row "10". Rows outside a group have -1.
        int64_t group;
        uint32_t flags;
    };
    const Row rows[] = {
        {"stvB", u"Luminance", u"Luminance Noise Level", u"LuminanceAdjustment", -100, 100, 0, 1,
         100, 0, 2, 10, 0},
        {"stvC", u"Color", u"Color Noise Level", u"ColorAdjustment", -100, 100, 0, 1, 100, 0, 2, 10,
         0},
        {"stvK", u"Luminance", u"Luminance Noise Reduction", u"LuminanceReduction", 0, 100, 100, 1,
         128, 1, 2, 12, 0},
        {"stvL", u"Color", u"Color Noise Reduction", u"ColorReduction", 0, 100, 100, 1, 128, 1, 2,
         12, 0},
        {"st4S", u"Luminance", u"Luminance Detail Protection", u"LuminanceDetailProtection", 0, 100,
         0, 1, 128, 0, 2, 13, 0},
        {"st4T", u"Color", u"Color Detail Protection", u"ColorDetailProtection", 0, 100, 0, 1, 128,
         0, 2, 13, 0},
        {"stvH", u"Sharpening", u"Sharpening", u"Sharpening", 0, 100, 0, 1, 128, 0, 2, 11, 0},
        {"stvU", u"Detail", u"Detail", u"Contrast", 0, 100, 0, 1, 128, 0, 2, 11, 0},
        {"stEp", u"Light", u"Light", u"Exposure", 0, 100, 0, 1, 128, 1, 2, 12, 0},
        {"stvM", u"Fine Detail", u"Fine Detail Noise Reduction", u"HighFreqReduction", 0, 100, 100,
         1, 128, 1, 2, 12, 0},
        {"stvS", u"Filter Settings", u"Filter Settings", u"", 0, 40, 0, 1, 0, 0, 0, -1, 0},
        {"10", u"Noise Level Adjustment", u"Noise Level Adjustment", u"NoiseLevel", -1, 1, 0, 1,
         100, 0, 1, -1, 0},
        {"11", u"Enhancement", u"Enhancement", u"DetailEnhancement", -1, 1, 0, 1, 100, 0, 1, -1, 0},
        {"12", u"Noise Reduction", u"Noise Reduction", u"NoiseReduction", -1, 1, 0, 1, 100, 0, 1,
         -1, 0},
        {"13", u"Detail Protection", u"Detail Protection", u"DetailProtection", -1, 1, 0, 1, 100, 0,
         1, -1, 0},
        {"5", u"Output Options", u"Output Options", u"", -1, 1, 0, 1, 100, 0, 1, -1, 0xd90000},
        {"vlMt", u"Convert Skin Tones Mask To Transparency",
         u"Convert Skin Tones Mask To Transparency", u"SkinTonesMaskToTransparency", 0, 1, 0, 1,
         100, 0, 2, 5, 0xd90000},
        {"pdOu", u"Output On New Layer", u"Output On New Layer", u"", 0, 2, 0, 1, 100, 4, 2, 5,
         0xd90000},
        {"pdNo", u"Mask Skin", u"New Layer Opacity", u"", 0, 100, 100, 1, 100, 0, 2, 5, 0xd90000},
        {"pdOt", u"Output Type", u"Output Type", u"", 0, 1, 0, 1, 100, 4, 2, 5, 0xd90000},
        {"cnRn", u"Run From Console", u"Run From Console", u"RunFromConsole", 0, 1, 0, 1, 100, 0, 1,
         -1, 0x1ff0000},
    };
    const CValueList& values = Values();
    // Stops the test on a count mismatch, since the loop below indexes the entries by row number
    // and could read past their end.
    ASSERT_EQ(values.entries.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& want = rows[i];
        const CValue& got = values.entries[i];
        SCOPED_TRACE(want.key);
        EXPECT_EQ(got.key, KeyOf(want.key));
        EXPECT_EQ(got.label, want.label);
        // The short and the long label are both held to the longer text; only label carries the
        // brief one, as with "Mask Skin" against "New Layer Opacity" for 'pdNo'.
        EXPECT_EQ(got.shortLabel, want.longLabel);
        EXPECT_EQ(got.longLabel, want.longLabel);
        EXPECT_EQ(got.valueName, want.valueName);
        EXPECT_EQ(got.min, want.min);
        EXPECT_EQ(got.max, want.max);
        EXPECT_EQ(got.defaultValue, want.defaultValue);
        // Nothing has been set or applied since set-up, so the current value must still be the
        // default.
        EXPECT_EQ(got.GetValue(-1), want.defaultValue);
        EXPECT_EQ(got.currentLevel, -1);
        EXPECT_EQ(got.step, want.step);
        EXPECT_EQ(got.scale, want.scale);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.scope, want.scope);
        EXPECT_EQ(got.groupKey, want.group);
        EXPECT_EQ(got.subGroupKey, -1);
        EXPECT_EQ(got.categoryFlags, want.flags);
    }
    // The choices line up with the numeric range: 'pdOu' runs from 0 to 2 and has three items,
    // 'pdOt' from 0 to 1 and has two. A slider such as 'stvB' has none.
    EXPECT_EQ(values.Find(FourCC("pdOu"))->items,
              (std::vector<std::u16string>{u"Current Layer", u"New Layer", u"New Document"}));
    EXPECT_EQ(values.Find(FourCC("pdOt"))->items,
              (std::vector<std::u16string>{u"Current Preview", u"All Previews"}));
    EXPECT_TRUE(values.Find(FourCC("stvB"))->items.empty());
}

TEST_F(NoiseParametersTest, DeclaringAgainAddsNothingAndKeepsTheValuesSet) {
    // Both values differ from their defaults, 100 for 'stvK' and 0 for 'pdOu', so a repeated
    // declaration that reset them would show.
    Values().SetValue(FourCC("stvK"), 40);
    Values().SetValue(FourCC("pdOu"), 2);
    function->DeclareFilterParameters();
    function->DeclareFilterParameters();
    EXPECT_EQ(Values().entries.size(), dusmere::kParameterRowCount);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("stvK")), 40);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("pdOu")), 2);
    // The choice list is checked apart from the row count, because items appended again would
    // leave the number of rows unchanged.
    EXPECT_EQ(Values().Find(FourCC("pdOu"))->items.size(), 3u);
}

TEST(NoiseEngineKeys, MapTheTenKeysToTheirIdsInAscendingKeyOrder) {
    std::vector<std::pair<std::string, int32_t>> order;
    for (const auto& [key, id] : dusmere::NoiseEngineKeys()) {
        // Unpacks the key from the highest byte down, the reverse of KeyOf; the closing 0 ends the
        // string so that it can be compared as text.
        const char code[5] = {static_cast<char>(key >> 24), static_cast<char>(key >> 16),
                              static_cast<char>(key >> 8), static_cast<char>(key), 0};
        order.emplace_back(code, id);
    }
    // Ascending order compares the characters as numbers, which puts '4' before 'E' and 'E' before
    // 'v'. The ids are therefore not in sequence here.
    const std::vector<std::pair<std::string, int32_t>> want = {
        {"st4S", 4}, {"st4T", 5}, {"stEp", 8}, {"stvB", 0}, {"stvC", 1},
        {"stvH", 6}, {"stvK", 2}, {"stvL", 3}, {"stvM", 9}, {"stvU", 7}};
    EXPECT_EQ(order, want);
}

TEST(EngineParameterRange, ScalesTheEngineRangeToTheFactorTruncatingTowardZero) {
    // The third parameter of EngineParameterRange is looked up in this map, and the id found
    // selects three consecutive entries of the ranges, starting at id * 3. Id 12 would start at
    // 36, past the ten triples, and -1 before the first.
    const std::map<int64_t, int32_t> keys = {{1, 0}, {2, 1}, {3, 2}, {4, 12}, {5, -1}};
    EngineRanges ranges{};
    // id 0: -50..128, default 64; id 1: max 0; id 2: -7..9, default 5.
    ranges[0] = -50, ranges[1] = 128, ranges[2] = 64;
    ranges[3] = -3, ranges[4] = 0, ranges[5] = 7;
    ranges[6] = -7, ranges[7] = 9, ranges[8] = 5;
    struct Case {
        int64_t key;
        int32_t factor;
        ParameterRange want;  // scale, step, default, max, min
    };
    // With a positive engine max, that max becomes the scale, the factor becomes the slider's max,
    // and min and default are multiplied by the factor before the division. Dividing first would
    // lose the fraction: 5 / 9 is already 0. Without a usable id the result is an empty range with
    // scale 100 and step 1.
    const Case cases[] = {
        {1, 100, {128, 1, 50, 100, -39}},  // -5000 / 128 = -39.06; 6400 / 128 = 50
        {2, 100, {100, 1, 7, 0, -3}},      // an engine max of 0 keeps min and default
        {3, 100, {9, 1, 55, 100, -77}},    // 500 / 9 = 55.6; -700 / 9 = -77.8
        {3, 10, {9, 1, 5, 10, -7}},        // 50 / 9 = 5.6; -70 / 9 = -7.8
        {4, 100, {100, 1, 0, 0, 0}},       // id outside 0..9
        {5, 100, {100, 1, 0, 0, 0}},       // negative id
        {6, 100, {100, 1, 0, 0, 0}},       // no id
    };
    for (const Case& c : cases) {
        const ParameterRange got = EngineParameterRange(keys, ranges, c.key, c.factor);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(got.scale, c.want.scale);
        EXPECT_EQ(got.step, c.want.step);
        EXPECT_EQ(got.defaultValue, c.want.defaultValue);
        EXPECT_EQ(got.max, c.want.max);
        EXPECT_EQ(got.min, c.want.min);
    }
    // The engine's own table gives the sliders' ranges.
    const ParameterRange reduction =
        EngineParameterRange(dusmere::NoiseEngineKeys(), kEngineRanges, FourCC("stvM"), 100);
    // 'stvM' has id 9, the last triple 0, 128, 128, so its default is 128 * 100 / 128 = 100, as in
    // the declared table.
    EXPECT_EQ(reduction.scale, 128);
    EXPECT_EQ(reduction.defaultValue, 100);
}

}  // namespace
