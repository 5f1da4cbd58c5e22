/*
 * Checks the brightness stretch in three stages: a 256-bin histogram gives an offset and a gain,
 * these two give a face tone, and an image with a mask gives two such pairs in one array. The
 * expected numbers are worked out by hand, and unusable input is expected to give the neutral
 * pair, offset 0 and gain 1.
 */
#include <gtest/gtest.h>

#include "engines/detection/BrightnessStretch.h"

namespace {

using qv::cvmodel::FaceToneFromStretch;
using qv::cvmodel::StretchFromHistogram;

TEST(StretchFromHistogram, HandComputedStretches) {
    struct Case {
        std::vector<std::pair<int, uint64_t>> counts;  // (brightness, pixels)
        float offset;
        float gain;
        const char* how;
    };
    const Case cases[] = {
        // All at b = 90: j = 90, k = 89: gain 2, offset -180.
        {{{90, 1000}}, -180.0f, 2.0f, "one brightness"},
        {{}, 0.0f, 2.0f, "empty: T 0, j 0, k -1"},
        // 1000 pixels, cut 25: j = 10 (c[9] = 0 < 25 <= c[10] = 500), k = 200 (c[200] = 974
        // < 975 = T - cut <= c[201]): gain 255 / 190, offset -10 x gain.
        {{{10, 500}, {200, 474}, {201, 26}},
         -10.0f * (255.0f / 190.0f),
         255.0f / 190.0f,
         "spread from 10 to 200"},
    };
    for (const Case& c : cases) {
        // Unlisted levels stay 0, so the case without counts passes 256 zeros rather than an empty
        // vector.
        std::vector<uint64_t> histogram(256, 0);
        for (const auto& [level, count] : c.counts) {
            histogram[level] = count;
        }
        const qv::cvmodel::Stretch stretch = StretchFromHistogram(histogram);
        EXPECT_FLOAT_EQ(stretch.gain, c.gain) << c.how;
        EXPECT_FLOAT_EQ(stretch.offset, c.offset) << c.how;
    }
    // A histogram of 100 bins gives the neutral pair, unlike 256 empty bins, which give gain 2.
    const qv::cvmodel::Stretch other = StretchFromHistogram(std::vector<uint64_t>(100, 1));
    EXPECT_EQ(other.offset, 0.0f);
    EXPECT_EQ(other.gain, 1.0f);
}

TEST(FaceToneFromStretch, ToneFollowsTheDarkPoint) {
    struct Case {
        float dark;
        float gain;
        float tone;
        const char* how;
    };
    // In the first case the limit is 1.5 x gain = 2.013; with gain 2 that product would be 3, and
    // 2.5 applies instead.
    const Case cases[] = {
        // Dark point 10, gain 255 / 190: t = 2.5 x 246 / 256 = 2.40234375, limit 2.013...
        {10, 255.0f / 190.0f, 1.5f * (255.0f / 190.0f), "t above the limit"},
        // Gain 2: limit 2.5, t = 2.40234375 stays.
        {10, 2.0f, 2.40234375f, "t below the limit"},
        // Dark point 120: t = 2.5 x 136 / 256 = 1.328125, raised to 1.5.
        {120, 2.0f, 1.5f, "very bright face"},
        {0, 0.0f, 2.5f, "no gain"},
        {0, -1.0f, 2.5f, "negative gain"},
    };
    for (const Case& c : cases) {
        // The function takes an offset, not a dark point, so the point is converted first: dark 10
        // with gain 2 is passed as offset -20.
        EXPECT_FLOAT_EQ(FaceToneFromStretch(-c.dark * c.gain, c.gain), c.tone) << c.how;
    }
}

TEST(MeasureBrightnessStretch, SplitsInsideAndOutsideTheMask) {
    // Left half brightness 40 (inside the mask), right half (30 + 60 + 90) / 3 = 60.
    cv::Mat image(4, 8, CV_8UC3, cv::Scalar(40, 40, 40));
    image(cv::Rect(4, 0, 4, 4)).setTo(cv::Scalar(30, 60, 90));
    cv::Mat mask(4, 8, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(0, 0, 4, 4)).setTo(255);

    // With 1 as the last argument the first pair belongs to the inside of the mask and the second
    // to the outside. A single brightness b gives gain 2 and offset -2b, so 40 becomes -80 and 60
    // becomes -120.
    const auto both = qv::cvmodel::MeasureBrightnessStretch(image, mask, 1);
    EXPECT_FLOAT_EQ(both[0], -80.0f);
    EXPECT_FLOAT_EQ(both[1], 2.0f);
    EXPECT_FLOAT_EQ(both[2], -120.0f);
    EXPECT_FLOAT_EQ(both[3], 2.0f);

    // With 0 the inside pair moves to the last two places and the first pair is neutral.
    const auto inside = qv::cvmodel::MeasureBrightnessStretch(image, mask, 0);
    EXPECT_EQ(inside[0], 0.0f);
    EXPECT_EQ(inside[1], 1.0f);
    EXPECT_FLOAT_EQ(inside[2], -80.0f);
    EXPECT_FLOAT_EQ(inside[3], 2.0f);

    // One column narrower than the image, which is enough for the mask to be refused.
    const cv::Mat smaller(4, 7, CV_8UC1, cv::Scalar(255));
    const auto mismatch = qv::cvmodel::MeasureBrightnessStretch(image, smaller, 1);
    EXPECT_EQ(mismatch, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(qv::cvmodel::MeasureBrightnessStretch(cv::Mat(), mask, 1),
              (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
}

}  // namespace
