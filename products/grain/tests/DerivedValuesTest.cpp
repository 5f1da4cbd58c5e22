// The values the film-grain window derives: automatic resolution and blur, the tone curve,
// the toning curves and the drop-downs' choice tables.

#include <gtest/gtest.h>

#include "foundation/CImageDataProvider.h"
#include "foundation/FourCC.h"
#include "products/grain/AutoResolution.h"
#include "products/grain/FilmGrainChoices.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/ToneCurves.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

using qv::FourCC;
using namespace kelvadi;

class SizedProvider : public CImageDataProvider {
public:
    SizedProvider(int32_t w, int32_t h) : w(w), h(h) {}
    int32_t GetWidth() override { return w; }
    int32_t GetHeight() override { return h; }

private:
    int32_t w;
    int32_t h;
};

struct ResolutionCase {
    int64_t width, height;
    int32_t format;
    int32_t resolution;
};

TEST(AutoResolution, ResolutionFollowsTheFilmsLongSideWithinItsLimits) {
    const ResolutionCase cases[] = {
        // 6000 / (36 / 25.4) = 4233.3: 42 hundreds.
        {6000, 4000, 0, 4200},
        {4000, 6000, 0, 4200},
        // 4000 / (168 / 25.4) = 604.8: 6 hundreds, below the 1800 floor.
        {4000, 3000, 7, 1800},
        // 20000 / 1.41732 = 14111: 141 hundreds, above the 7200 ceiling.
        {20000, 1000, 0, 7200},
        // Format 8 has no item but a long side of 224 mm: 40000 / 8.8189 = 4535.7.
        {40000, 100, 8, 4500},
        // 6x4.5 and 6x6 share 56 mm: 12000 / 2.20472 = 5442.9.
        {12000, 9000, 1, 5400},
        {12000, 12000, 2, 5400},
        // Hundreds are cut, not rounded: 2693 / 1.41732 = 1900.07, 2692 gives 1899.36.
        {2693, 100, 0, 1900},
        {2692, 100, 0, 1800},
    };
    for (const ResolutionCase& c : cases) {
        EXPECT_EQ(ComputeAutoResolution(c.width, c.height, c.format, 0, 0, 128).resolution,
                  c.resolution)
            << c.width << " x " << c.height << " on format " << c.format;
    }
    EXPECT_EQ(FilmLongSideMm(8), 224);
    EXPECT_EQ(FilmLongSideMm(99), 224);
    EXPECT_EQ(FilmLongSideMm(-1), 36);
}

TEST(AutoResolution, BlurScalesWithGrainDensityAndResolution) {
    // 20000 x 1000 on 35mm: R = 7200, R / 180 = 40.
    struct {
        int32_t density, luminance;
        double divisor;
        int32_t blur;
    } const cases[] = {
        {0, 0, 128, 0},      // no luminance grain, no blur
        {0, 100, 128, 208},  // 100 x 320 / 153.6 = 208.3
        {0, 100, 100, 266},  // 100 x 320 / 120 = 266.7
        {2, 50, 128, 78},    // 50 x (6 x 40) / 153.6 = 78.1
        {1, 100, 50, 400},   // 100 x 280 / 60 = 466.7, held at 400
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComputeAutoResolution(20000, 1000, 0, c.density, c.luminance, c.divisor).blur,
                  c.blur)
            << c.density << " " << c.luminance << " " << c.divisor;
    }
    // R = 4200: R / 180 = 23.333 in doubles, 50 x 8 x 23.333 / 153.6 = 60.76.
    EXPECT_EQ(ComputeAutoResolution(6000, 4000, 0, 0, 50, 128).blur, 60);
    EXPECT_EQ(ComputeAutoResolution(6000, 4000, 0, 0, 50, 0).blur, 0);
}

class SessionAutoResolutionTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void Set(const char (&key)[5], int32_t v) { Values().Find(FourCC(key))->SetValue(v); }
    int32_t Get(const char (&key)[5]) { return Values().GetValue(FourCC(key)); }
    SizedProvider provider{20000, 1000};
};

