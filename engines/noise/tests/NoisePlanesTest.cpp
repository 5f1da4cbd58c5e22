/*
 * Checks the storage and the first steps of the noise estimation against numbers worked out by
 * hand. A plane set is allocated for a tile size, ConvertTileToYCC writes a tile's pixels to level
 * 0 as Y, Cr and Cb, and BuildHalfLevels then derives each smaller level from the one before it.
 * The tests run these steps separately, so the halving tests fill level 0 themselves instead of
 * converting a tile. The record and set tests pin byte offsets, buffer sizes and zeroed memory, so
 * a change of layout shows up here first.
 */
#include "engines/noise/NoisePlanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engines/noise/NoiseProfile.h"
#include "engines/noise/TiledImage.h"
#include "engines/noise/TiledWorkingImage.h"

namespace dm = qv::filter::dm;

namespace {

TEST(NoiseProfile, FreshAndInitialisedRecordBytes) {
    dm::NoiseProfile record;
    // The size is a 12-byte head plus ten levels of 272 bytes. A level has 8 bytes of its own,
    // then 11 bins x 3 channels x 4 bytes = 132 for the noise and another 132 for the counts: 12 +
    // 10 x 272 = 2732.
    EXPECT_EQ(record.Size(), 2732);
    int32_t size;
    // The first four bytes hold the record's own size. Copying them out avoids the alignment and
    // aliasing rules that reading through a cast pointer would break.
    std::memcpy(&size, record.Bytes(), 4);
    EXPECT_EQ(size, 2732);
    record.SetNoise(3, 4, 2, 77);
    record.SetCount(9, 10, 1, 5);
    // Level 3, bin 4, Cb sits at 12 + 816 + 8 + 48 + 8 = 892; level 9's count of bin 10, Cr
    // at 12 + 2448 + 140 + 120 + 4 = 2724.
    int32_t v;
    std::memcpy(&v, record.Bytes() + 892, 4);
    EXPECT_EQ(v, 77);
    std::memcpy(&v, record.Bytes() + 2724, 4);
    EXPECT_EQ(v, 5);

    dm::InitNoiseProfileLevels(record);
    EXPECT_EQ(record.LevelCount(), 6);
    EXPECT_EQ(record.MergeMode(), 0);
    for (int level = 0; level < 10; ++level) {
        EXPECT_EQ(record.BinCount(level), 11);
        EXPECT_EQ(record.LevelIndex(level), level);
    }
    // The 77 and the 5 written before the initialisation must be gone, unlike the 9 below, which
    // InitLevels(true) keeps.
    EXPECT_EQ(record.Noise(3, 4, 2), 0);
    EXPECT_EQ(record.Count(9, 10, 1), 0);

    record.SetNoise(2, 2, 2, 9);
    record.InitLevels(true);  // the merge's form keeps the data
    EXPECT_EQ(record.Noise(2, 2, 2), 9);
}

TEST(NoiseSets, SizesOfEveryLevel) {
    // Level i planes: ((W >> i) + 2^i + 10) x ((H >> i) + 2^i + 10); blocks: those sides
    // >> 3, plus 1, multiplied.
    EXPECT_EQ(dm::PlaneElements(1024, 1076, 0), 1035 * 1087);
    EXPECT_EQ(dm::PlaneElements(1024, 1076, 3), (128 + 8 + 10) * (134 + 8 + 10));
    EXPECT_EQ(dm::BlockElements(1024, 1076, 0), (1035 / 8 + 1) * (1087 / 8 + 1));
    EXPECT_EQ(dm::BlockElements(100, 100, 5), ((3 + 32 + 10) / 8 + 1) * ((3 + 32 + 10) / 8 + 1));

    dm::NoisePlaneSet planes;
    ASSERT_TRUE(dm::AllocatePlaneSet(planes, 40, 30));
    EXPECT_EQ(planes.pixels, 1200);
    // The 2^i term makes the coarsest level the roomiest: 40 >> 9 and 30 >> 9 are both 0, so level
    // 9 holds (0 + 512 + 10) squared = 272484 elements.
    EXPECT_EQ(planes.levels[9].capacity, dm::PlaneElements(40, 30, 9));
    dm::FreePlaneSet(planes);
    EXPECT_EQ(planes.levels[0].y, nullptr);
    EXPECT_FALSE(dm::AllocatePlaneSet(planes, 0, 30));

    dm::NoiseBlockSet blocks;
    ASSERT_TRUE(dm::AllocateBlockSet(blocks, 40, 30));
    EXPECT_EQ(blocks.levels[0].rects[0].right, 0);  // zeroed on allocation
    dm::FreeBlockSet(blocks);
    EXPECT_EQ(blocks.levels[0].rects, nullptr);

    auto slots = dm::AllocateTileSlots(3);
    ASSERT_NE(slots, nullptr);
    // A tile has 990 slots of 4 bytes, which gives the 3960 bytes checked below.
    for (int i = 0; i < 3 * 990; ++i) {
        ASSERT_EQ(slots[size_t(i)], 0);
    }
    EXPECT_EQ(dm::kSlotBytesPerTile, 3960);
}

// A one-row tile of the given pixels in a layout; 16-bit layouts store v x 257 + 3 so that
// only the high byte equals the 8-bit value.
std::unique_ptr<dm::TiledWorkingImage> TileOf(const std::vector<std::array<int, 3>>& pixels,
                                              int32_t height, dm::TileLayout layout) {
    auto image = std::make_unique<dm::TiledWorkingImage>();
    image->width = int32_t(pixels.size());
    image->height = height;
    image->layout = layout;
    dm::CreateTiles(image.get(), 1024, 1024);
    dm::WorkingImageTile& tile = *image->tiles[0];
    for (int32_t r = 0; r < height; ++r) {
        for (size_t x = 0; x < pixels.size(); ++x) {
            for (int k = 0; k < 3; ++k) {
                // Each row starts one pixel further into the list and wraps around, so rows differ
                // when the list has several colours.
                const int v = pixels[(x + size_t(r)) % pixels.size()][size_t(k)];
                const bool planar = dm::IsPlanar(layout);
                uint8_t* row = tile.Row(planar ? k : 0, r);
                const size_t i = planar ? x : 3 * x + size_t(k);
                if (dm::Is16Bit(layout)) {
                    // The low byte is made to differ from the high one: 128 becomes 32893 =
                    // 0x807D, whose high byte is still 128. Zero stays zero, as subtracting 3
                    // would wrap around.
                    const uint16_t w = uint16_t(v * 257 > 3 ? v * 257 - 3 : v * 257);
                    std::memcpy(row + 2 * i, &w, 2);
                } else {
                    row[i] = uint8_t(v);
                }
            }
        }
    }
    return image;
}

dm::NoiseTileRecord RecordOf(const dm::TiledWorkingImage& image) {
    const dm::WorkingImageTile& t = *image.tiles[0];
    // The record points into the image, so the image must outlive it.
    return {t.Width(), t.Height(), &t, !dm::IsPlanar(image.layout),
            dm::Is16Bit(image.layout) ? 48 : 24};
}

TEST(ConvertTileToYCC, HandColoursInEveryLayout) {
    const std::vector<std::array<int, 3>> pixels = {{0, 0, 0},   {255, 255, 255}, {128, 128, 128},
                                                    {255, 0, 0}, {0, 0, 255},     {0, 255, 0}};
    // Y, Cr, Cb: grey v gives (5498 v) >> 6 and v >> 6; green (0, 255, 0) gives
    // (3226 x 255) >> 6 = 12853, (-2355 x 255) >> 6 = -9384, (-1862 x 255) >> 6 = -7419.
    const int32_t want[6][3] = {{0, 0, 0},
                                {21906, 3, 3},
                                {10996, 2, 2},
                                {6554, 11196, -3774},
                                {2498, -1809, 11196},
                                {12853, -9384, -7419}};
    for (dm::TileLayout layout : {dm::TileLayout::kInterleaved8, dm::TileLayout::kInterleaved16,
                                  dm::TileLayout::kPlanar8, dm::TileLayout::kPlanar16}) {
        // Names the layout in a failure message, since all four share the same expectations.
        SCOPED_TRACE(int(layout));
        auto image = TileOf(pixels, 1, layout);
        dm::NoisePlaneSet set;
        ASSERT_TRUE(dm::AllocatePlaneSet(set, 6, 1));
        ASSERT_TRUE(dm::ConvertTileToYCC(RecordOf(*image), set));
        const dm::NoisePlaneLevel& l0 = set.levels[0];
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(l0.y[x], want[x][0]) << x;
            EXPECT_EQ(l0.cr[x], want[x][1]) << x;
            EXPECT_EQ(l0.cb[x], want[x][2]) << x;
            EXPECT_EQ(l0.yCopy[x], want[x][0]);
            EXPECT_EQ(l0.crCopy[x], want[x][1]);
            EXPECT_EQ(l0.cbCopy[x], want[x][2]);
        }
    }
}

