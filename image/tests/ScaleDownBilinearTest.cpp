#include "image/ScaleDownBilinearKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/CScaleDownBilinearProcessor.h"
#include "image/tests/TestImages.h"

namespace ui::image {
namespace {

using test::PixelTile;

using RgbTile = PixelTile<RRGGBB8Info>;
using RgbaTile = PixelTile<RRGGBBAA8Info>;

TEST(TentTapsTest, WeightsOfTheTent) {
    struct Case {
        int32_t f, a, lo, hi;
        int32_t first;
        float w0, w1, w2;
    } cases[] = {
        // a = 512: half-width 16 eighths, centre 16f: taps 2f - 1, 2f, 2f + 1 weigh 8, 16, 8
        // of 32, i.e. 2, 4, 2 of 8.
        {2, 512, 0, 9, 3, 2.0f, 4.0f, 2.0f},
        // The last column of 9: tap 9 is outside, 8 and 16 of 24 remain: 8/3 and 16/3.
        {4, 512, 0, 9, 7, 8.0f / 3.0f, 16.0f / 3.0f, 0.0f},
        // a = 256: half-width 32, centre 64 at f = 2: 24, 32, 24 of 80 -> 2.4, 3.2, 2.4.
        {2, 256, 0, 20, 7, 2.4f, 3.2f, 2.4f},
        // Target 0 without a tile before it is source 0 alone.
        {0, 512, 0, 9, -1, 0.0f, 8.0f, 0.0f},
        // With a tile before it, target 0 takes the neighbour's last column as first tap.
        {0, 512, -3, 9, -1, 2.0f, 4.0f, 2.0f},
        // a = 1024 copies: the neighbours weigh nothing.
        {5, 1024, 0, 9, 4, 0.0f, 8.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const TentTaps t = ComputeTentTaps(c.f, c.a, c.lo, c.hi);
        EXPECT_EQ(t.first, c.first) << c.f << " at " << c.a;
        EXPECT_FLOAT_EQ(t.w[0], c.w0) << c.f << " at " << c.a;
        EXPECT_FLOAT_EQ(t.w[1], c.w1) << c.f << " at " << c.a;
        EXPECT_FLOAT_EQ(t.w[2], c.w2) << c.f << " at " << c.a;
    }
    // a = 700, target 5 of 10 columns: centre 58.51, half-width 11.70, taps 7 and 8 at
    // 56 and 64 weigh 9.19 and 6.22, tap 9 nothing: about 4.77 and 3.23 of 8.
    const TentTaps t = ComputeTentTaps(5, 700, 0, 10);
    EXPECT_EQ(t.first, 7);
    EXPECT_NEAR(t.w[0], 4.77f, 0.01f);
    EXPECT_NEAR(t.w[1], 3.23f, 0.01f);
    EXPECT_EQ(t.w[2], 0.0f);
}

TEST(BilinearTest, ImpulseResponses) {
    struct Case {
        int32_t size, a, ix, iy;
        uint8_t value;
        int32_t tx, ty;
        int expected;
    } cases[] = {
        // a = 512, 240 at (4, 4): h = 240 x 4 = 960, v = 960 x 4 = 3840, 3840 / 64 = 60.
        {9, 512, 4, 4, 240, 2, 2, 60},
        // 240 at (5, 4) is the outer tap of targets 2 and 3: 480 x 4 / 64 = 30 each.
        {9, 512, 5, 4, 240, 2, 2, 30},
        {9, 512, 5, 4, 240, 3, 2, 30},
        // a = 256, 250 at (8, 8): 250 x 3.2 = 800, 800 x 3.2 = 2560 -> 40 at target (2, 2);
        // at (7, 8): 250 x 2.4 = 600, x 3.2 = 1920 -> 30.
        {17, 256, 8, 8, 250, 2, 2, 40},
        {17, 256, 7, 8, 250, 2, 2, 30},
        // The first column is unfiltered across: 240 at (0, 4) gives 240 x 8 x 4 / 64 = 120
        // at target (0, 2).
        {9, 512, 0, 4, 240, 0, 2, 120},
        // The last column of 9 weighs columns 7 and 8 by 8/3 and 16/3: 240 at (8, 4) gives
        // trunc(1280) x 4 / 64 = 80 at target (4, 2).
        {9, 512, 8, 4, 240, 4, 2, 80},
    };
    for (const Case& c : cases) {
        auto image = test::MakeTiledImage<RRGGBB8Info>(
            c.size, c.size, c.size, c.size, [&](int32_t x, int32_t y, int32_t) {
                return uint8_t(x == c.ix && y == c.iy ? c.value : 0);
            });
        const auto out = test::ScaleBilinearInline<RRGGBB8Info>(*image, c.a);
        const int32_t tw = static_cast<int32_t>(std::lround(std::sqrt(out.size() / 3)));
        int nonZero = 0;
        for (uint8_t v : out)
            nonZero += v != 0;
        EXPECT_EQ(out[(c.ty * tw + c.tx) * 3], c.expected) << c.ix << "," << c.iy << " at " << c.a;
        EXPECT_GT(nonZero, 0);
    }
    // The centred impulse touches nothing but target (2, 2).
    auto image = test::MakeTiledImage<RRGGBB8Info>(9, 9, 9, 9, [](int32_t x, int32_t y, int32_t) {
        return uint8_t(x == 4 && y == 4 ? 240 : 0);
    });
    const auto out = test::ScaleBilinearInline<RRGGBB8Info>(*image, 512);
    for (int32_t i = 0; i < 25; ++i)
        EXPECT_EQ(out[i * 3], i == 12 ? 60 : 0) << i;
}

TEST(BilinearTest, FullSizeCopies) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 5); };
    auto image = test::MakeTiledImage<RRGGBBAA8Info>(37, 29, 16, 8, noise);
    EXPECT_EQ(test::ScaleBilinearInline<RRGGBBAA8Info>(*image, 1024), test::ReadPicture(*image));
}

