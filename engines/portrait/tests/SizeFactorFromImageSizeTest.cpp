#include "engines/portrait/SizeFactorFromImageSize.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SizeFactorFromImageSize, HandComputedFactors) {
    struct Case {
        int32_t width, height, shift;
        bool clamp;
        int32_t expected;
    };
    const Case cases[] = {
        {6000, 4000, 0, true, 100},  // (6000 - 1500) x 65 / 2500 + 10 = 127, limited
        {6000, 4000, 0, false, 127},
        {1000, 800, 1, false, 23},   // long side 2000: 500 x 65 / 2500 + 10 = 23
        {4000, 3000, 0, false, 75},  // 2500 x 65 / 2500 + 10
        {3000, 4000, 0, true, 75},   // the larger of the two sides, whichever it is
        {1500, 10, 0, false, 10},
        {500, 500, 0, false, 5},  // -1000 x 65 / 2500 + 10 = -16, raised to 5
        {500, 500, 0, true, 10},
        {1600, 1600, 0, false, 12},  // 100 x 65 / 2500 + 10 = 12.6, truncated
        {0, 0, 0, true, 10},         // the whole-image entry alone: mean sizes 0
        {1800, 1200, 1, true, 64},   // shifted: 3600, 2100 x 65 / 2500 + 10 = 64.6
        {1800, 1200, -3, true, 17},  // a negative shift counts as 0: 300 x 65 / 2500 + 10 = 17.8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeFactorFromImageSize(c.width, c.height, c.shift, c.clamp), c.expected)
            << c.width << " x " << c.height << " << " << c.shift;
    }
}

TEST(SizeFactorFromImageSize, LargestSidesNeitherOverflowNorWrap) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(SizeFactorFromImageSize(kMax, kMax, 1, true), 100);
    EXPECT_EQ(SizeFactorFromImageSize(kMax, kMax, 31, false), kMax);
}

}  // namespace