TEST_F(SessionAutoResolutionTest, ApplyWritesTheSessionAgainstTheScaleComputeAgainstTheMaximum) {
    application.SetDataProvider(&provider);
    Set("kdAr", 1);
    Set("kdFf", 0);
    Set("kdGd", 0);
    Set("stvK", 100);
    ApplyAutoResolution(&application);
    EXPECT_EQ(Get("kdRs"), 7200);
    EXPECT_EQ(Get("kdBl"), 208);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("kdBl")), 208);

    int32_t resolution = 0;
    int32_t blur = 0;
    ComputeAutoValues(&application, &Values(), &resolution, &blur);
    EXPECT_EQ(resolution, 7200);
    EXPECT_EQ(blur, 266);
    // Without out-pointers the results go into the list.
    ComputeAutoValues(&application, &Values(), nullptr, nullptr);
    EXPECT_EQ(Get("kdBl"), 266);
    application.SetDataProvider(nullptr);
}

TEST_F(SessionAutoResolutionTest, NothingHappensWhileAutomaticResolutionIsOffOrWithoutAnImage) {
    Set("stvK", 100);
    Set("kdRs", 3000);
    Set("kdBl", 5);
    SizedProvider none{-1, -1};
    CImageDataProvider* const providers[] = {&provider, &none, nullptr};
    for (CImageDataProvider* p : providers) {
        application.SetDataProvider(p);
        Set("kdAr", p == &provider ? 0 : 1);
        ApplyAutoResolution(&application);
        int32_t resolution = -7;
        ComputeAutoValues(&application, &Values(), &resolution, nullptr);
        EXPECT_EQ(resolution, -7);
        EXPECT_EQ(Get("kdRs"), 3000);
        EXPECT_EQ(Get("kdBl"), 5);
    }
    ComputeAutoValues(nullptr, &Values(), nullptr, nullptr);
    ComputeAutoValues(&application, nullptr, nullptr, nullptr);
    application.SetDataProvider(nullptr);
}

struct TonePoint {
    int32_t level;
    int32_t offset;
};

TEST(ToneCurve, AllZeroIsTheIdentity) {
    const LevelCurve curve = BuildToneCurve({});
    for (int32_t i = 0; i < kCurveSize; ++i)
        ASSERT_EQ(curve[i], 0) << i;
}

TEST(ToneCurve, PresetRowsBendTheCurveThroughTheirKnots) {
    // With the mid, dark and light points at their defaults (m = 127, d = 63, l = 191):
    // - Low contrast (curve type 1): yD = 0 - trunc(30 x 255 / 1280) = -5 and
    //   yL = 0 - trunc(20 x 255 / -1280) = 3, so the curve passes -5 at 63 and 3 at 191.
    // - Shadows brightness 20: yS = 20 x 255 / 300 / 2 = 8.5, held at 0 by level 0 itself.
    // - Highlights brightness -20: yH = -8.5 at 255, held at 0 there too.
    struct {
        ToneValues tone;
        std::vector<TonePoint> points;
    } const cases[] = {
        {kTonePresets[1],
         {{0, 0},
          {10, 0},
          {25, -2},
          {51, -4},
          {63, -5},
          {100, -2},
          {127, 0},
          {150, 1},
          {191, 3},
          {230, 1},
          {255, 0}}},
        {kTonePresets[3], {{0, 0}, {1, 1}, {10, 8}, {25, 8}, {51, 5}, {63, 4}, {100, 0}, {255, 0}}},
        {kTonePresets[4], {{0, 0}, {150, 0}, {191, -4}, {230, -8}, {254, -1}, {255, 0}}},
        // Mid point 50 moves m to trunc(153 x 127 / 128) = 151, d to 75, l to 203; midtones
        // brightness 30 lifts the mid to 30 x 255 / 144 / 2 = 26.56.
        {{50, 0, 0, 30, 0, 0, 0, 0, 0},
         {{0, 0},
          {10, 2},
          {51, 10},
          {75, 16},
          {127, 25},
          {151, 26},
          {203, 16},
          {230, 7},
          {255, 0}}},
    };
    for (const auto& c : cases) {
        const LevelCurve curve = BuildToneCurve(c.tone);
        for (const TonePoint& p : c.points)
            EXPECT_EQ(curve[p.level], p.offset) << "level " << p.level;
        for (int32_t i = 0; i < kCurveSize; ++i) {
            ASSERT_GE(i + curve[i], 0);
            ASSERT_LE(i + curve[i], 255);
        }
    }
}

