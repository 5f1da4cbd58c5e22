#include "engines/grain/KDLUT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace kd = qv::filter::processor::kd;

namespace {

constexpr int32_t kL = 43983;

class KDLUTTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lut.Build(true)); }

    int32_t At(kd::KDTable k, int32_t i) const { return lut.Table(k)[i]; }

    // Rebuilds the tables for p and answers whether they were rebuilt.
    bool Apply(const kd::KDFilterParams& p) { return lut.Update(p); }

    kd::KDLUT lut;
};

TEST(KDLUTLifecycle, EmptyUntilBuilt) {
    kd::KDLUT lut;
    EXPECT_EQ(lut.Data(), nullptr);
    EXPECT_EQ(lut.Table(kd::kSineTable), nullptr);
    EXPECT_EQ(lut.EntryCount(), 0);
    EXPECT_FALSE(lut.StaticReady());
    EXPECT_FALSE(lut.BuildStaticTables());
    kd::KDFilterParams p;
    p.midPoint = 10;
    EXPECT_FALSE(lut.Update(p));  // no block: nothing to rebuild

    ASSERT_TRUE(lut.Build(false));
    EXPECT_EQ(lut.EntryCount(), 917504);
    EXPECT_EQ(lut.LightnessMax(), 43983);
    EXPECT_FALSE(lut.StaticReady());
    EXPECT_EQ(lut.Table(kd::kWordToLumaTable)[65535], 0);  // not filled

    ASSERT_TRUE(lut.Build(true));
    EXPECT_TRUE(lut.StaticReady());
    EXPECT_EQ(lut.Table(kd::kSineTable), lut.Data() + 13 * 65536);
    lut.Release();
    EXPECT_EQ(lut.Data(), nullptr);
    EXPECT_FALSE(lut.StaticReady());
}

TEST_F(KDLUTTest, FixedTablesAtTheirEnds) {
    struct {
        kd::KDTable table;
        int32_t index, value;
    } const cases[] = {
        // 6: (i x 43983) / 65535
        {kd::kWordToLumaTable, 0, 0},
        {kd::kWordToLumaTable, 2, 1},          // 87966 / 65535
        {kd::kWordToLumaTable, 32768, 21991},  // 1441234944 / 65535 = 21991.9
        {kd::kWordToLumaTable, 65535, 43983},
        // 7: (i x 44951) / 65535 - 22472
        {kd::kWordToChromaTable, 0, -22472},
        {kd::kWordToChromaTable, 32767, 3},  // 22475 - 22472
        {kd::kWordToChromaTable, 65535, 22479},
        // 8: 22472 - (i x 44951) / 65535, raised to -22472
        {kd::kWordToNegChromaTable, 0, 22472},
        {kd::kWordToNegChromaTable, 65524, -22471},  // 44943.45 -> 44943
        {kd::kWordToNegChromaTable, 65525, -22472},  // 44944.1 -> 44944
        {kd::kWordToNegChromaTable, 65535, -22472},  // -22479 raised
        // 9: min((i x 65535) / 43983, 65535)
        {kd::kLumaToWordTable, 0, 0},
        {kd::kLumaToWordTable, 1, 1},
        {kd::kLumaToWordTable, 43982, 65533},  // 65533.5
        {kd::kLumaToWordTable, 43983, 65535},
        {kd::kLumaToWordTable, 43984, 65535},
        {kd::kLumaToWordTable, 65535, 65535},
        // 10: min((i x 65535) / 44951, 65535)
        {kd::kChromaToWordTable, 0, 0},
        {kd::kChromaToWordTable, 22472, 32762},  // chroma 0: 32762.4
        {kd::kChromaToWordTable, 44950, 65533},
        {kd::kChromaToWordTable, 44951, 65535},
        {kd::kChromaToWordTable, 65535, 65535},
        // 11: (44944 - i) x 65535 / 44951, limited to 0 .. 65535
        {kd::kNegChromaToWordTable, 0, 65524},  // 2945405040 / 44951 = 65524.8
        {kd::kNegChromaToWordTable, 22472, 32762},
        {kd::kNegChromaToWordTable, 44943, 1},
        {kd::kNegChromaToWordTable, 44944, 0},
        {kd::kNegChromaToWordTable, 44945, 0},  // negative, raised to 0
        {kd::kNegChromaToWordTable, 65535, 0},
        // 12, 13: trunc(cos or sin(i x 3.1415926535 / 32767) x 0.5 x 16777215)
        {kd::kCosineTable, 0, 8388607},
        {kd::kCosineTable, 16384, -402},  // just past a quarter turn
        {kd::kCosineTable, 32767, -8388607},
        {kd::kCosineTable, 65535, 8388607},
        {kd::kSineTable, 0, 0},
        {kd::kSineTable, 16384, 8388607},
        {kd::kSineTable, 49151, -8388607},
        {kd::kSineTable, 65535, 804},  // the index runs slightly past a full turn
    };
    for (const auto& c : cases)
        EXPECT_EQ(At(c.table, c.index), c.value) << "table " << c.table << " [" << c.index << "]";
}

