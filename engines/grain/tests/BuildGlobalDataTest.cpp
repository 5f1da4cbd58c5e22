#include "engines/grain/BuildGlobalData.h"

#include <gtest/gtest.h>

#include "engines/grain/KDParameterTable.h"
#include "foundation/CValueList.h"

namespace kd = qv::filter::processor::kd;

namespace {

class BuildGlobalDataTest : public ::testing::Test {
protected:
    BuildGlobalDataTest() { kd::BuildKDParameterList(values); }

    // Sets raw (unscaled) values by id; the list's own range check applies.
    void Set(std::initializer_list<std::pair<int, int32_t>> settings) {
        for (const auto& [id, value] : settings) {
            values.SetValue(id, value);
            ASSERT_EQ(values.GetValue(id), value) << "id " << id << " refused " << value;
        }
    }

    const kd::KDFilterParams& Build(int32_t width = 6000, int32_t height = 4000) {
        block.sourceWidth = width;
        block.sourceHeight = height;
        EXPECT_TRUE(kd::BuildGlobalData(block, values, false, false));
        return block.params;
    }

    CValueList values;
    kd::KDFilterGlobalData block;
};

TEST_F(BuildGlobalDataTest, DefaultsGiveTheNeutralBlock) {
    const kd::KDFilterParams& p = Build();
    EXPECT_EQ(p.grainSizes, (std::array<int32_t, 3>{128, 32, 8}));  // film grain style
    EXPECT_EQ(p.grainShadows, 64);                                  // ((0 + 20) x 128) / 40
    EXPECT_EQ(p.grainMidtones, 64);
    EXPECT_EQ(p.grainMidtones2, 64);
    EXPECT_EQ(p.grainHighlights, 64);
    for (int32_t weight : {p.darkLightPlus, p.darkLightMinus, p.greenRedPlus, p.greenRedMinus,
                           p.blueYellowPlus, p.blueYellowMinus})
        EXPECT_EQ(weight, 128);
    EXPECT_EQ(p.lumaColorBalance, 256);
    EXPECT_EQ(p.autoResolution, 1);
    EXPECT_EQ(p.resolution, 4200);  // automatic, see AutomaticResolution
    EXPECT_EQ(p.blurAmount, 0);     // no luminance grain
    EXPECT_EQ(p.bwFilterPreset, 10);
    EXPECT_EQ(p.bwFilterDensity, 64);         // 50 x 128 / 100
    EXPECT_EQ(p.shadowsToningStrength, 512);  // 100 x 512 / 100
    EXPECT_EQ(p.highlightsToningStrength, 512);
    EXPECT_EQ(p.lumaGrain, 0);
    EXPECT_EQ(p.colorSaturations, kd::KDColorTable{});

    EXPECT_EQ(block.filterHue, -1);
    EXPECT_EQ(block.curveChannelShare, 256);
    EXPECT_EQ(block.filterDensity, 64);
    EXPECT_EQ(block.filterOn, 0);
    EXPECT_EQ(block.saturation, 0);
    EXPECT_EQ(block.monochrome, 0);
    EXPECT_EQ(block.toningMix, 0.0f);
    // h = 0, s = (64 x 65535) >> 8 = 16383, S = 0.2499886, L = 0.624979018844892:
    // q = L + S - L x S = 0.71872997, p = 2L - q = 0.53122807; red (t = 1/3) is q, green
    // (t = 0) and blue (t = 2/3, just above after the wrap) are p: x 65535 truncated.
    EXPECT_EQ(block.filterColor, (std::array<int32_t, 3>{47101, 34814, 34814}));
    for (const auto& plane : block.grainPlanes) {
        ASSERT_EQ(plane.size(), 1048576u);
        EXPECT_EQ(std::count(plane.begin(), plane.end(), 0), 1048576);
    }
    EXPECT_EQ(block.grainAmounts[0].luma, 0);  // left for the grain stage
}

TEST_F(BuildGlobalDataTest, EmptyListIsRefusedAndLeavesTheBlock) {
    CValueList empty;
    block.params.exposure = 7;
    block.sourceWidth = 3;
    EXPECT_FALSE(kd::BuildGlobalData(block, empty, true, true));
    EXPECT_EQ(block.params.exposure, 7);
    EXPECT_EQ(block.sourceWidth, 3);
    EXPECT_EQ(block.monochromeSource, 0);
    EXPECT_TRUE(block.grainPlanes[0].empty());
}

TEST_F(BuildGlobalDataTest, SourceFlagsAreStored) {
    block.sourceWidth = block.sourceHeight = 10;
    ASSERT_TRUE(kd::BuildGlobalData(block, values, true, false));
    EXPECT_EQ(block.monochromeSource, 1);
    EXPECT_EQ(block.deepSource, 0);
    ASSERT_TRUE(kd::BuildGlobalData(block, values, false, true));
    EXPECT_EQ(block.monochromeSource, 0);
    EXPECT_EQ(block.deepSource, 1);
}

TEST_F(BuildGlobalDataTest, AutomaticResolution) {
    struct {
        int32_t width, height, filmFormat, density, lumaGrain, resolution, blur;
    } const cases[] = {
        // 6000 / (36 / 25.4) = 4233 -> 4200; blur trunc(8 x 4200/180 x 50 / 120) = 77
        {6000, 4000, 0, 0, 50, 4200, 77},
        {4000, 6000, 0, 0, 50, 4200, 77},  // the long side counts, whichever it is
        // density 2: trunc(6 x 23.333 x 50 / 120) = 58
        {6000, 4000, 0, 2, 50, 4200, 58},
        // 1000 / 1.4173 = 705 -> 700, raised to 1800; blur trunc(8 x 10 x 50 / 120) = 33
        {1000, 800, 0, 0, 50, 1800, 33},
        // 6x7: 6000 / (70 / 25.4) = 2177 -> 2100; blur trunc(8 x 11.667 x 100 / 120) = 77
        {6000, 4000, 3, 0, 100, 2100, 77},
        // 224 mm: 6000 / 8.819 = 680 -> 1800
        {6000, 4000, 8, 0, 0, 1800, 0},
        // 20000 / 1.4173 = 14111 -> 7200; blur trunc(8 x 40 x 100 / 120) = 266
        {20000, 100, 0, 0, 100, 7200, 266},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " film " << c.filmFormat);
        Set({{kd::kIdFilmFormat, c.filmFormat},
             {kd::kIdGrainDensity, c.density},
             {kd::kIdLumaGrain, c.lumaGrain},
             {4, 123}});  // the user's blur is overridden
        const kd::KDFilterParams& p = Build(c.width, c.height);
        EXPECT_EQ(p.resolution, c.resolution);
        EXPECT_EQ(p.blurAmount, c.blur);
    }
}

