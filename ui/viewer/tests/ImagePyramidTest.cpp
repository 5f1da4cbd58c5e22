/*
 * Checks how an image pyramid lays out, fills, refreshes and selects its successively halved
 * levels. CreateLevels either adopts the given image as level 0 or copies it, and each further
 * level is made from the one above it. The pixel tests run a scale-down processor over the level
 * above and compare whole pictures, so tile borders are covered too. Per-tile ready flags decide
 * what a refresh redoes, and the zoom tests tie a percentage to a level and its image.
 */
#include "ui/viewer/CImagePyramidInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/viewer/tests/ViewTestImages.h"

namespace ui::image {
namespace {

using Rgb = RRGGBB8Info;
using Pyramid = CImagePyramidInfo<Rgb>;

std::unique_ptr<CViewImage<Rgb>> Picture(int32_t width, int32_t height, int32_t tile) {
    return test::MakeViewImage<Rgb>(width, height, tile, tile, [](int32_t x, int32_t y, int32_t c) {
        return test::NoiseByte(x, y, c, 23);
    });
}

// Adopts the image: level 0 is the caller's own object, and the image points back at the pyramid.
// Callers declare the image before the pyramid, so that it is destroyed after it.
void CreateFourLevels(Pyramid& pyramid, CImage& image, bool build) {
    pyramid.SetOption(false);
    pyramid.CreateLevels(&image, 4, build, true, image.formatCode, image.bitsPerPixel,
                         image.channels);
}

TEST(ImagePyramidTest, FourLevelsHalveTheGrid) {
    auto image = Picture(4000, 3000, 1024);
    Pyramid pyramid;
    CreateFourLevels(pyramid, *image, false);
    ASSERT_EQ(pyramid.GetLevelCount(), 4);
    EXPECT_EQ(pyramid.GetLevel(0), image.get());
    EXPECT_EQ(image->pyramid, &pyramid);
    // Each tile is halved in place; the grid is not cut anew. Width 4000 in tiles of 1024 gives
    // 1024, 1024, 1024 and 928, hence 512, 512, 512 and 464 one level down. The grid stays 4 by 3
    // at every level, so the last index is 11 throughout.
    struct Level {
        int32_t width, height;
        std::vector<int32_t> columns, rows;
    } levels[] = {
        {2000, 1500, {512, 512, 512, 464}, {512, 512, 476}},
        {1000, 750, {256, 256, 256, 232}, {256, 256, 238}},
        {500, 375, {128, 128, 128, 116}, {128, 128, 119}},
    };
    for (int32_t k = 1; k <= 3; ++k) {
        const CImage* level = pyramid.GetLevel(k);
        const Level& want = levels[k - 1];
        EXPECT_EQ(level->width, want.width) << k;
        EXPECT_EQ(level->height, want.height) << k;
        EXPECT_EQ(test::ColumnWidths(*level), want.columns) << k;
        EXPECT_EQ(test::RowHeights(*level), want.rows) << k;
        EXPECT_EQ(level->level, k);
        EXPECT_EQ(level->pyramid, &pyramid);
        // The last tile ends at the picture's corner.
        const CImageTile* last = level->GetTile(level->TileCount() - 1);
        EXPECT_EQ(last->right, want.width);
        EXPECT_EQ(last->bottom, want.height);
        EXPECT_EQ(last->index, 11);
    }
    // One past the last level gives null, while a negative index throws.
    EXPECT_EQ(pyramid.GetLevel(4), nullptr);
    EXPECT_THROW(pyramid.GetLevel(-1), std::out_of_range);
}

TEST(ImagePyramidTest, BuiltLevelsAreTheBilinearHalvesOfTheLevelAbove) {
    auto image = Picture(300, 200, 64);
    Pyramid pyramid;
    CreateFourLevels(pyramid, *image, true);
    CScaleDownBilinearProcessor<CViewImageTile<Rgb>, CViewImageTile<Rgb>> processor;
    // The ratio is counted in 1024ths, so 512 is one half; the processor receives it through the
    // job data pointer.
    const int32_t half = 512;
    for (int32_t k = 1; k <= 3; ++k) {
        // The expectation starts from the pyramid's own level above, not from the base, because
        // rounding accumulates along the chain.
        CImage& above = *pyramid.GetLevel(k - 1);
        EXPECT_TRUE(pyramid.GetLevel(k)->AreAllTilesReady()) << k;
        auto expected = test::MakeViewTarget<Rgb>(above, 512, 1024);
        processor.RunInline(above, *expected, &half, false);
        EXPECT_EQ(test::ReadPicture(*pyramid.GetLevel(k)), test::ReadPicture(*expected)) << k;
    }
}

TEST(ImagePyramidTest, RefreshOnlyRedoesStaleTiles) {
    auto image = Picture(256, 128, 64);
    Pyramid pyramid;
    CreateFourLevels(pyramid, *image, true);
    const auto before = test::ReadPicture(*pyramid.GetLevel(1));
    // Change one tile of the image and mark that path stale.
    CImageTile* changed = image->GetTile(2);
    for (int64_t i = 0; i < changed->GetRowBytes() * changed->Height(); ++i)
        changed->pixels[i] = 255;
    // Both tiles are stale, but only tile 2 has a ready source tile. It is redone and becomes
    // ready, while tile 1 stays stale until its source is ready.
    pyramid.GetLevel(1)->GetTile(2)->ready = false;
    pyramid.GetLevel(1)->GetTile(1)->ready = false;
    image->GetTile(1)->ready = false;  // not ready at the source: left alone
    pyramid.BuildLevels(true, 0);
    const auto after = test::ReadPicture(*pyramid.GetLevel(1));
    EXPECT_NE(after, before);
    EXPECT_TRUE(pyramid.GetLevel(1)->GetTile(2)->ready);
    EXPECT_FALSE(pyramid.GetLevel(1)->GetTile(1)->ready);
}

TEST(ImagePyramidTest, OneLevelWithAdoptIsTheBaseAlone) {
    auto image = Picture(100, 100, 64);
    Pyramid pyramid;
    pyramid.CreateLevels(image.get(), 1, true, true, kFormat8Bit, 24, 3);
    // An adopted image is not stored in levels, yet it counts as level 0.
    EXPECT_TRUE(pyramid.levels.empty());
    EXPECT_EQ(pyramid.GetLevelCount(), 1);
    EXPECT_EQ(pyramid.GetLevel(0), image.get());
}

TEST(ImagePyramidTest, WithoutAdoptTheFirstLevelIsACopy) {
    auto image = Picture(150, 90, 64);
    image->GetTile(1)->ready = false;
    Pyramid pyramid;
    pyramid.CreateLevels(image.get(), 3, true, false, kFormat8Bit, 24, 3);
    ASSERT_EQ(pyramid.GetLevelCount(), 3);
    CImage& first = *pyramid.GetLevel(0);
    EXPECT_EQ(test::ReadPicture(first), test::ReadPicture(*image));
    // The copy takes over each tile's ready flag, so a tile unfinished in the source is not passed
    // off as finished.
    EXPECT_FALSE(first.GetTile(1)->ready);
    EXPECT_TRUE(first.GetTile(0)->ready);
    EXPECT_EQ(pyramid.GetLevel(2)->width, 38);  // 150 -> 75 -> 37.5 rounds up
}

TEST(ImagePyramidTest, OptionGivesEveryLevelOneBlock) {
    auto image = Picture(300, 200, 64);
    Pyramid pyramid;
    pyramid.SetOption(true);
    EXPECT_TRUE(pyramid.GetOption());
    pyramid.CreateLevels(image.get(), 4, false, true, kFormat8Bit, 24, 3);
    const int64_t rowBytes[] = {464, 240, 128};  // 150 x 3, 75 x 3, 38 x 3 rounded to 16
    for (int32_t k = 1; k <= 3; ++k) {
        const CImage* level = pyramid.GetLevel(k);
        ASSERT_NE(level->pixels, nullptr);
        EXPECT_EQ(level->rowBytes, rowBytes[k - 1]);
        // With one block per level the tiles are ready although no build was asked for, and the
        // first tile starts where the block starts.
        EXPECT_TRUE(level->AreAllTilesReady());
        EXPECT_EQ(level->GetTile(0)->pixels, level->pixels);
    }
}

TEST(ImagePyramidTest, RebuildAllIsTheHalvingChainWhateverTheThreads) {
    // Six elements without a base image: elements 1 to 3 run threaded, 4 and 5 inline.
    auto image = Picture(640, 512, 64);
    Pyramid threaded;
    threaded.CreateLevels(image.get(), 6, true, false, kFormat8Bit, 24, 3);
    threaded.RebuildAll();
    Pyramid inline_;
    inline_.CreateLevels(image.get(), 6, true, false, kFormat8Bit, 24, 3);
    // Runs the same averaging without threads, as a reference for the threaded result.
    inline_.BuildLevelsByAverage(false, false);
    CScaleDown2AverageProcessor<CViewImageTile<Rgb>, CViewImageTile<Rgb>> halving;
    for (int32_t k = 1; k < 6; ++k) {
        EXPECT_EQ(test::ReadPicture(*threaded.GetLevel(k)),
                  test::ReadPicture(*inline_.GetLevel(k)));
        auto expected = test::MakeViewTarget<Rgb>(*threaded.GetLevel(k - 1), 512, 1024);
        halving.RunInline(*threaded.GetLevel(k - 1), *expected, nullptr, false);
        EXPECT_EQ(test::ReadPicture(*threaded.GetLevel(k)), test::ReadPicture(*expected)) << k;
    }
    // With a base image, the base feeds the first element.
    Pyramid adopted;
    CreateFourLevels(adopted, *image, true);
    adopted.RebuildAll();
    auto expected = test::MakeViewTarget<Rgb>(*image, 512, 1024);
    halving.RunInline(*image, *expected, nullptr, false);
    EXPECT_EQ(test::ReadPicture(*adopted.GetLevel(1)), test::ReadPicture(*expected));
}

TEST(ImagePyramidTest, LevelForZoom) {
    auto image = Picture(1600, 900, 1024);
    Pyramid four;
    CreateFourLevels(four, *image, false);
    // The smallest level that still has enough pixels is chosen. The levels hold 100, 50, 25 and
    // 12.5 percent of the width, so 51 needs level 0, 50 is met by level 1, 13 still needs level 2
    // and 12 is met by level 3. Zero and negative percentages select nothing.
    struct Case {
        int32_t percent, level;
    } cases[] = {{150, 0}, {100, 0}, {99, 0}, {51, 0}, {50, 1}, {26, 1},
                 {25, 2},  {13, 2},  {12, 3}, {1, 3},  {0, -1}, {-5, -1}};
    for (const Case& c : cases) {
        const LevelChoice choice = four.SelectLevelForZoom(c.percent);
        EXPECT_EQ(choice.level, c.level) << c.percent;
        EXPECT_EQ(choice.image, c.level < 0 ? nullptr : four.GetLevel(c.level)) << c.percent;
    }
    // 800 / 1600 is 50 percent and 600 / 900 about 67; the smaller one fits both sides.
    EXPECT_FLOAT_EQ(four.FitZoom(800, 600), 50.0f);  // the width limits

    Pyramid three;
    three.CreateLevels(image.get(), 3, false, true, kFormat8Bit, 24, 3);
    // 12 percent would take level 3, but the choice stops at the last level there is.
    EXPECT_EQ(three.SelectLevelForZoom(12).level, 2);
    Pyramid two;
    two.CreateLevels(image.get(), 2, false, true, kFormat8Bit, 24, 3);
    EXPECT_EQ(two.SelectLevelForZoom(25).level, 1);
    Pyramid one;
    one.CreateLevels(image.get(), 1, false, true, kFormat8Bit, 24, 3);
    for (int32_t percent : {1, 30, 99})
        EXPECT_EQ(one.SelectLevelForZoom(percent).level, 0);

    // Without a base image the first element is the largest image.
    Pyramid noBase;
    noBase.CreateLevels(image.get(), 2, false, false, kFormat8Bit, 24, 3);
    EXPECT_EQ(noBase.SelectLevelForZoom(100).image, &noBase.levels[0]);
    EXPECT_EQ(noBase.GetLevel(1), &noBase.levels[1]);

    Pyramid empty;
    EXPECT_EQ(empty.SelectLevelForZoom(100).level, -1);
    // A level number of 0 does not promise an image here: on an empty pyramid the image is null,
    // so it has to be checked separately.
    EXPECT_EQ(empty.SelectLevelForZoom(50).level, 0);
    EXPECT_EQ(empty.SelectLevelForZoom(50).image, nullptr);
    EXPECT_FLOAT_EQ(empty.FitZoom(800, 600), -1.0f);
}

}  // namespace
TEST(ImagePyramidTest, ConstantQueriesAndTheEmptyOperation) {
    Pyramid pyramid;
    // The queries are called through a const reference to the base class, on a pyramid without
    // levels: their answers depend on no image.
    const CImagePyramid& base = pyramid;
    EXPECT_EQ(base.QueryOne(), 1);
    EXPECT_EQ(base.QueryZero(), 0);
    EXPECT_EQ(base.QuerySecondZero(), 0);
    CImage image;
    image.EmptyOperation();  // changes nothing
    EXPECT_EQ(image.TileCount(), 0);
    EXPECT_EQ(image.formatCode, kFormatNone);
}

}  // namespace ui::image
