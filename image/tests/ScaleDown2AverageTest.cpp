/*
 * Tests the halving of tiled pictures by a 3 x 3 box average and the plain copying of tiles. The
 * halving tests build a tiled picture, run it through HalveInline and compare the bytes with
 * values worked out by hand or with ReferenceHalving. That reference works on the whole picture
 * and knows nothing of tiles, so an error at a tile border shows up as a difference. The stop-flag
 * checks also call the kernels directly, with the flag already set. One test flips the switches
 * that choose the AVX2 and AVX-512 loops and leaves both on when it ends.
 */
#include "image/ScaleDown2AverageKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/RowPath.h"
#include "image/CImageCopyProcessor.h"
#include "image/CScaleDown2AverageProcessor.h"
#include "image/TileCopyKernels.h"
#include "image/tests/TestImages.h"

namespace ui::image {
namespace {

using test::PixelTile;

using RgbTile = PixelTile<RRGGBB8Info>;
using RgbaTile = PixelTile<RRGGBBAA8Info>;

// The halving average over a whole picture, written from its definition.
std::vector<uint8_t> ReferenceHalving(const std::vector<uint8_t>& picture, int32_t width,
                                      int32_t height, int32_t n) {
    // Odd sizes round up, so the last column or row still gets a target pixel: 9 x 7 becomes 5 x
    // 4.
    const int32_t tw = (width + 1) / 2;
    const int32_t th = (height + 1) / 2;
    std::vector<uint8_t> out(static_cast<size_t>(tw) * th * n);
    for (int32_t y = 0; y < th; ++y)
        for (int32_t x = 0; x < tw; ++x)
            for (int32_t c = 0; c < n; ++c) {
                int32_t sum = 0;
                int32_t count = 0;
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    // Only target row 0 reaches above the picture; its box takes row 0 twice, so
                    // the top edge still has nine samples.
                    const int32_t sy = std::max(0, 2 * y + dy);
                    if (sy >= height)
                        continue;  // the bottom edge drops the missing row
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        // Columns repeat at both edges, unlike rows, which drop out at the bottom.
                        // A box therefore holds nine samples, or six where the bottom row is
                        // missing, and never another number.
                        const int32_t sx = std::clamp(2 * x + dx, 0, width - 1);
                        sum += picture[(static_cast<size_t>(sy) * width + sx) * n + c];
                        ++count;
                    }
                }
                const float mean = static_cast<float>(sum) / static_cast<float>(count);
                // Adding a half before the cut to an integer rounds to nearest: a sum of 33 over 9
                // is 3.67, plus 0.5 is 4.17, stored as 4.
                out[(static_cast<size_t>(y) * tw + x) * n + c] =
                    static_cast<uint8_t>(static_cast<int32_t>(mean + 0.5f));
            }
    return out;
}

// Halves the source on both axes and returns the target as one array in picture order, so results
// from different tilings can be compared directly. The ratio counts in 1024ths: 512 sizes the
// target and, passed by address, tells the processor the same scale.
template <class P>
std::vector<uint8_t> HalveInline(CImage& source) {
    auto target = test::MakeScaledTarget<P>(source, 512, 1024);
    EXPECT_NE(target, nullptr);
    CScaleDown2AverageProcessor<PixelTile<P>, PixelTile<P>> processor;
    const int32_t ratio = 512;
    processor.RunInline(source, *target, &ratio, false);
    return test::ReadPicture(*target);
}

TEST(HalvingAverageTest, RoundedMeansMatchTheFloatFormula) {
    // Runs through every sum nine bytes can reach, 0 to 2295. Six bytes end at 1530, so larger
    // sums are not asked of MeanOfSix.
    for (int32_t sum = 0; sum <= 9 * 255; ++sum) {
        const auto nine = static_cast<int32_t>(static_cast<float>(sum) / 9.0 + 0.5);
        ASSERT_EQ(MeanOfNine(sum), nine) << sum;
        if (sum <= 6 * 255) {
            const auto six = static_cast<int32_t>(static_cast<float>(sum) / 6.0 + 0.5);
            ASSERT_EQ(MeanOfSix(sum), six) << sum;
        }
    }
    // A ninth can never fall exactly half way, since 2 x sum would have to be an odd multiple of
    // 9. Only the six-sample mean has ties: 3 / 6 = 0.5 becomes 1.
    EXPECT_EQ(MeanOfSix(3), 1);  // exactly half way rounds up
}