TEST_F(BuildGlobalDataTest, ManualResolutionAndBlur) {
    Set({{kd::kIdAutoResolution, 0}, {3, 3600}, {4, 123}});
    const kd::KDFilterParams& p = Build();
    EXPECT_EQ(p.resolution, 3600);  // 3600 x 100 x 100 / 100, then / 100
    EXPECT_EQ(p.blurAmount, 123);
}

TEST_F(BuildGlobalDataTest, FieldsAreReadAtTheDefaultLevelButAutomaticResolutionAtTheCurrent) {
    // Level 2 turns the automatic resolution off and holds other values; the scaled fields
    // come from level -1, the automatic-resolution switch from the current level.
    values.SetLevelValue(2, kd::kIdAutoResolution, 0);
    values.SetLevelValue(2, 3, 7200);
    values.Find(kd::kIdAutoResolution)->currentLevel = 2;
    values.Find(3)->currentLevel = 2;
    const kd::KDFilterParams& p = Build();
    EXPECT_EQ(p.autoResolution, 1);
    EXPECT_EQ(p.resolution, 1800);  // level -1 of id 3, and no automatic resolution
}

TEST_F(BuildGlobalDataTest, GrainFields) {
    Set({{64, -19},
         {65, 7},
         {66, 20},  // shadows, midtones, highlights
         {67, 10},
         {68, -3},
         {69, 20},  // dark/light, blue/yellow, green/red (scale 640)
         {57, 1},   // digital noise keeps its size weights
         {70, -19},
         {71, 0},
         {72, 20},  // fine, medium, large
         {62, 50},
         {63, 100}});
    const kd::KDFilterParams& p = Build();
    EXPECT_EQ(p.grainShadows, 3);    // (1 x 128) / 40
    EXPECT_EQ(p.grainMidtones, 86);  // (27 x 128) / 40 = 86.4
    EXPECT_EQ(p.grainMidtones2, 86);
    EXPECT_EQ(p.grainHighlights, 128);
    EXPECT_EQ(p.darkLightPlus, 192);  // d = 10 x 640 / 100 = 64
    EXPECT_EQ(p.darkLightMinus, 64);
    EXPECT_EQ(p.blueYellowPlus, 109);  // b = -1920 / 100 = -19 (toward zero)
    EXPECT_EQ(p.blueYellowMinus, 147);
    EXPECT_EQ(p.greenRedPlus, 256);  // g = 128
    EXPECT_EQ(p.greenRedMinus, 0);
    // trunc((v + 20.0) x 3.2): 3.2 in double is a hair above 3.2, so 1 x 3.2 truncates to 3
    EXPECT_EQ(p.grainSizes, (std::array<int32_t, 3>{3, 64, 128}));
    EXPECT_EQ(p.lumaGrain, 64);  // 50 x 128 / 100
    EXPECT_EQ(p.colorGrain, 128);
}