TEST(ToneCurve, ExtremeAndOutOfRangeValuesStayWithinTheLevels) {
    for (const int32_t v : {-100, 100, -5000, 5000}) {
        ToneValues tone;
        tone.fill(v);
        const LevelCurve curve = BuildToneCurve(tone);
        for (int32_t i = 0; i < kCurveSize; ++i) {
            ASSERT_GE(i + curve[i], 0) << v;
            ASSERT_LE(i + curve[i], 255) << v;
        }
    }
}

class ToningCurvesTest : public ::testing::Test {
protected:
    void SetUp() override { DeclareFilmGrainParameters(values); }
    void Set(const char (&key)[5], int32_t v) { values.Find(FourCC(key))->SetValue(v); }
    CValueList values;
};

TEST_F(ToningCurvesTest, NoStrengthGivesFlatZeroCurves) {
    Set("kdTi", 0);
    Set("keTi", 0);
    Set("kdTr", 40);
    Set("keTb", -70);
    const ToningCurves curves = BuildToningCurves(values);
    for (int32_t i = 0; i < kCurveSize; ++i) {
        ASSERT_EQ(curves.greenRed[i], 0);
        ASSERT_EQ(curves.blueYellow[i], 0);
    }
}

TEST_F(ToningCurvesTest, EndsComeFromStrengthAndColourOffsets) {
    // Shadows: strength 100 x 512 / 100 = 512; green/red 40 x 128 / 100 = 51, offset
    // 51 x 11196 >> 7 = 4460, end 512 x 4460 >> 10 = 2230; blue/yellow 40 x 128 / -100 = -51,
    // offset -(51 x 11192 >> 7) = -4459, end 512 x -4459 >> 10 = -2230.
    // Highlights: green/red -50 gives -64, offset -(64 x 11192 >> 7) = -5596, end -2798;
    // blue/yellow 50 gives -64 as well, -2798.
    Set("kdTi", 100);
    Set("kdTr", 40);
    Set("kdTb", 40);
    Set("keTi", 100);
    Set("keTr", -50);
    Set("keTb", 50);
    const ToningCurves curves = BuildToningCurves(values);
    EXPECT_EQ(curves.greenRed[0], 2230);
    EXPECT_EQ(curves.greenRed[255], -2798);
    EXPECT_EQ(curves.blueYellow[0], -2230);
    EXPECT_EQ(curves.blueYellow[255], -2798);
    // Balance point (256 x 255) >> 9 = 127 holds the mean of the ends: (2230 - 2798) >> 1.
    EXPECT_EQ(curves.greenRed[127], -284);
    EXPECT_EQ(curves.blueYellow[127], -2514);
}

TEST_F(ToningCurvesTest, BothEndsSlopeAlongTheirChord) {
    // Shadows only: green/red runs 2230 -> 1115 at 127 -> 0. Both chords fall by more than
    // their run (1115 over 127 and over 128), so both end slopes are -1. The last segment
    // sloped +1 at 255 instead would give 246 at 200, -2 at 250 and 0 at 254.
    Set("kdTi", 100);
    Set("kdTr", 40);
    Set("kdTb", 40);
    Set("keTi", 0);
    const ToningCurves curves = BuildToningCurves(values);
    const TonePoint greenRed[] = {{0, 2230},  {1, 2228}, {50, 1979}, {127, 1115},
                                  {200, 288}, {250, 7},  {254, 1},   {255, 0}};
    for (const TonePoint& p : greenRed) {
        EXPECT_EQ(curves.greenRed[p.level], p.offset) << p.level;
        EXPECT_EQ(curves.blueYellow[p.level], -p.offset) << p.level;
    }
    // Strength 200 with 100 and -100 and the balance at (156 x 255) >> 9 = 77: 11196 at 0,
    // 5598 at 77; the far segment still ends sloped downwards.
    Set("kdTi", 200);
    Set("kdTr", 100);
    Set("kdTb", -100);
    Set("kdSm", -100);
    const ToningCurves strong = BuildToningCurves(values);
    const TonePoint strongPoints[] = {{0, 11196}, {1, 11193}, {50, 8197}, {77, 5598},
                                      {200, 244}, {250, 5},   {254, 1},   {255, 0}};
    for (const TonePoint& p : strongPoints) {
        EXPECT_EQ(strong.greenRed[p.level], p.offset) << p.level;
        EXPECT_EQ(strong.blueYellow[p.level], p.offset) << p.level;
    }
}