TEST(HalvingAverageTest, EdgeRules) {
    // Red 10x + y on 8 x 6. Target (0, 0) sums columns 0, 0, 1 and rows 0, 0, 1:
    // 3 x (0 + 0 + 10) + 3 x (0 + 0 + 1) = 33 -> 3.67 -> 4. Target (1, 0): columns 1..3,
    // rows 0, 0, 1: 3 x 60 + 3 = 183 -> 20.3 -> 20. Row 1 adds rows 1..3: 3 x 10 + 3 x 6 = 48
    // -> 5.3 -> 5, and 3 x 60 + 18 = 198 -> 22.
    auto image = test::MakeTiledImage<RRGGBB8Info>(8, 6, 8, 6, [](int32_t x, int32_t y, int32_t c) {
        return uint8_t(c == 0 ? 10 * x + y : 0);
    });
    const auto red = HalveInline<RRGGBB8Info>(*image);
    // Reads the first sample of a target pixel; 8 source columns give 4 target columns, hence the
    // row step of 4.
    const auto at = [&](int32_t x, int32_t y) { return red[(y * 4 + x) * 3]; };
    EXPECT_EQ((std::vector<int>{at(0, 0), at(1, 0), at(2, 0), at(3, 0)}),
              (std::vector<int>{4, 20, 40, 60}));
    EXPECT_EQ((std::vector<int>{at(0, 1), at(1, 1), at(2, 1), at(3, 1)}),
              (std::vector<int>{5, 22, 42, 62}));

    // Rows 0, 90, 30, 60: target row 0 averages rows 0, 0, 1 -> 30; row 1 rows 1..3 -> 60.
    const uint8_t rowValues[] = {0, 90, 30, 60};
    auto rows = test::MakeTiledImage<RRGGBB8Info>(
        4, 4, 4, 4, [&](int32_t, int32_t y, int32_t) { return rowValues[y]; });
    const auto halved = HalveInline<RRGGBB8Info>(*rows);
    EXPECT_EQ(halved[0], 30);
    // The halved picture is 2 pixels wide, so pixel 2 is the first one of row 1.
    EXPECT_EQ(halved[2 * 3], 60);

    // 9 x 7: target row 3 averages source rows 5 and 6 only (divides by 6); target column
    // 4 repeats source column 8 for the missing column 9.
    const auto value = [](int32_t x, int32_t y, int32_t) { return uint8_t(20 * y + x); };
    auto odd = test::MakeTiledImage<RRGGBB8Info>(9, 7, 9, 7, value);
    const auto small = HalveInline<RRGGBB8Info>(*odd);
    // Target (0, 3): columns 0, 0, 1 of rows 5, 6: 2 x (0 + 0 + 1) + 3 x (100 + 120) = 662
    // -> 110.3 -> 110. Target (4, 0): columns 7, 8, 8 of rows 0, 0, 1: 3 x 23 + 3 x 20 = 129
    // -> 14.3 -> 14.
    EXPECT_EQ(small[(3 * 5 + 0) * 3], 110);
    EXPECT_EQ(small[(0 * 5 + 4) * 3], 14);
    // As the two values above were worked out by hand, this equality also ties ReferenceHalving to
    // them.
    EXPECT_EQ(small, ReferenceHalving(test::ReadPicture(*odd), 9, 7, 3));

    // The smallest picture meets all edge rules at once: the column is repeated and row 1 is
    // dropped, leaving six copies of one pixel, whose mean is that pixel. Four different samples
    // show that channels do not mix.
    auto single = test::MakeTiledImage<RRGGBBAA8Info>(
        1, 1, 1, 1, [](int32_t, int32_t, int32_t c) { return uint8_t(50 + c); });
    EXPECT_EQ(HalveInline<RRGGBBAA8Info>(*single), (std::vector<uint8_t>{50, 51, 52, 53}));
}

TEST(HalvingAverageTest, TilesJoinWithoutSeams) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 7); };
    // Two 6-pixel-wide tiles side by side give what one 12-pixel-wide tile gives.
    auto whole = test::MakeTiledImage<RRGGBB8Info>(12, 5, 12, 5, noise);
    // The border matters for target column 3, the first of the right tile: it averages source
    // columns 5 to 7, and column 5 belongs to the left tile.
    auto split = test::MakeTiledImage<RRGGBB8Info>(12, 5, 6, 5, noise);
    ASSERT_EQ(split->TileCount(), 2);
    EXPECT_EQ(HalveInline<RRGGBB8Info>(*split), HalveInline<RRGGBB8Info>(*whole));

    struct Case {
        int32_t width, height, tileWidth, tileHeight;
    } cases[] = {{29, 23, 8, 6}, {30, 22, 4, 4}, {2, 2, 2, 2}, {17, 9, 2, 2}, {64, 33, 16, 32}};
    for (const Case& c : cases) {
        auto rgba = test::MakeTiledImage<RRGGBBAA8Info>(c.width, c.height, c.tileWidth,
                                                        c.tileHeight, noise);
        EXPECT_EQ(HalveInline<RRGGBBAA8Info>(*rgba),
                  ReferenceHalving(test::ReadPicture(*rgba), c.width, c.height, 4))
            << c.width << " x " << c.height << " in tiles of " << c.tileWidth;
    }
}