// The per-tile definition over the whole tiled picture: every target tile reads its source
// tile's pixels in the tile's own coordinates, across borders into the neighbours.
std::vector<uint8_t> ReferenceBilinear(const CImage& source, const CImage& target, int32_t a) {
    const auto picture = test::ReadPicture(source);
    const int32_t n = source.channels;
    const int32_t r = 1024 / a + 1;
    std::vector<uint8_t> out(static_cast<size_t>(target.width) * target.height * n, 0);
    const auto taps = [&](int32_t f, int32_t lo, int32_t hi, int32_t* s, float* w) {
        if (f == 0 && lo == 0) {
            s[0] = s[1] = s[2] = 0;
            w[0] = w[2] = 0.0f;
            w[1] = 8.0f;
            return;
        }
        const float half = 8192.0f / float(a);
        const float centre = (float(f) * 8.0f * 1024.0f) / float(a);
        int32_t s0 = 0;
        while (int64_t{a} * s0 < int64_t{1024} * f)
            ++s0;
        for (int k = 0; k < 3; ++k) {
            s[k] = s0 - 1 + k;
            w[k] = (s[k] < lo || s[k] >= hi)
                       ? 0.0f
                       : std::max(0.0f, half - std::fabs(centre - float(8 * s[k])));
        }
        const float total = (w[1] + w[2]) + w[0];
        for (int k = 0; k < 3; ++k)
            w[k] = (w[k] * 8.0f) / total;
    };
    for (int32_t i = 0; i < source.TileCount(); ++i) {
        const CImageTile* s = source.GetTile(i);
        const CImageTile* t = target.GetTile(i);
        const int32_t loX = s->column > 0 ? -r : 0;
        const int32_t hiX = s->Width() + (s->column < source.columns - 1 ? r : 0);
        const int32_t loY = s->row > 0 ? -r : 0;
        const int32_t hiY = s->Height() + (s->row < source.rows - 1 ? r : 0);
        const int32_t cols = std::min<int32_t>(t->Width(), ((a * (hiX - 1)) >> 10) + 1);
        const int32_t rows = std::min<int32_t>(t->Height(), ((a * (hiY - 1)) >> 10) + 1);
        for (int32_t fy = 0; fy < rows; ++fy)
            for (int32_t fx = 0; fx < cols; ++fx) {
                int32_t sx[3], sy[3];
                float wx[3], wy[3];
                taps(fx, loX, hiX, sx, wx);
                taps(fy, loY, hiY, sy, wy);
                for (int32_t c = 0; c < n; ++c) {
                    int32_t v = 0;
                    for (int ky = 0; ky < 3; ++ky) {
                        if (wy[ky] == 0.0f)
                            continue;
                        int32_t h = 0;
                        for (int kx = 0; kx < 3; ++kx) {
                            if (wx[kx] == 0.0f)
                                continue;
                            const size_t at = (static_cast<size_t>(s->top + sy[ky]) * source.width +
                                               s->left + sx[kx]) *
                                                  n +
                                              c;
                            h += static_cast<int32_t>(float(picture[at]) * wx[kx]);
                        }
                        v += static_cast<int32_t>(float(h) * wy[ky]);
                    }
                    out[(static_cast<size_t>(t->top + fy) * target.width + t->left + fx) * n + c] =
                        static_cast<uint8_t>(static_cast<int32_t>(float(v) * 0.015625f + 0.5f));
                }
            }
    }
    return out;
}