TEST_F(BuildGlobalDataTest, ColourTablesFillTheInBetweenEntries) {
    Set({{13, 10},
         {14, 20},  // hues of reds, yellows (scale 180)
         {19, 50},
         {20, -25},
         {21, -100},  // saturations of reds, yellows, greens
         {25, -1},
         {26, 0},  // brightnesses of reds, yellows
         {29, 50},
         {30, 50},  // blues (scale 128) and magentas (scale 256)
         {35, 40},
         {36, 40},  // balances of reds, yellows
         {41, 30},
         {42, 31},
         {43, 33}});  // responses of reds, yellows, greens
    const kd::KDFilterParams& p = Build();
    // Hues: the six values only, nothing in between.
    EXPECT_EQ(p.colorHues, (kd::KDColorTable{18, 0, 36, 0, 0, 0, 0, 0, 0}));
    // 64, -32, -128: oranges (64 - 32) >> 1 = 16, yellow-greens (-128 - 32) >> 1 = -80.
    EXPECT_EQ(p.colorSaturations, (kd::KDColorTable{64, 16, -32, -80, -128, 0, 0, 0, 0}));
    // -1.28 -> -1 and 0: the arithmetic shift gives oranges (-1 + 0) >> 1 = -1.
    EXPECT_EQ(p.colorBrightnesses, (kd::KDColorTable{-1, -1, 0, 0, 0, 0, 64, 128, 0}));
    EXPECT_EQ(p.bwBalances, (kd::KDColorTable{51, 0, 51, 0, 0, 0, 0, 0, 0}));
    // 38, 39, 42: oranges (38 + 39) >> 1 = 38, yellow-greens (42 + 39) >> 1 = 40.
    EXPECT_EQ(p.bwResponses, (kd::KDColorTable{38, 38, 39, 40, 42, 0, 0, 0, 0}));
}

TEST_F(BuildGlobalDataTest, MasterValuesAndBlend) {
    struct {
        int32_t masterSaturation, masterHue, blend;
        int32_t saturation, hueShift;
        float toningMix;
    } const cases[] = {
        {-50, 180, 25, 64 * -64, 1024, 0.25f},  // -50 x 128 / 100 = -64; 180 x 569 / 100
        {50, -180, -100, 128 * 64, -1024, -1.0f},
        {100, 1, 1, 128 * 128, 5, 0.01f},  // 569 / 100 = 5
    };
    for (const auto& c : cases) {
        Set({{11, c.masterSaturation}, {12, c.masterHue}, {76, c.blend}});
        Build();
        EXPECT_EQ(block.saturation, c.saturation);
        EXPECT_EQ(block.hueShift, c.hueShift);
        EXPECT_EQ(block.toningMix, c.toningMix);
    }
}