TEST_F(KDLUTTest, DefaultsGiveZeroCurves) {
    kd::KDFilterParams p;
    p.shadowsToningStrength = p.highlightsToningStrength = 512;  // the default strengths
    p.bwFilterDensity = 64;
    EXPECT_TRUE(Apply(p));
    for (int k = 0; k <= 5; ++k) {
        const int32_t* t = lut.Table(kd::KDTable(k));
        EXPECT_EQ(std::count(t, t + 65536, 0), 65536) << "table " << k;
    }
}

TEST_F(KDLUTTest, ToneCurveKnots) {
    // With zero mid, dark and light points: M = 21991, D = 10995, L = 32987. Without
    // brightness the first curve is flat zero, so the dark and light knots carry only the
    // contrasts, and the curve runs through its knots exactly.
    kd::KDFilterParams p;
    p.shadowsContrast = 256;     // yD = 0 - trunc(256 x 43983 / 1280.0) = -8796
    p.highlightsContrast = 256;  // yL = +8796
    ASSERT_TRUE(Apply(p));
    EXPECT_EQ(At(kd::kToneOffsetTable, 0), 0);
    EXPECT_EQ(At(kd::kToneOffsetTable, 10995), -8796);
    EXPECT_EQ(At(kd::kToneOffsetTable, 21991), 0);
    EXPECT_EQ(At(kd::kToneOffsetTable, 32987), 8796);
    EXPECT_EQ(At(kd::kToneOffsetTable, kL), 0);
    EXPECT_EQ(At(kd::kToneOffsetTable, kL + 1), 0);  // beyond the lightness domain
    EXPECT_EQ(At(kd::kToneOffsetTable, 65535), 0);
}

TEST_F(KDLUTTest, MidtonesBrightnessAtTheMidPoint) {
    kd::KDFilterParams p;
    p.midtonesBrightness = 10;  // bM = (10 x 43983) / 144.0 x 0.5 = 1527.19
    ASSERT_TRUE(Apply(p));
    EXPECT_EQ(At(kd::kToneOffsetTable, 21991), 1527);
    EXPECT_EQ(At(kd::kToneOffsetTable, 0), 0);
    EXPECT_EQ(At(kd::kToneOffsetTable, kL), 0);
}

TEST_F(KDLUTTest, MovedMidPoint) {
    kd::KDFilterParams p;
    p.midPoint = 128;          // M = trunc(192 x 21991 / 128) = 32986
    p.midtonesBrightness = 2;  // bM = (2 x 43983) / 144.0 x 0.5 = 305.4
    ASSERT_TRUE(Apply(p));
    EXPECT_EQ(At(kd::kToneOffsetTable, 32986), 305);
}

TEST_F(KDLUTTest, ToneCurveContrastAtTheLightPoint) {
    kd::KDFilterParams p;
    p.highlightsContrast = 256;
    p.midtonesContrast = -128;  // yL = trunc(128 x 43983 / 1280) = 4398
    ASSERT_TRUE(Apply(p));
    EXPECT_EQ(At(kd::kToneOffsetTable, 32987), 4398);
    EXPECT_EQ(At(kd::kToneOffsetTable, 10995), 4398);  // (-128 + 0) contrast at D: +4398
}