TEST(BilinearTest, TiledScalingMatchesThePerTileDefinition) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 11); };
    // Tiles of 64 map exactly onto target tiles at ratios that are multiples of 16.
    for (int32_t a : {512, 336, 704, 208, 1024, 48}) {
        auto rgb = test::MakeTiledImage<RRGGBB8Info>(150, 131, 64, 64, noise);
        auto target = test::MakeScaledTarget<RRGGBB8Info>(*rgb, a, 1024);
        CScaleDownBilinearProcessor<RgbTile, RgbTile> processor;
        processor.RunInline(*rgb, *target, &a, false);
        EXPECT_EQ(test::ReadPicture(*target), ReferenceBilinear(*rgb, *target, a)) << a;
    }
}

TEST(BilinearTest, HalvingTilesJoinLikeOneLargeTile) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 13); };
    auto whole = test::MakeTiledImage<RRGGBBAA8Info>(45, 37, 64, 64, noise);
    auto tiled = test::MakeTiledImage<RRGGBBAA8Info>(45, 37, 16, 12, noise);
    ASSERT_GT(tiled->TileCount(), 6);
    EXPECT_EQ(test::ScaleBilinearInline<RRGGBBAA8Info>(*tiled, 512),
              test::ScaleBilinearInline<RRGGBBAA8Info>(*whole, 512));
}

// Bands of target rows, made last band first on one job data across tiles of different
// column layouts, give the bytes of whole tiles.
template <class P>
void ExpectBandsMatchWholeTiles(int32_t a) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 17); };
    auto source = test::MakeTiledImage<P>(300, 260, 128, 112, noise);
    auto target = test::MakeScaledTarget<P>(*source, a, 1024);
    ASSERT_NE(target, nullptr);
    using Tile = PixelTile<P>;
    CScaleDownBilinearProcessor<Tile, Tile> processor;
    ASSERT_TRUE(processor.SplitsTileRows());
    void* data = processor.CreateJobData(*source, *target, &a);
    for (int32_t i = 0; i < source->TileCount(); ++i) {
        CImageTile* t = target->GetTile(i);
        for (int32_t end = t->Height(); end > 0; end -= 7)
            processor.ProcessTileRows(*source->GetTile(i), *t, data, std::max(0, end - 7), end,
                                      nullptr);
    }
    processor.FreeJobData(data);
    EXPECT_EQ(test::ReadPicture(*target), test::ScaleBilinearInline<P>(*source, a)) << a;
}

TEST(BilinearTest, RowBandsInAnyOrderGiveTheWholeTiles) {
    for (int32_t a : {437, 512, 704, 1024}) {
        ExpectBandsMatchWholeTiles<RRGGBB8Info>(a);
        ExpectBandsMatchWholeTiles<RRGGBBAA8Info>(a);
    }
}

// A threaded run large enough to share its bands among several threads gives the bytes of
// the one-thread run, and the target tiles take the source tiles' ready flags.
TEST(BilinearTest, ThreadedRunInBandsMatchesTheInlineRun) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 19); };
    for (int32_t a : {700, 512}) {
        auto source = test::MakeTiledImage<RRGGBB8Info>(1400, 1000, 256, 256, noise);
        source->GetTile(3)->ready = false;
        auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, a, 1024);
        ASSERT_NE(target, nullptr);
        CScaleDownBilinearProcessor<RgbTile, RgbTile> processor;
        processor.Process(*source, *target, &a, false);
        EXPECT_EQ(test::ReadPicture(*target), test::ScaleBilinearInline<RRGGBB8Info>(*source, a))
            << a;
        EXPECT_FALSE(target->GetTile(3)->ready);
        EXPECT_TRUE(target->GetTile(4)->ready);
    }
}

#if defined(__SSE2__)
int wholeRuns = 0;

