#include "engines/noise/NoiseEstimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engines/noise/TiledImage.h"

namespace dm = qv::filter::dm;

namespace {

struct Slots {
    explicit Slots(int tiles) : tileCount(tiles), data(size_t(tiles) * dm::kSlotsPerTile, 0) {}
    void Set(int tile, int level, int bin, int channel, int32_t sum, int32_t weight,
             int32_t count) {
        int32_t* s = data.data() + size_t(tile) * dm::kSlotsPerTile + level * dm::kSlotsPerLevel;
        s[dm::SlotIndex(0, bin, channel)] = sum;
        s[dm::SlotIndex(1, bin, channel)] = weight;
        s[dm::SlotIndex(2, bin, channel)] = count;
    }
    int tileCount;
    std::vector<int32_t> data;
};

std::vector<int32_t> Curve(const dm::NoiseProfile& r, int level, int channel) {
    std::vector<int32_t> v;
    for (int b = 0; b < 11; ++b) {
        v.push_back(r.Noise(level, b, channel));
    }
    return v;
}

std::vector<int32_t> Counts(const dm::NoiseProfile& r, int level, int channel) {
    std::vector<int32_t> v;
    for (int b = 0; b < 11; ++b) {
        v.push_back(r.Count(level, b, channel));
    }
    return v;
}

TEST(MergeNoiseProfile, SumsAddOverTilesBeforeTheDivision) {
    // Weights 3 and 1, medians 400 and 800: ((400 x 3 + 800 x 1) / 4) >> 4 = 31.
    Slots slots(2);
    slots.Set(0, 1, 3, 1, 400 * 3, 3, 3);
    slots.Set(1, 1, 3, 1, 800 * 1, 1, 1);
    dm::NoiseProfile record;
    dm::MergeNoiseProfile(slots.data.data(), 2, record, 0);
    EXPECT_EQ(record.Noise(1, 3, 1), 31);
    EXPECT_EQ(record.Count(1, 3, 1), 4);
    EXPECT_EQ(record.LevelCount(), 6);
    EXPECT_EQ(record.MergeMode(), 0);
    // Without weights the sum alone is shifted: 480 >> 4 = 30.
    Slots unweighted(1);
    unweighted.Set(0, 2, 4, 2, 480, 0, 2);
    dm::MergeNoiseProfile(unweighted.data.data(), 1, record, 0);
    EXPECT_EQ(record.Noise(2, 4, 2), 30);
}

TEST(MergeNoiseProfile, GapsFillFromTheNearestMeasuredBins) {
    // Level 1, Cr: bins 2 (10) and 6 (50) measured. Inside the gap the values are linear;
    // above bin 6 U = 0 becomes D / (G + 1): bin 7: U = 50 / 5 = 10, (1 x 10 + 4 x 50) / 5
    // = 42; bin 10: U = 25, (4 x 25 + 50) / 5 = 30. Below bin 2 D = U / (J + 1): bin 0:
    // D = 10 / 2 = 5, (10 + 2 x 5) / 3 = 6; bin 1: D = 10 / 3 = 3, (2 x 10 + 3) / 3 = 7.
    Slots slots(1);
    slots.Set(0, 1, 2, 1, 160, 1, 5);
    slots.Set(0, 1, 6, 1, 800, 1, 5);
    dm::NoiseProfile record;
    dm::MergeNoiseProfile(slots.data.data(), 1, record, 0);
    EXPECT_EQ(Curve(record, 1, 1),
              (std::vector<int32_t>{6, 7, 10, 20, 30, 40, 50, 42, 34, 29, 30}));
    EXPECT_EQ(Counts(record, 1, 1), (std::vector<int32_t>{1, 1, 5, 1, 1, 1, 5, 1, 1, 1, 1}));
    // A channel nobody measured: noise 1 and count 1 everywhere.
    EXPECT_EQ(Curve(record, 1, 0), std::vector<int32_t>(11, 1));
    EXPECT_EQ(Counts(record, 1, 2), std::vector<int32_t>(11, 1));
}

TEST(MergeNoiseProfile, LevelZeroLumaFit) {
    struct Case {
        std::vector<int32_t> measured;
        int32_t count;
        std::vector<int32_t> fitted;
    } const cases[] = {
        // A straight line stays as it is.
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110},
         4,
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
        // Curvature mean a = 20 / 10 = 2 (dd[0] = dd[1] = 20): the line of the mean step
        // (53 / 10 = 5.3), tilted through bin 9 (R = 63 - 63 = 0 after truncation steps:
        // 10, 15, 21, ..., 63, 68), blended back: bin 1 with P-mean 577 / 11 and weight
        // 52.45 / 37.45 x 4 = 5.60 gives (30 x 5.60 + 15 x 4) / 9.60 = 23; values above
        // the measured one are capped by it.
        {{10, 30, 45, 55, 60, 62, 63, 63, 63, 63, 63},
         4,
         {10, 23, 36, 45, 52, 57, 60, 62, 62, 63, 63}},
        // a = -51 / 10 = -5: steps -50, -55, ..., -90, -1 give 300, 250, 195, ..., -330, -331;
        // the tilt R = -330 - 19 = -349 adds 349 k / 9; with no counts the blend keeps the fit.
        // Bin 10's fit is 29, the mean of the measured values (319 / 11): the weight of its
        // measured value has no bound there, so the bin keeps its measured 32 rather than
        // dividing by zero.
        {{25, 44, 14, 28, 47, 2, 34, 15, 49, 29, 32},
         3,
         {25, 41, 14, 27, 45, 2, 33, 15, 48, 29, 32}},
        {{300, 250, 190, 120, 40, 30, 25, 22, 20, 19, 18},
         0,
         {300, 288, 272, 251, 225, 193, 157, 116, 70, 19, 56}},
    };
    for (const Case& c : cases) {
        Slots slots(1);
        for (int b = 0; b < 11; ++b) {
            slots.Set(0, 0, b, 0, c.measured[size_t(b)] * 16, 1, c.count);
        }
        dm::NoiseProfile record;
        dm::MergeNoiseProfile(slots.data.data(), 1, record, 0);
        EXPECT_EQ(Curve(record, 0, 0), c.fitted);
        EXPECT_EQ(Counts(record, 0, 0), std::vector<int32_t>(11, std::max(c.count, 1)));
    }
}