TEST_F(KDLUTTest, ShadowsBrightnessIsLimitedToTheDomain) {
    kd::KDFilterParams p;
    p.shadowsBrightness = 256;  // bS = 256 x 43983 / 300 x 0.5 = 18766.08
    ASSERT_TRUE(Apply(p));
    // Near black the offset is limited to x itself, so x + offset stays inside.
    EXPECT_EQ(At(kd::kToneOffsetTable, 0), 0);
    EXPECT_EQ(At(kd::kToneOffsetTable, 1), 1);
    EXPECT_EQ(At(kd::kToneOffsetTable, 100), 100);
    EXPECT_EQ(At(kd::kToneOffsetTable, kL), 0);
    for (int32_t x = 0; x <= kL; ++x)
        ASSERT_LE(std::abs(At(kd::kToneOffsetTable, x)), std::min(x, kL - x)) << x;
}

TEST_F(KDLUTTest, ColourCurvesAtWholeNumberKnots) {
    // 90 degrees is hue 16384 and 270 degrees hue 49152, the knots that fall on entries.
    kd::KDFilterParams p;
    p.colorHues[kd::kYellows] = 18;
    p.colorHues[kd::kGreens] = 36;
    p.colorHues[kd::kBlues] = -7;
    p.colorHues[kd::kMagentas] = 0;
    p.colorSaturations[kd::kReds] = 40;
    p.colorSaturations[kd::kYellows] = 20;
    p.colorSaturations[kd::kGreens] = 61;
    p.colorSaturations[kd::kBlues] = -64;
    p.colorSaturations[kd::kMagentas] = -20;
    p.colorBrightnesses[kd::kYellows] = 10;
    p.colorBrightnesses[kd::kGreens] = 20;
    ASSERT_TRUE(Apply(p));
    EXPECT_EQ(At(kd::kHueShiftTable, 16384), 64 * 27);  // (G + Y) / 2
    EXPECT_EQ(At(kd::kHueShiftTable, 49152), 64 * -3);  // (M + B) / 2 = -7 / 2 toward zero
    // Saturation at 90 degrees is (O + G) / 2 with O = (Y + R) / 2 = 30: 45, doubled.
    EXPECT_EQ(At(kd::kSaturationTable, 16384), 2 * 64 * 45);
    EXPECT_EQ(At(kd::kSaturationTable, 49152), 64 * -42);  // negative: not doubled
    EXPECT_EQ(At(kd::kBrightnessTable, 16384), 64 * 15);
}

TEST_F(KDLUTTest, MonochromeBrightnessComesFromResponsesAndBalances) {
    kd::KDFilterParams p;
    p.convertToBw = 1;
    p.colorBrightnesses[kd::kBlues] = 100;  // ignored in black and white
    p.bwBalances = {30, 0, 0, 0, 0, 0, 12, 3, 0};
    p.bwResponses = {0, 0, 0, 0, 0, 0, 10, 40, 0};
    ASSERT_TRUE(Apply(p));
    // mean balance (30 + 12 + 3) / 6 = 7; blues 10 + 12 - 7 = 15, magentas 40 + 3 - 7 = 36;
    // at 270 degrees (M + B) / 2 = 25.
    EXPECT_EQ(At(kd::kBrightnessTable, 49152), 64 * 25);
    // greens and yellows: 0 + 0 - 7 each.
    EXPECT_EQ(At(kd::kBrightnessTable, 16384), 64 * -7);
}