TEST_F(BuildGlobalDataTest, ConvertToBlackAndWhite) {
    Set({{58, 1}, {31, 1}, {33, 120}});
    const kd::KDFilterParams& p = Build();
    EXPECT_EQ(p.lumaColorBalance, 0);
    EXPECT_EQ(block.curveChannelShare, 0);
    EXPECT_EQ(block.monochrome, 1);
    EXPECT_EQ(block.filterOn, 1);
    EXPECT_EQ(block.filterHueDegrees, 120);
    EXPECT_EQ(block.filterHue, 21845);  // 120 x 65535 / 360

    // A partial conversion keeps the curve share but still applies the filter hue.
    Set({{58, -50}, {10, 100}});
    Build();
    EXPECT_EQ(block.curveChannelShare, 512);  // 256 + 256
    EXPECT_EQ(block.monochrome, -50);
    EXPECT_EQ(block.filterHue, 21845);

    // No filter hue without the filter.
    Set({{31, 0}});
    Build();
    EXPECT_EQ(block.filterHue, -1);
}

TEST_F(BuildGlobalDataTest, FilterColour) {
    // Full density: s = (128 x 65535) >> 8 = 32767, S = 0.49999237, q = 0.81248665,
    // p = 0.43747139; q x 65535 = 53246.3, p x 65535 = 28669.7.
    struct {
        int32_t hue, density;
        std::array<int32_t, 3> color;
    } const cases[] = {
        {0, 0, {40958, 40958, 40958}},  // no density: grey at 40958 / 65535
        {0, 100, {53246, 28669, 28669}},
        {120, 100, {28669, 53246, 28669}},  // h = 21845: green is q
        // h = 5461, H = 0.0833: green on the rising ramp p + (q - p) x 6H = 0.62497 -> 40957
        {30, 100, {53246, 40957, 28669}},
    };
    for (const auto& c : cases) {
        Set({{33, c.hue}, {34, c.density}});
        Build();
        EXPECT_EQ(block.filterColor, c.color) << c.hue << " " << c.density;
    }
}

TEST_F(BuildGlobalDataTest, SameTonerCopiesTheShadowsToning) {
    Set({{48, 40},
         {49, -30},
         {50, 150},  // shadows blue/yellow, green/red, strength
         {52, -90},
         {53, 90},
         {54, 10}});  // highlights
    Build();
    EXPECT_EQ(block.params.highlightsToningBlueYellow, -115);  // -90 x 128 / 100 = -115.2
    EXPECT_EQ(block.params.highlightsToningStrength, 51);      // 10 x 512 / 100 = 51.2

    Set({{56, 1}});
    const kd::KDFilterParams& p = Build();
    EXPECT_EQ(p.shadowsToningBlueYellow, 51);  // 40 x 128 / 100 = 51.2
    EXPECT_EQ(p.shadowsToningGreenRed, -38);   // -38.4 toward zero
    EXPECT_EQ(p.shadowsToningStrength, 768);
    EXPECT_EQ(p.highlightsToningBlueYellow, 51);
    EXPECT_EQ(p.highlightsToningGreenRed, -38);
    EXPECT_EQ(p.highlightsToningStrength, 768);
}

TEST_F(BuildGlobalDataTest, ListWithoutTheAutomaticResolutionInputsKeepsTheManualValues) {
    // A list that lacks the film format (or names one outside the table) cannot size the
    // film: the resolution and blur stay as the list gives them.
    values.entries.erase(values.entries.begin() + kd::kIdFilmFormat);
    const kd::KDFilterParams& p = Build();
    EXPECT_EQ(p.resolution, 1800);
    EXPECT_EQ(p.blurAmount, 0);

    CValueList odd;
    kd::BuildKDParameterList(odd);
    odd.SetRawValue(kd::kIdFilmFormat, 9);
    block.sourceWidth = 6000;
    block.sourceHeight = 4000;
    ASSERT_TRUE(kd::BuildGlobalData(block, odd, false, false));
    EXPECT_EQ(block.params.resolution, 1800);
}

TEST_F(BuildGlobalDataTest, TheValueListIsNotChanged) {
    Set({{64, 5}, {58, 1}});
    CValueList before;
    before.AssignValues(values);
    Build();
    ASSERT_EQ(values.entries.size(), before.entries.size());
    for (size_t i = 0; i < values.entries.size(); ++i)
        EXPECT_TRUE(values.entries[i].IsEqual(before.entries[i])) << i;
}

}  // namespace