TEST(SmoothNoiseCurves, HandValues) {
    dm::NoiseProfile record;
    dm::InitNoiseProfileLevels(record);
    // A spike of 16 at bin 5 of level 2, Y: bin 5 has u = v = m = 16, q = 16 x 256 / 48 =
    // 85 -> 5 (low bits 5); bins 4 and 6 get q = 0. A second pass spreads it: bin 4 has u = 5,
    // v = 0, q = 16 x (5 x 0 + 0 + 5 x 0) / 10 = 0; bin 5: q = 16 x 25 / 15 = 26 -> 1
    // (low bits 10 > 8) + 1 = 2.
    record.SetNoise(2, 5, 0, 16);
    dm::SmoothNoiseCurves(record, 1);
    EXPECT_EQ(Curve(record, 2, 0), (std::vector<int32_t>{0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
    dm::SmoothNoiseCurves(record, 1);
    EXPECT_EQ(Curve(record, 2, 0), (std::vector<int32_t>{0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
    // Ends: (s0 + s1) x 8 >> 4; ones stay ones; nothing exceeds 21906.
    for (int b = 0; b < 11; ++b) {
        record.SetNoise(0, b, 1, b == 0 ? 7 : 4);
        record.SetNoise(1, b, 2, 1);
        record.SetNoise(3, b, 0, 30000);
    }
    dm::SmoothNoiseCurves(record, 2);
    // Pass 1: bin 0 (7 + 4) x 8 >> 4 = 5, bin 1 q = 16 x (11 x 4 + 11 x 4 + 8 x 7) / 30 = 76
    // -> 4 + 1 = 5; pass 2: bin 0 (5 + 5) x 8 >> 4 = 5.
    EXPECT_EQ(record.Noise(0, 0, 1), 5);
    EXPECT_EQ(Curve(record, 1, 2), std::vector<int32_t>(11, 1));
    EXPECT_EQ(Curve(record, 3, 0), std::vector<int32_t>(11, 21906));
}

TEST(AdjustNoiseByCounts, BetterSupportedBinsRise) {
    dm::NoiseProfile record;
    dm::InitNoiseProfileLevels(record);
    for (int level = 0; level < 6; ++level) {
        for (int b = 0; b < 11; ++b) {
            for (int c = 0; c < 3; ++c) {
                record.SetNoise(level, b, c, 100);
                record.SetCount(level, b, c, 8);
            }
        }
    }
    record.SetCount(0, 2, 0, 24);  // A = (7 x 8 + 24) / 8 = 10
    record.SetNoise(2, 0, 1, 1);   // halved to 0 at bin 0: kept at 1
    // B = (8 bins x 16) / 8 = 16, C1 = 16 everywhere: the chroma factor is 1.
    dm::AdjustNoiseByCounts(record);
    // Bin 2 of level 0: ((24 x 100 / 10 - 100) x 18) / 22 = 114, h = 57 -> 157.
    EXPECT_EQ(record.Noise(0, 2, 0), 157);
    // Level 3: (140 x 18) / 55 = 45, h = 22 -> 122. Bin 0 of level 0: (8 x 100 / 10 - 100)
    // is negative: Y stays 100.
    EXPECT_EQ(record.Noise(3, 2, 0), 122);
    EXPECT_EQ(record.Noise(0, 0, 0), 100);
    EXPECT_EQ(record.Noise(0, 0, 1), 100);
    // Levels 1 to 5: chroma of bin 0 halved, of bin 1 times 3 / 4.
    EXPECT_EQ(record.Noise(1, 0, 1), 50);
    EXPECT_EQ(record.Noise(1, 1, 2), 75);
    EXPECT_EQ(record.Noise(2, 0, 1), 1);
    // No support in the averages: nothing changes.
    dm::NoiseProfile none;
    dm::InitNoiseProfileLevels(none);
    none.SetNoise(1, 0, 1, 40);
    dm::AdjustNoiseByCounts(none);
    EXPECT_EQ(none.Noise(1, 0, 1), 40);
}

// A synthetic photo: smooth gradients, flat patches of several greys and colours, plus
// Gaussian noise of sigma (8-bit units) from a fixed generator.
std::unique_ptr<dm::TiledWorkingImage> NoisyPicture(int32_t w, int32_t h, double sigma,
                                                    uint32_t seed) {
    auto image = std::make_unique<dm::TiledWorkingImage>();
    image->width = w;
    image->height = h;
    image->layout = dm::TileLayout::kInterleaved8;
    image->bitsPerPixel = 24;
    if (!dm::CreateTiles(image.get(), 1024, 1024)) {
        return nullptr;
    }
    uint64_t state = seed;
    const auto uniform = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double((state >> 11) & ((1ull << 53) - 1)) + 0.5) / double(1ull << 53);
    };
    const auto gauss = [&]() {
        return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
    };
    for (auto& tile : image->tiles) {
        for (int32_t y = tile->top; y < tile->bottom; ++y) {
            uint8_t* row = tile->Row(0, y - tile->top);
            for (int32_t x = tile->left; x < tile->right; ++x) {
                const int patch = (x / 128 + 3 * (y / 128)) % 8;
                const double base[3] = {30.0 + 28 * patch, 40.0 + 20 * patch + x * 0.01,
                                        200.0 - 22 * patch};
                for (int k = 0; k < 3; ++k) {
                    const double v = std::round(base[k] + sigma * gauss());
                    row[3 * (x - tile->left) + k] = uint8_t(std::clamp(v, 0.0, 255.0));
                }
            }
        }
    }
    return image;
}

double MeanLumaNoise(const dm::NoiseProfile& r) {
    double sum = 0;
    for (int b = 2; b <= 8; ++b) {
        sum += r.Noise(0, b, 0);
    }
    return sum / 7;
}

TEST(EstimateNoiseProfile, SameImageSameBytesAndNoiseGrowsWithSigma) {
    dm::NoiseProfile empty;
    EXPECT_FALSE(dm::EstimateNoiseProfile(dm::TiledWorkingImage{}, empty));
    EXPECT_EQ(std::memcmp(empty.Bytes(), dm::NoiseProfile().Bytes(), 2732), 0);

    double previous = 0;
    for (double sigma : {3.0, 6.0, 12.0}) {
        SCOPED_TRACE(sigma);
        auto image = NoisyPicture(1600, 600, sigma, 99);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->tiles.size(), 2u);  // columns 0..1024 and 1024..1600
        dm::NoiseProfile a, b;
        ASSERT_TRUE(dm::EstimateNoiseProfile(*image, a));
        ASSERT_TRUE(dm::EstimateNoiseProfile(*image, b));
        EXPECT_EQ(std::memcmp(a.Bytes(), b.Bytes(), 2732), 0);
        EXPECT_EQ(a.Size(), 2732);
        EXPECT_EQ(a.LevelCount(), 6);
        for (int level = 0; level < 6; ++level) {
            for (int bin = 0; bin < 11; ++bin) {
                for (int c = 0; c < 3; ++c) {
                    ASSERT_GE(a.Noise(level, bin, c), 1);
                    ASSERT_LE(a.Noise(level, bin, c), 2 * 21906);
                    ASSERT_GE(a.Count(level, bin, c), 1);
                }
            }
        }
        // The level-0 luma estimate (plane units / 16, mean of bins 2 to 8) measured 20.9,
        // 43.3 and 86.1 for sigma 3, 6 and 12: about 7 x sigma. Pinned: it grows with sigma
        // and stays within 6 to 8.5 x sigma.
        const double noise = MeanLumaNoise(a);
        EXPECT_GT(noise, previous);
        EXPECT_GT(noise, 6.0 * sigma);
        EXPECT_LT(noise, 8.5 * sigma);
        previous = noise;
    }
}

// The estimation's threads keep their working sets from tile to tile: a small tile analysed
// in sets that held a larger one fills the same slots as in new sets.
TEST(AnalyzeTileNoise, ReusedWorkingSetsGiveTheSameSlots) {
    auto image = NoisyPicture(1600, 700, 8.0, 5);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->tiles.size(), 2u);
    dm::NoiseProfile record;
    dm::InitNoiseProfileLevels(record);
    const auto recordOf = [&](size_t t) {
        const dm::WorkingImageTile& tile = *image->tiles[t];
        return dm::NoiseTileRecord{tile.Width(), tile.Height(), &tile, true, 24};
    };
    const auto analyse = [&](size_t t, dm::NoisePlaneSet& planes, dm::NoiseBlockSet& blocks) {
        std::vector<int32_t> slots(dm::kSlotsPerTile, 0);
        dm::AnalyzeTileNoise(slots.data(), recordOf(t), record, planes, blocks);
        return slots;
    };
    dm::NoisePlaneSet planes, fresh;
    dm::NoiseBlockSet blocks, freshBlocks;
    ASSERT_TRUE(dm::AllocatePlaneSet(planes, 1024, 1024));
    ASSERT_TRUE(dm::AllocateBlockSet(blocks, 1024, 1024));
    ASSERT_TRUE(dm::AllocatePlaneSet(fresh, 1024, 1024));
    ASSERT_TRUE(dm::AllocateBlockSet(freshBlocks, 1024, 1024));
    analyse(0, planes, blocks);  // 1024 x 700
    // 576 x 700, in used sets and in new ones.
    const std::vector<int32_t> used = analyse(1, planes, blocks);
    const std::vector<int32_t> unused = analyse(1, fresh, freshBlocks);
    for (size_t i = 0; i < used.size(); ++i) {
        ASSERT_EQ(used[i], unused[i]) << "slot " << i;
    }
    dm::FreePlaneSet(planes);
    dm::FreePlaneSet(fresh);
    dm::FreeBlockSet(blocks);
    dm::FreeBlockSet(freshBlocks);
}

}  // namespace