// The row loops run in the baseline, the AVX2 and the AVX-512 build; all give the
// definition's bytes, over odd and even sizes, tile edges and long rows.
TEST(HalvingAverageTest, EveryBuildMatchesTheDefinition) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 9); };
    struct Case {
        int32_t width, height, tileWidth, tileHeight;
    } cases[] = {{1, 1, 1, 1}, {3, 5, 2, 2}, {33, 17, 16, 8}, {130, 9, 64, 4}, {257, 6, 128, 6}};
    for (const int build : {0, 1, 2}) {  // baseline, AVX2, AVX-512 (where the processor has it)
        qv::filter::generic::EnableWidePath(build > 0);
        qv::filter::generic::EnableAvx512Path(build > 1);
        const char* name = build == 0 ? ", baseline" : build == 1 ? ", AVX2" : ", AVX-512";
        for (const Case& c : cases) {
            auto rgb = test::MakeTiledImage<RRGGBB8Info>(c.width, c.height, c.tileWidth,
                                                         c.tileHeight, noise);
            auto rgba = test::MakeTiledImage<RRGGBBAA8Info>(c.width, c.height, c.tileWidth,
                                                            c.tileHeight, noise);
            EXPECT_EQ(HalveInline<RRGGBB8Info>(*rgb),
                      ReferenceHalving(test::ReadPicture(*rgb), c.width, c.height, 3))
                << c.width << " x " << c.height << name;
            EXPECT_EQ(HalveInline<RRGGBBAA8Info>(*rgba),
                      ReferenceHalving(test::ReadPicture(*rgba), c.width, c.height, 4))
                << c.width << " x " << c.height << name;
        }
    }
    // The switches outlast this test, so both are turned on again for whatever runs next. The
    // checks above are EXPECTs, which let the loop go on to this point after a mismatch.
    qv::filter::generic::EnableWidePath(true);
    qv::filter::generic::EnableAvx512Path(true);
}

TEST(HalvingAverageTest, StopFlagLeavesTheTargetUntouched) {
    // With 200 everywhere each mean is 200 too, so even one written pixel would stand out among
    // the zeros checked at the end.
    auto source = test::MakeTiledImage<RRGGBB8Info>(
        16, 16, 16, 16, [](int32_t, int32_t, int32_t) { return uint8_t{200}; });
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 512, 1024);
    CScaleDown2AverageProcessor<RgbTile, RgbTile> processor;
    const int32_t ratio = 512;
    void* data = processor.CreateJobData(*source, *target, &ratio);
    StopFlag stop{1};
    processor.ProcessTile(*source->GetTile(0), *target->GetTile(0), data, &stop);
    // The kernel itself reads the flag before writing its first row.
    ScaleDown2AverageRGB(*source->GetTile(0), *target->GetTile(0),
                         *static_cast<AverageJobData*>(data), &stop);
    // The direct kernel call above still reads the job data, so it is freed only after both calls.
    processor.FreeJobData(data);
    const auto picture = test::ReadPicture(*target);
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t v) { return v == 0; }));
}

TEST(TileCopyTest, CopiesTheTileAndStopsAfterTheCheckedRow) {
    const auto noise = [](int32_t x, int32_t y, int32_t c) { return test::NoiseByte(x, y, c, 3); };
    auto source = test::MakeTiledImage<RRGGBBAA8Info>(21, 19, 8, 8, noise);
    // A ratio of 1024 in 1024ths keeps the full size, and the copy itself takes no ratio, hence
    // the null below.
    auto target = test::MakeScaledTarget<RRGGBBAA8Info>(*source, 1024, 1024);
    CImageCopyProcessor<RgbaTile, RgbaTile> copy;
    copy.RunInline(*source, *target, nullptr, false);
    EXPECT_EQ(test::ReadPicture(*target), test::ReadPicture(*source));
    EXPECT_TRUE(target->AreAllTilesReady());

    // With the flag set the copy ends at its first check, after row 0.
    auto fresh = test::MakeScaledTarget<RRGGBBAA8Info>(*source, 1024, 1024);
    StopFlag stop{1};
    // Goes into a new target, because the finished copy above already has all its rows filled and
    // could not show where this one stopped.
    CopyTileRGBA(*source->GetTile(0), *fresh->GetTile(0), &stop);
    const CImageTile* tile = fresh->GetTile(0);
    EXPECT_EQ(tile->pixels[0], source->GetTile(0)->pixels[0]);
    // The range starts one row into the tile: row 0 is written before the flag is read, and rows 1
    // to 7 must still be zero.
    EXPECT_TRUE(std::all_of(tile->pixels + tile->GetRowBytes(),
                            tile->pixels + tile->GetRowBytes() * tile->Height(),
                            [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace ui::image
