#include "products/portrait/SkinColorPicking.h"

#include <gtest/gtest.h>

#include "foundation/CValue.h"

namespace {

constexpr ColorWord Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

// The range parameters as the portrait table declares them: hue 0..200 with scale 7680, the
// other three 0..100 with scale 57344.
struct RangeTable {
    CValue hue{0, 0, 200, 100, 1, 7680};
    CValue saturation{0, 0, 100, 50, 1, 57344};
    CValue luminance{0, 0, 100, 50, 1, 57344};
    CValue latitude{0, 0, 100, 50, 1, 57344};
    SkinRangeDefinitions Definitions() const { return {hue, saturation, luminance, latitude}; }
};

// Hue, saturation and luminance of any of the triples compared field by field.
template <typename Triple>
void ExpectTriple(const Triple& actual, const Triple& expected, ColorWord colour) {
    EXPECT_EQ(actual.hue, expected.hue) << std::hex << colour;
    EXPECT_EQ(actual.saturation, expected.saturation) << std::hex << colour;
    EXPECT_EQ(actual.luminance, expected.luminance) << std::hex << colour;
}

TEST(SkinColorPicking, HslOfColourWords) {
    struct Case {
        ColorWord colour;
        Hsl16 hsl;
        HslBytes bytes;
    };
    const Case cases[] = {
        {Rgb(128, 128, 128), {0, 0, 32768}, {0, 0, 128}},
        // R 51200, G 38400, B 30720: L 40960, S 20480 x 32768 / 24575, H 7680 x 10922 / 20480.
        {Rgb(200, 150, 120), {4095, 27307, 40960}, {15, 106, 160}},
        // Full saturation reads 65536 and is clamped before its byte is taken.
        {Rgb(255, 252, 0), {10793, 65536, 32640}, {42, 255, 127}},
        {Rgb(250, 255, 0), {11138, 65536, 32640}, {43, 255, 127}},
        {Rgb(250, 0, 255), {54397, 65536, 32640}, {212, 255, 127}},
        {Rgb(255, 0, 90), {61681, 65536, 32640}, {240, 255, 127}},
    };
    for (const Case& c : cases) {
        ExpectTriple(ColorToHsl16(c.colour), c.hsl, c.colour);
        ExpectTriple(HslBytesOf(c.colour), c.bytes, c.colour);
    }
}

TEST(SkinColorPicking, SkinHuesLieOutside43To212) {
    EXPECT_TRUE(IsSkinColor(Rgb(128, 128, 128)));
    EXPECT_TRUE(IsSkinColor(Rgb(255, 252, 0)));   // hue byte 42
    EXPECT_FALSE(IsSkinColor(Rgb(250, 255, 0)));  // 43
    EXPECT_FALSE(IsSkinColor(Rgb(253, 0, 255)));  // 212
    EXPECT_TRUE(IsSkinColor(Rgb(254, 0, 255)));   // 213
}

TEST(SkinColorPicking, PickSetsTheRangeToTheColourWithTheDefaultLatitude) {
    const RangeTable table;
    struct Case {
        ColorWord colour;
        SkinRangeValues range;
    };
    const Case cases[] = {
        // Grey: hue byte 18 -> 4608 x 100 / 7680; luminance 128 x 25600 / 57344.
        {Rgb(128, 128, 128), {60, 0, 57, 40}},
        // Hue byte 15 + 18 -> 8448 x 100 / 7680; 106 and 160 x 25600 / 57344.
        {Rgb(200, 150, 120), {110, 47, 71, 40}},
        // Hue byte 240 + 18 = 258: 66048 - 65535 = 513 -> 6; saturation 113 capped at 100.
        {Rgb(255, 0, 90), {6, 100, 56, 40}},
        // Hue byte 220 + 18 = 238: 60928 lies past half the circle -> 0.
        {Rgb(255, 0, 210), {0, 100, 56, 40}},
    };
    for (const Case& c : cases) {
        const std::optional<SkinRangeValues> range =
            PickSkinRange(c.colour, false, {1, 2, 3, 90}, table.Definitions(), 40);
        ASSERT_TRUE(range) << std::hex << c.colour;
        ExpectTriple(*range, c.range, c.colour);
        EXPECT_EQ(range->latitude, c.range.latitude) << std::hex << c.colour;
    }
}

TEST(SkinColorPicking, NonSkinColourLeavesTheRange) {
    const RangeTable table;
    EXPECT_FALSE(PickSkinRange(Rgb(250, 255, 0), false, {}, table.Definitions(), 40));
    EXPECT_FALSE(PickSkinRange(Rgb(0, 0, 255), true, {}, table.Definitions(), 40));
}

TEST(SkinColorPicking, ExpandWidensTheRangeOverBothColours) {
    const RangeTable table;
    // Current {110, 47, 71} reads as bytes 33, 105, 159; the pick (230, 180, 160) has bytes
    // 12 + 18 = 30, 146, 195. Midpoints 31, 125, 177; spreads 3 x 10, 41 / 2, 36 -> 36.
    // Latitude (2 x (60 x cur + 1.6 x 72 x 40) / 100 + 4 x 72) / 6.
    struct Case {
        int32_t currentLatitude;
        int32_t latitude;
    };
    const Case cases[] = {
        // (104.16 + 288) / 6 = 65 -> 65 x 25600 / 57344 = 29.
        {10, 29},
        // (140.16 + 288) / 6 = 71 -> 31, below the current 40, which is kept.
        {40, 40},
    };
    for (const Case& c : cases) {
        const std::optional<SkinRangeValues> range = PickSkinRange(
            Rgb(230, 180, 160), true, {110, 47, 71, c.currentLatitude}, table.Definitions(), 40);
        ASSERT_TRUE(range);
        // 31 x 256 x 100 / 7680; 125 and 177 x 25600 / 57344.
        ExpectTriple(*range, {103, 55, 79, c.latitude}, Rgb(230, 180, 160));
        EXPECT_EQ(range->latitude, c.latitude);
    }
}

TEST(SkinColorPicking, ExpandTakesTheNearerWayAroundTheHueCircle) {
    const RangeTable table;
    // Current hue 10 reads as byte 3; the pick's byte is 232 + 18 = 250. 255 - 3 lies nearer
    // 250 than 3 does, so the range is widened from 252: midpoint 251, hue 64256 -> 0.
    const std::optional<SkinRangeValues> range =
        PickSkinRange(Rgb(255, 0, 140), true, {10, 47, 71, 10}, table.Definitions(), 40);
    ASSERT_TRUE(range);
    EXPECT_EQ(HslBytesOf(Rgb(255, 0, 140)).hue, 232);
    EXPECT_EQ(range->hue, 0);
}

TEST(SkinColorPicking, ReadoutTexts) {
    const RangeTable table;
    const SkinColorReadout red = MakeSkinColorReadout(Rgb(255, 0, 0), table.Definitions());
    EXPECT_FALSE(red.notSkin);
    EXPECT_EQ(red.hue, u" 60 (0.0\u00BA)");
    EXPECT_EQ(red.saturation, u"100");  // 255 x 25600 / 57344 = 113, capped
    EXPECT_EQ(red.luminance, u" 56");
    EXPECT_EQ(red.red, u"255");
    EXPECT_EQ(red.green, u"  0");
    EXPECT_EQ(red.blue, u"  0");

    const SkinColorReadout green = MakeSkinColorReadout(Rgb(250, 255, 0), table.Definitions());
    EXPECT_TRUE(green.notSkin);
    EXPECT_EQ(green.hue, u"Not a skin color");
    EXPECT_TRUE(green.saturation.empty());
    EXPECT_TRUE(green.luminance.empty());
    EXPECT_EQ(green.green, u"255");
    EXPECT_EQ(green.bytes.hue, 43);
}

}  // namespace
