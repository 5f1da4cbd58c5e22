#include "engines/noise/SourceLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engines/noise/LevelsGain.h"
#include "engines/noise/TiledImage.h"

namespace dm = qv::filter::dm;

namespace {

std::vector<uint64_t> Histogram(std::initializer_list<std::pair<int, uint64_t>> bins) {
    std::vector<uint64_t> h(256, 0);
    for (const auto& [bin, count] : bins) {
        h[size_t(bin)] = count;
    }
    return h;
}

TEST(LevelsStretch, HandValues) {
    // One pixel per bin: N = 256, c = 256 / 100 x 5 x 0.5 = 6.4, low = 6 (C[6] = 7),
    // high = 248 (C[248] = 249 < 249.6, C[249] = 250 is not).
    const dm::LevelsResult uniform = dm::LevelsStretch(std::vector<uint64_t>(256, 1));
    EXPECT_FLOAT_EQ(uniform.gain, 255.0f / 242.0f);
    EXPECT_NEAR(uniform.offset, -6.3223, 1e-4);

    // A constant image of 100: low = 100 and, stepping down while C >= N - c, high = 99.
    const dm::LevelsResult constant = dm::LevelsStretch(Histogram({{100, 1000}}));
    EXPECT_FLOAT_EQ(constant.gain, -255.0f);
    EXPECT_FLOAT_EQ(constant.offset, 25500.0f);

    // 100 pixels at 10, 100 at 200: c = 5, low = 10, high = 199 (C[199] = 100 < 195).
    const dm::LevelsResult two = dm::LevelsStretch(Histogram({{10, 100}, {200, 100}}));
    EXPECT_FLOAT_EQ(two.gain, 255.0f / 189.0f);
    EXPECT_NEAR(two.offset, -13.4921, 1e-4);

    // 50 pixels at 20, 50 at 21: c = 2.5, low = 20 and high = 20 (C[20] = 50 < 97.5), a
    // zero width: no stretch rather than an unbounded gain.
    const dm::LevelsResult narrow = dm::LevelsStretch(Histogram({{20, 50}, {21, 50}}));
    EXPECT_EQ(narrow.gain, 1.0f);
    EXPECT_EQ(narrow.offset, 0.0f);
}

TEST(LevelsStretch, DegenerateHistogramsGiveNoStretch) {
    // Black image: low = high = 0; empty histogram; wrong bin count.
    for (const auto& h : {Histogram({{0, 5000}}), Histogram({}), std::vector<uint64_t>(10, 1)}) {
        const dm::LevelsResult r = dm::LevelsStretch(h);
        EXPECT_EQ(r.gain, 1.0f);
        EXPECT_EQ(r.offset, 0.0f);
    }
}

TEST(BuildHistogram, MeansOfEachLayout) {
    dm::TiledWorkingImage image;
    image.width = 2;
    image.height = 1;
    struct Case {
        dm::TileLayout layout;
        std::vector<uint8_t> bytes;  // one tile of 2 x 1 pixels
        int bin0, bin1;
    } const cases[] = {
        // (10 + 20 + 31) / 3 = 20; (255 + 255 + 254) / 3 = 254; the filler bytes are 77.
        {dm::TileLayout::kInterleaved8, {10, 20, 31, 255, 255, 254, 77, 77}, 20, 254},
        {dm::TileLayout::kPlanar8, {10, 255, 20, 255, 31, 254}, 20, 254},
        // 16-bit: (3 x 65535) / 768 = 255; (256 + 512 + 767) / 768 = 1.
        {dm::TileLayout::kInterleaved16,
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x01, 0x00, 0x02, 0xff, 0x02},
         255,
         1},
        {dm::TileLayout::kPlanar16,
         {0xff, 0xff, 0x00, 0x01, 0xff, 0xff, 0x00, 0x02, 0xff, 0xff, 0xff, 0x02},
         255,
         1},
    };
    for (const Case& c : cases) {
        image.layout = c.layout;
        ASSERT_TRUE(dm::CreateTiles(&image, 1024, 1024));
        ASSERT_EQ(image.tiles[0]->pixels.size(), c.bytes.size());
        image.tiles[0]->pixels = c.bytes;
        std::vector<uint64_t> h(3, 9);
        dm::BuildHistogram(image, h);
        ASSERT_EQ(h.size(), 256u);
        std::vector<uint64_t> want(256, 0);
        ++want[size_t(c.bin0)];
        ++want[size_t(c.bin1)];
        EXPECT_EQ(h, want) << int(c.layout);
    }
}

TEST(SourceLevels, NoTilesMeansNoStretch) {
    const dm::LevelsResult r = dm::SourceLevels(dm::TiledWorkingImage{});
    EXPECT_EQ(r.gain, 1.0f);
    EXPECT_EQ(r.offset, 0.0f);
}

TEST(ToneCurve, ZeroToneIsTheIdentityOfTheIndex) {
    std::vector<int32_t> t(dm::kToneCurveEntries, -1);
    dm::FillToneCurve(t.data(), 0, 3.0f);
    for (int32_t k = 0; k < dm::kToneCurveEntries; ++k) {
        ASSERT_EQ(t[size_t(k)], k);
    }
}

TEST(ToneCurve, SoftCompressionAroundZero) {
    std::vector<int32_t> t(dm::kToneCurveEntries);
    const size_t zero = 49151;
    // Tone 128, gain 2: X = 2, so T(i) = trunc(43983 tanh(2 i / 43983)).
    dm::FillToneCurve(t.data(), 128, 2.0f);
    EXPECT_EQ(t[zero], 0);
    EXPECT_EQ(t[zero + 100], 199);      // 43983 tanh(0.0045472) = 199.9986
    EXPECT_EQ(t[zero + 43983], 42400);  // 43983 tanh(2) = 42400.9
    EXPECT_EQ(t[zero - 43983], -42400);
    EXPECT_EQ(t.back(), 43756);  // input 65534: 43983 tanh(2.98) = 43756.5
    for (int32_t i = 1; i <= 49151; i += 97) {
        EXPECT_NEAR(t[zero + size_t(i)], -t[zero - size_t(i)], 1) << i;
    }
    // A gain below 1.5, a negative one (constant image) or one that is no number counts as
    // 1.5: the slope at 0 is 1.5 with tone 128.
    for (float gain : {1.0f, -255.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        std::vector<int32_t> u(dm::kToneCurveEntries);
        dm::FillToneCurve(u.data(), 128, gain);
        EXPECT_EQ(u[zero + 1000], 1499) << gain;  // 43983 tanh(1500 / 43983) = 1499.4
    }
}

TEST(ExposureGain, SharedRuleForTheLevelsGain) {
    EXPECT_FLOAT_EQ(dm::ExposureGain(2.0f, 128), 2.0f);
    EXPECT_FLOAT_EQ(dm::ExposureGain(2.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(dm::ExposureGain(3.0f, 64), 2.0f);  // (3 x 64 + 64) / 128
    EXPECT_FLOAT_EQ(dm::ExposureGain(std::numeric_limits<float>::quiet_NaN(), 128), 1.5f);
    EXPECT_FLOAT_EQ(dm::ExposureGain(0.5f, 128), 1.5f);
}

}  // namespace