template <int N>
void ExpectVectorLoopMatchesPlainLoop(int32_t a) {
    // One row of noise through the taps of a = a / 1024, as the kernel lays them out.
    const int32_t width = 96;
    std::vector<uint8_t> line((width + 2) * N);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = test::NoiseByte(static_cast<int32_t>(i), a, N, 29);
    std::vector<int32_t> firstTap;
    std::vector<float> weights;
    for (int32_t fx = 0; ((int64_t{a} * (width - 1)) >> 10) >= fx; ++fx) {
        const TentTaps t = ComputeTentTaps(fx, a, 0, width);
        firstTap.push_back(t.first + 1);
        weights.insert(weights.end(), t.w, t.w + 3);
    }
    const auto count = static_cast<int32_t>(firstTap.size());
    std::vector<int16_t> plain(count * N);
    std::vector<int16_t> vector(count * N + kSpareSums);
    std::vector<float> floats(line.begin(), line.end());
    floats.push_back(0.0f);  // the spare float the vector loop reads
    FilterRowAcrossPlain<N>(line.data(), firstTap.data(), weights.data(), count, plain.data());
    FilterRowAcrossSse2<N>(floats.data(), firstTap.data(), weights.data(), count, vector.data());
    vector.resize(plain.size());
    EXPECT_EQ(vector, plain) << N << " channels at " << a;
    // Whole-number weights also go through the integer loop.
    if (std::all_of(weights.begin(), weights.end(), [](float w) { return w == std::floor(w); })) {
        std::vector<int16_t> whole(12 * (count + 1));
        SpreadPairWeights(weights.data(), count, whole.data());
        line.resize(line.size() + kSpareBytes);
        std::vector<int16_t> integer(count * N + kSpareSums);
        FilterRowAcrossWholeSse2<N>(line.data(), firstTap.data(), whole.data(), count,
                                    integer.data());
        integer.resize(plain.size());
        EXPECT_EQ(integer, plain) << N << " channels at " << a;
        ++wholeRuns;
    }
}

TEST(BilinearTest, WholeWeightsDownMatchThePlainLoop) {
    // Sums up to 255 x 8 in rows of 37 (vector body and tail), through whole weights.
    std::vector<int16_t> rows[3];
    for (int k = 0; k < 3; ++k)
        for (int32_t i = 0; i < 37; ++i)
            rows[k].push_back(static_cast<int16_t>(test::NoiseByte(i, k, 0, 31) * 8 % 2041));
    rows[1][5] = 2040;  // the largest sum, under the largest weight
    const float cases[][3] = {{2, 4, 2}, {0, 8, 0}, {8, 0, 0}, {3, 5, 0}};
    for (const auto& w : cases) {
        std::vector<uint8_t> plain(37), whole(37);
        FilterRowsDownPlain(rows[0].data(), rows[1].data(), rows[2].data(), w, 37, plain.data());
        const int16_t integer[3] = {int16_t(w[0]), int16_t(w[1]), int16_t(w[2])};
        FilterRowsDownWholeSse2(rows[0].data(), rows[1].data(), rows[2].data(), integer, 37,
                                whole.data());
        EXPECT_EQ(whole, plain) << w[0] << ", " << w[1] << ", " << w[2];
    }
}

TEST(BilinearTest, VectorLoopMatchesThePlainLoop) {
    for (int32_t a : {1, 100, 341, 437, 512, 700, 1024}) {
        ExpectVectorLoopMatchesPlainLoop<3>(a);
        ExpectVectorLoopMatchesPlainLoop<4>(a);
    }
    // Whole numbers at a = 512 and 1024, and at a = 1, whose one target is column 0 alone.
    EXPECT_EQ(wholeRuns, 3 * 2);
}
#endif

TEST(BilinearTest, StopFlagOrMissingRatioLeavesTheTargetUntouched) {
    auto source = test::MakeTiledImage<RRGGBB8Info>(
        16, 16, 16, 16, [](int32_t, int32_t, int32_t) { return uint8_t{200}; });
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 512, 1024);
    CScaleDownBilinearProcessor<RgbTile, RgbTile> processor;
    const int32_t ratio = 512;
    void* data = processor.CreateJobData(*source, *target, &ratio);
    StopFlag stop{1};
    processor.ProcessTile(*source->GetTile(0), *target->GetTile(0), data, &stop);
    processor.FreeJobData(data);
    for (int32_t bad : {0, 1025, -4})
        EXPECT_EQ(processor.CreateJobData(*source, *target, &bad), nullptr);
    EXPECT_EQ(processor.CreateJobData(*source, *target, nullptr), nullptr);
    processor.ProcessTile(*source->GetTile(0), *target->GetTile(0), nullptr, nullptr);
    const auto picture = test::ReadPicture(*target);
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace ui::image