TEST_F(KDLUTTest, SplitToningKnots) {
    kd::KDFilterParams p;
    p.shadowsToningStrength = p.highlightsToningStrength = 512;
    p.shadowsToningGreenRed = 128;      // chroma 22479, x 512 >> 10 = 11239
    p.highlightsToningGreenRed = -128;  // chroma -22472 -> -11236
    p.shadowsToningBlueYellow = 64;     // yellow: chroma(-64) = -11236 -> -5618
    p.highlightsToningBlueYellow = -1;  // chroma(1) = 22479 >> 7 = 175 -> 87
    p.splitMidPoint = 128;              // P = (384 x 43983) >> 9 = 32987
    ASSERT_TRUE(Apply(p));
    EXPECT_EQ(At(kd::kGreenRedToningTable, 0), 11239);
    EXPECT_EQ(At(kd::kGreenRedToningTable, 32987), 1);  // (11239 - 11236) >> 1
    EXPECT_EQ(At(kd::kGreenRedToningTable, kL), -11236);
    EXPECT_EQ(At(kd::kGreenRedToningTable, kL + 1), 0);
    EXPECT_EQ(At(kd::kBlueYellowToningTable, 0), -5618);
    EXPECT_EQ(At(kd::kBlueYellowToningTable, 32987), -2766);  // (-5618 + 87) >> 1
    EXPECT_EQ(At(kd::kBlueYellowToningTable, kL), 87);
}

// Every field of the record, and whether the parameter-dependent tables are made from it.
struct FieldCase {
    const char* name;
    std::function<void(kd::KDFilterParams&)> change;
    bool rebuilds;
};

std::vector<FieldCase> FieldCases() {
    using P = kd::KDFilterParams;
    std::vector<FieldCase> cases;
    const auto add = [&](const char* name, int32_t P::*field, bool rebuilds) {
        cases.push_back({name, [field](P& p) { p.*field += 3; }, rebuilds});
    };
    const auto addTable = [&](const char* name, kd::KDColorTable P::*table, bool rebuilds) {
        for (int entry = 0; entry < 9; ++entry)
            cases.push_back({name, [table, entry](P& p) { (p.*table)[entry] += 3; }, rebuilds});
    };
    add("shadowsBrightness", &P::shadowsBrightness, true);
    add("shadowsContrast", &P::shadowsContrast, true);
    add("highlightsBrightness", &P::highlightsBrightness, true);
    add("highlightsContrast", &P::highlightsContrast, true);
    add("midtonesBrightness", &P::midtonesBrightness, true);
    add("midtonesContrast", &P::midtonesContrast, true);
    add("midPoint", &P::midPoint, true);
    add("darkPoint", &P::darkPoint, true);
    add("lightPoint", &P::lightPoint, true);
    add("shadowsToningBlueYellow", &P::shadowsToningBlueYellow, true);
    add("shadowsToningGreenRed", &P::shadowsToningGreenRed, true);
    add("shadowsToningStrength", &P::shadowsToningStrength, true);
    add("highlightsToningBlueYellow", &P::highlightsToningBlueYellow, true);
    add("highlightsToningGreenRed", &P::highlightsToningGreenRed, true);
    add("highlightsToningStrength", &P::highlightsToningStrength, true);
    add("splitMidPoint", &P::splitMidPoint, true);
    add("convertToBw", &P::convertToBw, true);
    // The lens filter's hue and density reach the film look directly, no table.
    add("bwFilterHue", &P::bwFilterHue, false);
    add("bwFilterDensity", &P::bwFilterDensity, false);
    addTable("colorHues", &P::colorHues, true);
    addTable("colorSaturations", &P::colorSaturations, true);
    addTable("colorBrightnesses", &P::colorBrightnesses, true);
    addTable("bwBalances", &P::bwBalances, true);
    addTable("bwResponses", &P::bwResponses, true);

    add("lumaGrain", &P::lumaGrain, false);
    add("colorGrain", &P::colorGrain, false);
    add("grainDensity", &P::grainDensity, false);
    add("autoResolution", &P::autoResolution, false);
    add("filmFormat", &P::filmFormat, false);
    add("resolution", &P::resolution, false);
    add("blurAmount", &P::blurAmount, false);
    add("curveType", &P::curveType, false);
    add("lumaColorBalance", &P::lumaColorBalance, false);
    add("masterSaturation", &P::masterSaturation, false);
    add("masterHue", &P::masterHue, false);
    add("bwFilterOn", &P::bwFilterOn, false);
    add("bwFilterPreset", &P::bwFilterPreset, false);
    add("shadowsToner", &P::shadowsToner, false);
    add("highlightsToner", &P::highlightsToner, false);
    add("sameToner", &P::sameToner, false);
    add("grainStyle", &P::grainStyle, false);
    add("darkLightPlus", &P::darkLightPlus, false);
    add("darkLightMinus", &P::darkLightMinus, false);
    add("grainShadows", &P::grainShadows, false);
    add("grainMidtones", &P::grainMidtones, false);
    add("grainMidtones2", &P::grainMidtones2, false);
    add("grainHighlights", &P::grainHighlights, false);
    add("greenRedPlus", &P::greenRedPlus, false);
    add("blueYellowPlus", &P::blueYellowPlus, false);
    add("greenRedMinus", &P::greenRedMinus, false);
    add("blueYellowMinus", &P::blueYellowMinus, false);
    add("bwBlendPercent", &P::bwBlendPercent, false);
    add("exposure", &P::exposure, false);
    for (int entry = 0; entry < 3; ++entry)
        cases.push_back({"grainSizes", [entry](P& p) { p.grainSizes[entry] += 3; }, false});
    return cases;
}

