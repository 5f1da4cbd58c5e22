#include "engines/portrait/CColorToneMask.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engines/portrait/ClampedCubicSpline.h"

namespace {

// The default skin range ('vlSh' 100, 'vlSs' 50, 'vlSt' 70, 'vlSr' 50, 'vlHw' and 'vlLw'
// 100) on the mask stage's scales: hue 100 x 76.8 - 4608 = 3072, saturation 50 x 573.44 =
// 28672, luminance 70 x 573.44 = 40140, latitude 28672, both fuzziness values 128.
// Hue half-width Y = 28672 / 5 x 128 / 128 = 5734.
std::unique_ptr<CColorToneMask> DefaultRange() {
    auto mask = std::make_unique<CColorToneMask>();
    mask->SetColorRange(0, 3072, 28672, 40140, 28672, 128, 128);
    return mask;
}

TEST(CColorToneMask, DefaultRangeKnots) {
    const auto mask = DefaultRange();
    const auto& t = mask->ranges[0].data.tables;
    EXPECT_EQ(mask->count, 1);
    EXPECT_EQ(t[0][12], 65535);  // the knot at X = 3072
    for (int k = 35; k <= 245; ++k) {
        EXPECT_EQ(t[0][k], 0) << k;
    }
    EXPECT_EQ(t[0][255], 35727);  // rising toward the copy one turn above
    EXPECT_EQ(t[1][112], 65535);  // the saturation knot at X = 28672
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(t[1][k], t[4][k]) << k;
        EXPECT_EQ(t[2][k], t[5][k]) << k;
        EXPECT_GE(t[3][k], t[0][k]) << k;  // the wide bump covers the narrow one
        EXPECT_LE(t[3][k], 65535) << k;
    }
    EXPECT_EQ(mask->ranges[0].GetHue(), 3072);
    EXPECT_EQ(mask->ranges[0].GetLatitude(), 28672);
}

TEST(CColorToneMask, HueBumpsWrapAroundRed) {
    // A hue of 65000 lies one step below red: its bump shows at the bottom of the table as
    // well as at the top.
    CColorToneMask mask;
    mask.SetColorRange(0, 65000, 28672, 40140, 28672, 128, 128);
    const auto& t = mask.ranges[0].data.tables;
    EXPECT_GT(t[0][0], 30000);
    EXPECT_GT(t[0][253], 60000);
    EXPECT_EQ(t[0][128], 0);
}

TEST(CColorToneMask, FuzzinessWidensTheBumps) {
    auto above = [](const int32_t* table, int32_t level) {
        int n = 0;
        for (int k = 0; k < 256; ++k) {
            n += table[k] > level;
        }
        return n;
    };
    CColorToneMask mask;
    mask.SetColorRange(0, 32768, 25600, 25600, 5120, 0, 0);
    mask.SetColorRange(1, 32768, 25600, 25600, 5120, 128, 128);
    const auto& sharp = mask.ranges[0].data.tables;
    const auto& soft = mask.ranges[1].data.tables;
    // Hue half-width 5120 / 50 = 102 against 5120 / 5 = 1024.
    EXPECT_LT(above(sharp[0], 32767), above(soft[0], 32767));
    // Luminance half-width: latitude (5120: zero at the knot 30720, index 120) with luma
    // fuzziness 0, twice the latitude (zero at 35840, index 140) with 128.
    EXPECT_EQ(sharp[2][100], 65535);
    EXPECT_EQ(sharp[2][120], 0);
    EXPECT_GT(soft[2][120], 0);
    EXPECT_EQ(soft[2][140], 0);
    // Saturation half-width 2 x latitude in both: zero at index 140.
    EXPECT_EQ(sharp[1][140], 0);
    EXPECT_EQ(soft[1][140], 0);
    EXPECT_EQ(mask.count, 2);
}

TEST(CColorToneMask, LatitudeZeroMatchesNoPixel) {
    CColorToneMask mask;
    mask.SetColorRange(0, 3072, 28672, 40140, 0, 128, 128);
    const auto& t = mask.ranges[0].data.tables;
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(t[0][k], 0) << k;
        ASSERT_EQ(t[3][k], 0) << k;
        ASSERT_EQ(t[1][k], INT_MIN) << k;
        ASSERT_EQ(t[2][k], INT_MIN) << k;
        ASSERT_EQ(t[4][k], INT_MIN) << k;
        ASSERT_EQ(t[5][k], INT_MIN) << k;
    }
}

TEST(CColorToneMask, IndicesAndCount) {
    const auto mask = DefaultRange();
    const vl::ColorToneRecord before = mask->Record();
    mask->SetColorRange(5, 1, 2, 3, 4, 5, 6);
    mask->SetColorRange(-1, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(mask->count, 1);
    EXPECT_EQ(mask->ranges[0].data.hue, 3072);

    mask->SetColorRange(1, 20000, 28672, 40140, 28672, 64, 64);
    mask->SetColorRange(2, 40000, 28672, 40140, 28672, 64, 64);
    mask->SetColorRange(0, 3072, 28672, 40140, 28672, 128, 128);
    EXPECT_EQ(mask->count, 1);
    EXPECT_EQ(mask->ranges[2].data.hue, 40000);  // kept, no longer in use
    const vl::ColorToneRecord record = mask->Record();
    EXPECT_EQ(record.count, 1);
    EXPECT_EQ(record.ranges[0].tables[0][12], before.ranges[0].tables[0][12]);
    EXPECT_EQ(record.ranges[2].hue, 40000);
}

TEST(ClampedCubicSpline, KnotsAndEndSlopes) {
    const vl::ClampedCubicSpline spline({0, 10, 20}, {0, 100, 0}, 0.0, 0.0);
    ASSERT_TRUE(spline.IsValid());
    EXPECT_DOUBLE_EQ(spline.Evaluate(0), 0);
    EXPECT_DOUBLE_EQ(spline.Evaluate(10), 100);
    EXPECT_DOUBLE_EQ(spline.Evaluate(20), 0);
    // Flat ends: symmetric around the peak, and the slope at 0 vanishes.
    EXPECT_NEAR(spline.Evaluate(5), spline.Evaluate(15), 1e-9);
    EXPECT_NEAR(spline.Evaluate(0.001) - spline.Evaluate(0), 0, 1e-3);
    EXPECT_FALSE(vl::ClampedCubicSpline({0, 0, 1}, {0, 1, 0}, 0, 0).IsValid());
    EXPECT_FALSE(vl::ClampedCubicSpline({1}, {1}, 0, 0).IsValid());
    EXPECT_FALSE(vl::ClampedCubicSpline({2, 1}, {1, 1}, 0, 0).IsValid());
}

}  // namespace