TEST(ConvertTileToYCC, RefusesATileLargerThanTheSet) {
    auto image = TileOf({{1, 2, 3}, {4, 5, 6}}, 3, dm::TileLayout::kInterleaved8);
    dm::NoisePlaneSet set;
    ASSERT_TRUE(dm::AllocatePlaneSet(set, 2, 2));
    // The tile has 6 pixels and the set was made for 4. Spare room in the planes does not count:
    // by the size formula level 0 has 13 x 13 = 169 elements.
    EXPECT_FALSE(dm::ConvertTileToYCC(RecordOf(*image), set));
}

TEST(BuildHalfLevels, RoundedMeansOfTheExistingNeighbours) {
    // Level 0 of 3 x 3 with Y = 0 .. 8 row by row. Level 1 is 2 x 2:
    //  (0,0): rows 0-1, cols 0-1: 0 + 1 + 3 + 4 = 8, n 4, v = 32 / 4 = 8 -> 2
    //  (1,0): rows 0-1, cols 1-2: 1 + 2 + 4 + 5 = 12, v = 12 -> 3
    //  (0,1): rows 1-2, cols 0-1: 3 + 4 + 6 + 7 = 20, v = 20 -> 5
    //  (1,1): rows 1-2, cols 1-2: 4 + 5 + 7 + 8 = 24, v = 24 -> 6
    // Level 2 is 1 x 1: 2 + 3 + 5 + 6 = 16, v = 16 -> 4.
    // Cr = -Y: (0,0) -8 / 4 -> v = -8 -> -2; a sum of -7 over 4 would give v = -7 -> -2 (low
    // bits 01), a sum of 7 over 4 gives 7 -> 1 + 1 = 2 (low bits 11).
    dm::NoisePlaneSet set;
    ASSERT_TRUE(dm::AllocatePlaneSet(set, 3, 3));
    dm::NoisePlaneLevel& l0 = set.levels[0];
    // No conversion has run, so the test must set level 0's size as well as its planes.
    l0.width = 3;
    l0.height = 3;
    for (int i = 0; i < 9; ++i) {
        l0.y[i] = i;
        l0.cr[i] = -i;
        l0.cb[i] = i == 4 ? 7 : 0;
    }
    // An output pixel (x, y) averages the 3 x 3 source pixels around (2x, 2y), less those beyond
    // the edge. v is four times the mean, so its two low bits hold the fraction.
    dm::BuildHalfLevels(set, 6);
    const dm::NoisePlaneLevel& l1 = set.levels[1];
    ASSERT_EQ(l1.width, 2);
    ASSERT_EQ(l1.height, 2);
    EXPECT_EQ(std::vector<int32_t>(l1.y.get(), l1.y.get() + 4), (std::vector<int32_t>{2, 3, 5, 6}));
    EXPECT_EQ(std::vector<int32_t>(l1.cr.get(), l1.cr.get() + 4),
              (std::vector<int32_t>{-2, -3, -5, -6}));
    // Cb: every output sees the centre 7 once among 4 pixels: v = 7 -> 2.
    EXPECT_EQ(std::vector<int32_t>(l1.cb.get(), l1.cb.get() + 4),
              (std::vector<int32_t>{2, 2, 2, 2}));
    // Level 0's copies were not filled here, so level 1's copy has to come from its newly computed
    // plane.
    EXPECT_EQ(std::vector<int32_t>(l1.yCopy.get(), l1.yCopy.get() + 4),
              (std::vector<int32_t>{2, 3, 5, 6}));
    EXPECT_EQ(set.levels[2].width, 1);
    EXPECT_EQ(set.levels[2].y[0], 4);
    // A 1 x 1 level halves to 1 x 1 again and its pixel is its own mean, so the 4 carries through
    // to level 5, the last one for a count of 6.
    EXPECT_EQ(set.levels[5].width, 1);
    EXPECT_EQ(set.levels[5].y[0], 4);
}

TEST(BuildHalfLevels, InnerPixelsAverageNine) {
    // 5 x 1 of Y 0, 9, 0, 0, 0 -> 3 x 1: (0,0) cols 0-1: v = 36 / 2 = 18, low bits 10 -> 4;
    // (1,0) cols 1-3: v = 36 / 3 = 12 -> 3; (2,0) cols 3-4: 0.
    dm::NoisePlaneSet set;
    ASSERT_TRUE(dm::AllocatePlaneSet(set, 5, 1));
    dm::NoisePlaneLevel& l0 = set.levels[0];
    l0.width = 5;
    l0.height = 1;
    const int32_t ys[5] = {0, 9, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        l0.y[i] = ys[i];
        l0.cr[i] = l0.cb[i] = 0;
    }
    dm::BuildHalfLevels(set, 2);
    EXPECT_EQ(set.levels[1].width, 3);
    // The first value is a mean of exactly 4.5 and goes down to 4: only low bits of 11 round up.
    EXPECT_EQ(std::vector<int32_t>(set.levels[1].y.get(), set.levels[1].y.get() + 3),
              (std::vector<int32_t>{4, 3, 0}));
    EXPECT_EQ(set.levels[2].width, 0);  // not built beyond the count
}

}  // namespace