TEST(ToneCurveCacheTest, TheFirstUpdateAlwaysBuildsLaterOnesOnlyOnAChange) {
    CValueList values;
    DeclareFilmGrainParameters(values);
    ToneCurveCache cache;
    std::vector<int32_t> curve(256, 99);
    EXPECT_TRUE(cache.ToneValuesChanged(values));  // all zero against -1000
    EXPECT_TRUE(cache.BuildToneCurve(values, &curve));
    EXPECT_EQ(curve, std::vector<int32_t>(256, 0));
    EXPECT_FALSE(cache.ToneValuesChanged(values));
    EXPECT_FALSE(cache.BuildToneCurve(values, &curve));
    // A value outside the nine changes nothing; one of the nine rebuilds.
    values.Find(FourCC("kdSm"))->SetValue(40);
    EXPECT_FALSE(cache.ToneValuesChanged(values));
    ApplyToneChoice(values, 1, {});
    EXPECT_TRUE(cache.BuildToneCurve(values, &curve));
    EXPECT_EQ(curve[63], -5);
    EXPECT_EQ(curve[191], 3);
    // Without a curve only the copy is taken.
    values.Find(FourCC("kdLp"))->SetValue(10);
    EXPECT_TRUE(cache.BuildToneCurve(values, nullptr));
    EXPECT_FALSE(cache.ToneValuesChanged(values));
}

TEST(FilmGrainChoices, TonerItemsMapOntoRows) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},   {11, 11}, {12, 11}, {13, 12}, {17, 16},
                                                 {18, 16}, {19, 17}, {20, 18}, {-1, -1}};
    for (const auto& [toner, row] : cases)
        EXPECT_EQ(TonerRow(toner), row) << toner;
}

TEST(FilmGrainChoices, ChoicesWriteRowsOrTheRememberedCustomValues) {
    CValueList values;
    DeclareFilmGrainParameters(values);
    CustomChoices custom;
    custom.tone = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    custom.shadows = {-12, 34};
    custom.lensHue = 77;

    ApplyToneChoice(values, 2, custom.tone);
    EXPECT_EQ(ReadToneValues(values), kTonePresets[2]);
    for (const int32_t type : {5, kCustomToneType}) {
        ApplyToneChoice(values, type, custom.tone);
        EXPECT_EQ(ReadToneValues(values), custom.tone);
    }

    // Item 12 ("Magenta", row 11 is "Red" at item 11) and the custom item 19.
    ApplyTonerChoice(values, kShadowsToner, 13, custom.shadows);
    EXPECT_EQ(values.GetValue(FourCC("kdTr")), 50);
    EXPECT_EQ(values.GetValue(FourCC("kdTb")), -50);
    ApplyTonerChoice(values, kShadowsToner, kCustomToner, custom.shadows);
    EXPECT_EQ(values.GetValue(FourCC("kdTr")), -12);
    EXPECT_EQ(values.GetValue(FourCC("kdTb")), 34);
    EXPECT_EQ(values.GetLevelValue(-1, FourCC("kdTb")), 34);
    ApplyTonerChoice(values, kHighlightsToner, 10, custom.highlights);
    EXPECT_EQ(values.GetValue(FourCC("keTr")), -10);
    EXPECT_EQ(values.GetValue(FourCC("keTb")), -100);

    const std::pair<int32_t, int32_t> lens[] = {{0, 0},  {3, 60}, {7, 300},
                                                {8, 77}, {9, 77}, {10, 77}};
    for (const auto& [item, hue] : lens) {
        ApplyLensChoice(values, item, custom.lensHue);
        EXPECT_EQ(values.GetValue(FourCC("kdFc")), hue) << item;
    }
}

}  // namespace