TEST_F(KDLUTTest, RebuildsWhenAndOnlyWhenAnInputChanged) {
    kd::KDFilterParams base;
    base.shadowsToningStrength = base.highlightsToningStrength = 512;
    ASSERT_TRUE(Apply(base));
    EXPECT_FALSE(Apply(base));  // the same record again

    const std::vector<FieldCase> cases = FieldCases();
    // Every 32-bit entry of the record has its case.
    EXPECT_EQ(cases.size(), sizeof(kd::KDFilterParams) / sizeof(int32_t));
    // Each case changes one field of the record the tables were last built from.
    kd::KDFilterParams current = base;
    for (const FieldCase& c : cases) {
        c.change(current);
        EXPECT_EQ(Apply(current), c.rebuilds) << c.name;
        EXPECT_FALSE(Apply(current)) << c.name;  // remembered
    }
}

// Each group of tables is rebuilt on its own: after any one field changed, the six
// parameter-dependent tables are those a fresh block builds from the whole record.
TEST_F(KDLUTTest, EachChangeLeavesTheTablesOfAFreshBuild) {
    kd::KDFilterParams current;
    current.shadowsToningStrength = current.highlightsToningStrength = 512;
    current.midtonesBrightness = 20;
    current.colorHues[kd::kGreens] = 40;
    ASSERT_TRUE(Apply(current));
    constexpr int64_t kParameterEntries = int64_t{6} * kd::KDLUT::kTableEntries;
    kd::KDLUT fresh;
    for (const FieldCase& c : FieldCases()) {
        c.change(current);
        Apply(current);
        ASSERT_TRUE(fresh.Build(false));
        fresh.Update(current);
        EXPECT_TRUE(std::equal(lut.Data(), lut.Data() + kParameterEntries, fresh.Data())) << c.name;
    }
}

TEST_F(KDLUTTest, RebuiltTablesEqualFreshlyBuiltOnes) {
    kd::KDFilterParams first;
    first.midPoint = 60;
    first.colorHues[kd::kCyans] = 90;
    first.shadowsToningStrength = 700;
    first.shadowsToningGreenRed = -50;
    kd::KDFilterParams second = first;
    second.darkPoint = -40;
    second.colorSaturations[kd::kBlues] = 33;
    second.highlightsToningStrength = 300;
    second.highlightsToningBlueYellow = 70;

    ASSERT_TRUE(Apply(first));
    ASSERT_TRUE(Apply(second));
    kd::KDLUT fresh;
    ASSERT_TRUE(fresh.Build(true));
    ASSERT_TRUE(fresh.Update(second));
    EXPECT_TRUE(std::equal(lut.Data(), lut.Data() + kd::KDLUT::kEntryCount, fresh.Data()));
}

TEST_F(KDLUTTest, BuildForgetsTheRecordItsZeroTablesDoNotHold) {
    kd::KDFilterParams p;
    p.midtonesBrightness = 10;
    ASSERT_TRUE(Apply(p));
    ASSERT_TRUE(lut.Build(true));  // a new, zeroed block
    EXPECT_TRUE(Apply(p));         // so the same record must rebuild it
    EXPECT_EQ(At(kd::kToneOffsetTable, 21991), 1527);
}

}  // namespace
