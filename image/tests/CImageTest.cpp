/*
 * Checks how an image is cut into tiles, how a scaled grid is derived from an existing one, and
 * how an engine image is attached as tiles over its memory. The layout tests start from a bare
 * description of a picture, lay out a grid and compare edges, strides and flags with numbers
 * worked out by hand. The scaling tests lay a target out from a source grid by a ratio of two
 * numbers. The attach tests build a real engine image on a CPU device and compare the tiles with
 * its chunks. Failing calls matter as much as succeeding ones, since they must leave the earlier
 * state in place.
 */
#include "image/CImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"
#include "image/CGenericImage.h"
#include "image/CImageTileInfo.h"
#include "image/TileNeighbourhood.h"
#include "image/tests/TestImages.h"

namespace ui::image {
namespace {

using test::ColumnWidths;
using test::RowHeights;

// Sets a format and a size but calls for no tiles, so that a test can still change fields such as
// formatCode, pixels or rowBytes before SplitIntoTiles reads them.
std::unique_ptr<CImage> RgbImage(int32_t width, int32_t height) {
    auto image = std::make_unique<CImage>();
    test::DescribeAs8Bit<RRGGBB8Info>(*image);
    image->width = width;
    image->height = height;
    return image;
}

// A remainder gets a column of its own from half a tile up, here 512. Below that it widens the
// column before it: 2500 = 2 x 1024 + 452, and 1024 + 452 = 1476. Widths 1 and 1024 show the lower
// end: with no full tile to join, even a single pixel makes a column.
TEST(SplitIntoTilesTest, RemainderUnderHalfATileJoinsTheLastTile) {
    struct Case {
        int32_t width;
        std::vector<int32_t> columns;
    } cases[] = {
        {1535, {1535}},             // 511 left over < 512: one column
        {1536, {1024, 512}},        // 512 left over is half a tile: a column of its own
        {2500, {1024, 1476}},       // 452 left over joins the second column
        {2600, {1024, 1024, 552}},  // 552 >= 512 stands alone
        {1024, {1024}},
        {1, {1}},
    };
    for (const Case& c : cases) {
        auto image = RgbImage(c.width, 1000);
        ASSERT_TRUE(image->SplitIntoTiles(1024, 1024, false)) << c.width;
        EXPECT_EQ(ColumnWidths(*image), c.columns) << c.width;
        EXPECT_EQ(RowHeights(*image), std::vector<int32_t>{1000});  // 1000 < 1024 + 512
        // The height gives a single row, so the tile count equals the column count.
        EXPECT_EQ(image->TileCount(), static_cast<int32_t>(c.columns.size()));
    }
}

TEST(SplitIntoTilesTest, GridIsRowMajorAndCoversThePicture) {
    // The height leaves 2100 - 2 x 1024 = 52 rows over, under half a tile, so the second row grows
    // to 1024 + 52 = 1076.
    auto image = RgbImage(2600, 2100);  // columns 1024, 1024, 552; rows 1024, 1076
    ASSERT_TRUE(image->SplitIntoTiles(1024, 1024, false));
    EXPECT_EQ(image->columns, 3);
    EXPECT_EQ(image->rows, 2);
    EXPECT_EQ(RowHeights(*image), (std::vector<int32_t>{1024, 1076}));
    // Row-major order means index = row x 3 + column. Tile 5 is therefore column 2 of row 1, the
    // bottom right corner checked below.
    for (int32_t i = 0; i < image->TileCount(); ++i) {
        const CImageTile* tile = image->GetTile(i);
        EXPECT_EQ(tile->index, i);
        EXPECT_EQ(tile->column, i % 3);
        EXPECT_EQ(tile->row, i / 3);
    }
    const CImageTile* last = image->GetTile(5);
    EXPECT_EQ(last->left, 2048);
    EXPECT_EQ(last->top, 1024);
    EXPECT_EQ(last->right, 2600);
    EXPECT_EQ(last->bottom, 2100);
    // The widest column counts here, not the last one of 552, and the greater tile height of 1076
    // plays no part.
    EXPECT_EQ(image->GetMaxTileWidth(), 1024);
}

TEST(SplitIntoTilesTest, RefusesTileSizesBelowOne) {
    // Both dimensions are checked, zero as well as negative, and a refused call must not leave
    // tiles behind.
    auto image = RgbImage(100, 100);
    EXPECT_FALSE(image->SplitIntoTiles(0, 64, false));
    EXPECT_FALSE(image->SplitIntoTiles(64, -1, false));
    EXPECT_EQ(image->TileCount(), 0);
}

TEST(SplitIntoTilesTest, EmptyWidthLaysOutEmptyRows) {
    // Success does not promise a tile: with no columns the grid holds 0 x 3 tiles, yet the rows
    // are still laid out. Code that goes on to GetTile(0) has to look at TileCount first.
    auto image = RgbImage(0, 3000);  // rows 1024, 1024 and 952 (952 >= 512 stands alone)
    EXPECT_TRUE(image->SplitIntoTiles(1024, 1024, false));
    EXPECT_EQ(image->TileCount(), 0);
    EXPECT_EQ(image->columns, 0);
    EXPECT_EQ(image->rows, 3);
}

TEST(SplitIntoTilesTest, FailsWithoutAFittingTileType) {
    auto image = RgbImage(100, 100);
    // The tile type is chosen by channels and format together, so a format that is good for one
    // channel count is refused for another.
    image->formatCode = kFormatMask8;  // 3 channels with format 8 has no tile type
    EXPECT_FALSE(image->SplitIntoTiles(64, 64, false));
    image->channels = 1;
    image->formatCode = kFormat8Bit;  // 1 channel with format 1 neither
    EXPECT_FALSE(image->SplitIntoTiles(64, 64, false));
    image->formatCode = kFormatNone;
    EXPECT_FALSE(image->SplitIntoTiles(64, 64, false));
    EXPECT_EQ(image->TileCount(), 0);
}

TEST(SplitIntoTilesTest, NewTilesFollowTheOldOnes) {
    auto image = RgbImage(100, 50);
    ASSERT_TRUE(image->SplitIntoTiles(100, 50, false));
    // A second split adds to the tile list instead of replacing it: 1 old tile and 2 new ones make
    // 3. The column count describes the newest grid alone, so TileCount need not equal columns x
    // rows after this.
    ASSERT_TRUE(image->SplitIntoTiles(50, 50, false));
    EXPECT_EQ(image->TileCount(), 3);
    EXPECT_EQ(image->columns, 2);
}

TEST(TileFactoryTest, RowStridesAreRoundedToFourBytes) {
    struct Case {
        int32_t channels, format, width;
        int64_t stride;
        int32_t pixelBytes;
    } cases[] = {
        {3, kFormat8Bit, 1025, 3076, 3},  // 3075 rounded up
        {3, kFormat16Bit, 3, 20, 6},      // 18 rounded up
        {4, kFormat8Bit, 5, 20, 4},       // 4 x width
        {1, kFormatMask8, 5, 8, 1},      {4, kFormatYcc, 3, 48, 16},
    };
    for (const Case& c : cases) {
        CImage image;
        image.channels = c.channels;
        image.formatCode = c.format;
        // This gives 24 bits for the 16-bit RGB case too, yet 6 bytes per pixel are expected
        // there. The pixel size has to follow from channels and format, not from this field.
        image.bitsPerPixel = c.channels * 8;
        image.width = c.width;
        image.height = 2;
        // The tile size is larger than every width in the table, so one tile spans the picture and
        // its stride can be compared directly.
        ASSERT_TRUE(image.SplitIntoTiles(4096, 4096, false));
        ASSERT_EQ(image.TileCount(), 1);
        EXPECT_EQ(image.GetTile(0)->GetRowBytes(), c.stride) << c.width;
        EXPECT_EQ(image.GetTile(0)->GetPixelBytes(), c.pixelBytes);
        EXPECT_TRUE(image.GetTile(0)->ownsPixels);
        EXPECT_FALSE(image.GetTile(0)->ready);  // no own block: not ready
    }
}

TEST(TileFactoryTest, ViewTilesLookIntoTheImageBlock) {
    auto image = RgbImage(2048, 1024);
    std::vector<uint8_t> block(4112 * 1024);
    image->pixels = block.data();
    image->rowBytes = 4112;
    ASSERT_TRUE(image->SplitIntoTiles(1024, 512, true));
    ASSERT_EQ(image->TileCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        // A view steps by the image's rowBytes. A stride worked out from the tile's own width,
        // 1024 x 3 = 3072, would land on the wrong row from the second one on.
        EXPECT_EQ(image->GetTile(i)->GetRowBytes(), 4112);
        EXPECT_TRUE(image->GetTile(i)->ready);
        EXPECT_FALSE(image->GetTile(i)->ownsPixels);
    }
    const CImageTile* tile = image->FindTileAt(1, 1);  // left 1024, top 512
    // A view starts at top x rowBytes + left x 3 bytes: 512 x 4112 + 1024 x 3 = 2108416.
    EXPECT_EQ(tile->pixels, block.data() + 512 * 4112 + 1024 * 3);
    // The vector is declared after the image and so is destroyed before it. Dropping the views
    // here keeps tiles from pointing into freed memory while the image goes.
    image->DeleteTiles();
    image->pixels = nullptr;  // the block belongs to the test
}

TEST(TileFactoryTest, ViewTilesWithoutBlockHaveNoPixels) {
    auto image = RgbImage(10, 10);
    // Laying out views succeeds even with no block to look into, so the return value says nothing
    // about memory; pixels and ready do.
    ASSERT_TRUE(image->SplitIntoTiles(10, 10, true));
    EXPECT_EQ(image->GetTile(0)->pixels, nullptr);
    EXPECT_FALSE(image->GetTile(0)->ready);
}

TEST(TileFactoryTest, ImageWithoutChannelsGetsNoTiles) {
    auto image = RgbImage(10, 10);
    // The list holds two descriptors, which is what makes the count of 3 further down run past its
    // end.
    TileDescriptors descriptors(2, CImageTile(image.get()));
    TileList out;
    image->bitsPerPixel = 0;
    EXPECT_TRUE(image->CreateTiles(out, descriptors, 2, false));  // a type fits ...
    EXPECT_TRUE(out.empty());                                     // ... but makes nothing
    image->bitsPerPixel = 24;
    // The first two descriptors exist and only the third is missing, but the output must still be
    // empty after the throw, with no partial result.
    EXPECT_THROW(image->CreateTiles(out, descriptors, 3, false), std::out_of_range);
    EXPECT_TRUE(out.empty());
}

TEST(TileAccessTest, NeighboursRowPointersAndReadyFlags) {
    auto image = RgbImage(300, 200);
    ASSERT_TRUE(image->SplitIntoTiles(100, 100, false));  // 3 x 2
    // The arguments are column, then row: this is the right end of the top row in a grid of 3 x 2,
    // so a step to the right leaves the grid.
    const CImageTile* last = image->FindTileAt(2, 0);
    EXPECT_EQ(last->GetNeighbour(1, 0), nullptr);
    EXPECT_EQ(image->GetTile(1)->GetNeighbour(0, -1), nullptr);
    // Offsets are column, then row, as well: from column 1, row 0 the step (1, 1) leads to column
    // 2, row 1, which is index 1 x 3 + 2 = 5.
    EXPECT_EQ(image->GetTile(1)->GetNeighbour(1, 1), image->GetTile(5));
    // A tile that belongs to no image answers null even for the offset (0, 0), its own place.
    EXPECT_EQ(CImageTile().GetNeighbour(0, 0), nullptr);
    // Not attached: no row pointer, whatever the tile's own pixels.
    EXPECT_FALSE(image->GetTile(0)->HasSource());
    EXPECT_EQ(image->GetTile(0)->GetRowPointer(0), nullptr);
    EXPECT_THROW(image->GetTile(6), std::out_of_range);
    EXPECT_THROW(image->GetTile(-1), std::out_of_range);
    EXPECT_FALSE(image->AreAllTilesReady());
    image->SetTilesReady(true);
    EXPECT_TRUE(image->AreAllTilesReady());
    // One unready tile is enough to turn the answer for the whole image.
    image->GetTile(3)->ready = false;
    EXPECT_FALSE(image->AreAllTilesReady());
    EXPECT_FALSE(CImage().AreAllTilesReady());  // no tiles
}

TEST(TileAccessTest, MovingAnImagePointsItsTilesAtTheNewOne) {
    CGenericImage<CImageTileInfo<RRGGBB8Info, CImageTileBuffer<RRGGBB8Info>>> image;
    test::DescribeAs8Bit<RRGGBB8Info>(image);
    image.width = 20;
    image.height = 10;
    ASSERT_TRUE(image.SplitIntoTiles(10, 10, false));
    CGenericImage<CImageTileInfo<RRGGBB8Info, CImageTileBuffer<RRGGBB8Info>>> moved(
        std::move(image));
    // The moved-from image is read on purpose: it must have given its tiles away, or two images
    // would claim the same ones.
    EXPECT_EQ(image.TileCount(), 0);
    ASSERT_EQ(moved.TileCount(), 2);
    // Tiles point back at their image. Without this update they would refer to the old object,
    // which has no tiles left to find a neighbour in.
    EXPECT_EQ(moved.GetTile(0)->owner, &moved);
    EXPECT_EQ(moved.GetTile(0)->GetNeighbour(1, 0), moved.GetTile(1));
}

// Grids the scaled layouts start from: 2500 x 1000 cut into tiles of 1024.
std::unique_ptr<CImage> Grid(int32_t width, int32_t height) {
    auto image = RgbImage(width, height);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_TRUE(image->SplitIntoTiles(1024, 1024, false));
    return image;
}

TEST(ScaledTileGridTest, HalvingRoundsEveryEdge) {
    struct Case {
        int32_t width;
        std::vector<int32_t> columns;
        int32_t newWidth;
    } cases[] = {
        {2500, {512, 738}, 1250},  // 1024 and 1476 halve exactly
        {2501, {512, 739}, 1251},  // 1477 / 2 = 738.5 rounds up; 2501 / 2 rounds up too
    };
    for (const Case& c : cases) {
        auto source = Grid(c.width, 1000);
        auto target = RgbImage(0, 0);
        // The scale is the ratio of the two numbers, 512 / 1024. The target starts at 0 x 0 and
        // takes its size from the scaled grid.
        ASSERT_TRUE(CImage::CreateScaledTileGrid(*target, *source, 512, 1024, false, false));
        EXPECT_EQ(ColumnWidths(*target), c.columns);
        EXPECT_EQ(target->width, c.newWidth);
        EXPECT_EQ(target->height, 500);
        const CImageTile* second = target->GetTile(1);
        EXPECT_EQ(second->left, 512);
        // The last tile has to end exactly at the new width, with no gap or overhang: 512 + 739 =
        // 1251 in the odd case.
        EXPECT_EQ(second->right, c.newWidth);
        EXPECT_EQ(second->bottom, 500);
    }
}

TEST(ScaledTileGridTest, OtherRatiosTruncateTheLastTile) {
    auto source = Grid(2500, 1000);
    auto target = RgbImage(0, 0);
    ASSERT_TRUE(CImage::CreateScaledTileGrid(*target, *source, 341, 1024, false, false));
    // 1024 x 341 / 1024 = 341 exactly; 1476 x 341 / 1024 = 491.52 truncated to 491; the
    // height 1000 x 341 / 1024 = 333.008 truncated to 333. Rounding the whole width alone
    // would give 2500 x 341 / 1024 = 832.52 -> 833.
    EXPECT_EQ(ColumnWidths(*target), (std::vector<int32_t>{341, 491}));
    // The width is the sum of the truncated columns, 341 + 491 = 832, so the tiles still cover the
    // picture exactly.
    EXPECT_EQ(target->width, 832);
    EXPECT_EQ(target->height, 333);
    EXPECT_EQ(target->columns, 2);
    EXPECT_EQ(target->rows, 1);
}

TEST(ScaledTileGridTest, SameSizeCopiesTheGridAndFlip) {
    auto source = Grid(2600, 2100);
    // Set on the source alone, so that the check at the end shows whether the layout carries it
    // over.
    source->flipped = true;
    auto target = RgbImage(0, 0);
    // Equal numbers mean a scale of 1, so the edges must come through unchanged for the full grid
    // of 3 x 2 tiles.
    ASSERT_TRUE(CImage::CreateScaledTileGrid(*target, *source, 1024, 1024, false, false));
    ASSERT_EQ(target->TileCount(), source->TileCount());
    for (int32_t i = 0; i < source->TileCount(); ++i) {
        EXPECT_EQ(target->GetTile(i)->left, source->GetTile(i)->left);
        EXPECT_EQ(target->GetTile(i)->bottom, source->GetTile(i)->bottom);
        EXPECT_EQ(target->GetTile(i)->index, i);
    }
    EXPECT_EQ(target->width, 2600);
    EXPECT_EQ(target->height, 2100);
    EXPECT_TRUE(target->flipped);
}

TEST(ScaledTileGridTest, AllocateGivesOneBlockWithSixteenByteRows) {
    auto source = Grid(2500, 1000);
    auto target = RgbImage(0, 0);
    ASSERT_TRUE(CImage::CreateScaledTileGrid(*target, *source, 512, 1024, true, true));
    EXPECT_EQ(target->rowBytes, 3760);  // 1250 x 3 = 3750 rounded up to 16
    ASSERT_NE(target->pixels, nullptr);
    EXPECT_TRUE(target->ownsPixels);
    // The tiles are views into the one block: the second begins 512 pixels, or 1536 bytes, into
    // the first row.
    EXPECT_EQ(target->GetTile(1)->pixels, target->pixels + 512 * 3);
    EXPECT_TRUE(target->AreAllTilesReady());
    // A second layout replaces tiles and block.
    ASSERT_TRUE(CImage::CreateScaledTileGrid(*target, *source, 1024, 1024, true, true));
    EXPECT_EQ(target->rowBytes, 7504);  // 7500 rounded up
    // Two tiles and not four: unlike a repeated SplitIntoTiles, a new scaled layout drops the
    // earlier tiles.
    EXPECT_EQ(target->TileCount(), 2);
}

TEST(ScaledTileGridTest, FailureLeavesTheTargetAsItWas) {
    auto source = Grid(2500, 1000);
    auto target = RgbImage(0, 0);
    ASSERT_TRUE(CImage::CreateScaledTileGrid(*target, *source, 512, 1024, false, false));
    target->formatCode = kFormatNone;  // no tiles can be made any more
    // At scale 1 a success would set the width to 2500. The 1250 and the two tiles checked next
    // can only be those of the first layout.
    EXPECT_FALSE(CImage::CreateScaledTileGrid(*target, *source, 1024, 1024, false, true));
    EXPECT_EQ(target->TileCount(), 2);
    EXPECT_EQ(target->width, 1250);
    EXPECT_EQ(target->pixels, nullptr);
    EXPECT_FALSE(CImage::CreateScaledTileGrid(*target, *source, 512, 0, false, false));
}

// Holds the device for the engine images. The builder gets it as a plain pointer, so ownership
// stays here, and the images, being locals of the tests, are gone before the fixture is.
class AttachTest : public ::testing::Test {
protected:
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("cpu")};

    // The memory is zero-filled, so bytes a test has not written have a known value. Callers own
    // the result.
    std::unique_ptr<qv::filter::xImage> Build(int32_t format, uint64_t width, uint64_t height) {
        return std::unique_ptr<qv::filter::xImage>(qv::filter::xImageBuilder()
                                                       .SetDevice(device.get())
                                                       .SetWidth(width)
                                                       .SetHeight(height)
                                                       .SetFormat(format)
                                                       .SetZeroFill(true)
                                                       .Build());
    }
};

TEST_F(AttachTest, FormatCodesMapToTiledFormats) {
    // Several engine codes can share one tiled format, as 0x501 and 0x603 do. Codes without a
    // tiled format still build as engine images; it is Attach that turns them down and leaves
    // kFormatNone.
    struct Case {
        int32_t engine;
        bool attached;
        int32_t format;
    } cases[] = {
        {0x3811, true, kFormatYcc},  {0x501, true, kFormat8Bit},  {0x603, true, kFormat8Bit},
        {0x90A, true, kFormat16Bit}, {0x413, true, kFormatMask8}, {0x814, true, kFormatMask16},
        {0x412, false, kFormatNone}, {0x818, false, kFormatNone}, {0x4016, false, kFormatNone},
    };
    for (const Case& c : cases) {
        auto engine = Build(c.engine, 40, 70);
        ASSERT_NE(engine, nullptr);
        CImage image;
        EXPECT_EQ(image.Attach(engine.get(), false), c.attached) << std::hex << c.engine;
        EXPECT_EQ(image.formatCode, c.format);
        EXPECT_EQ(image.source, engine.get());  // remembered even on failure
    }
    CImage image;
    EXPECT_FALSE(image.Attach(nullptr, false));
}

TEST_F(AttachTest, OneTilePerChunkOverTheChunkMemory) {
    auto engine = Build(0x501, 40, 70);  // chunks of 32, 32 and 6 rows
    CImage image;
    ASSERT_TRUE(image.Attach(engine.get(), false));
    const auto& chunks = engine->GetBuffer()->GetChunks();
    ASSERT_EQ(image.TileCount(), 3);
    EXPECT_EQ(image.columns, 1);
    EXPECT_EQ(image.rows, 3);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(image.height, 70);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.rowBytes, 144);  // 3 x (40 rounded up to 48)
    const CImageTile* last = image.GetTile(2);
    // Two full chunks lie above it, so the last tile starts at row 2 x 32 = 64 and holds the 6
    // rows left.
    EXPECT_EQ(last->top, 64);
    EXPECT_EQ(last->bottom, 70);
    EXPECT_EQ(last->right, 40);
    EXPECT_EQ(last->row, 2);
    EXPECT_EQ(last->pixels, chunks[2].data);
    EXPECT_FALSE(last->ownsPixels);
    // Attaching alone does not mark a tile ready, although its memory is there.
    EXPECT_FALSE(last->ready);
    EXPECT_TRUE(last->HasSource());
    // The row is counted from the top of the picture, not of the tile: 65 is the second row of the
    // tile that starts at 64.
    EXPECT_EQ(last->GetRowPointer(65), engine->GetBuffer()->RowPointer(65));
    // The bottom edge is exclusive: rows 64 to 69 belong to the tile, and 70 is already outside.
    EXPECT_EQ(last->GetRowPointer(70), nullptr);
}

TEST_F(AttachTest, TilesLaidOutBeforeKeepTheBlockTheyView) {
    auto engine = Build(0x501, 40, 40);  // chunks of 32 and 8 rows
    CImage image;
    test::DescribeAs8Bit<RRGGBB8Info>(image);
    image.width = 8;
    image.height = 8;
    image.rowBytes = 32;
    image.pixels = new uint8_t[32 * 8]();
    // Hands the array over to the image, so the test does not delete it.
    image.ownsPixels = true;
    ASSERT_TRUE(image.SplitIntoTiles(8, 8, true));
    ASSERT_TRUE(image.Attach(engine.get(), false));
    // One tile from the split and one for each of the two chunks: Attach adds to the list and
    // keeps what was there.
    ASSERT_EQ(image.TileCount(), 3);
    // Byte 7 x 32 = 224 starts the last row of the 256-byte block, so the write needs that block
    // to be alive after Attach.
    image.GetTile(0)->pixels[7 * 32] = 9;  // still the image's block (ASan would object)
    EXPECT_EQ(image.GetTile(0)->pixels[7 * 32], 9);
    EXPECT_EQ(image.GetTile(2)->top, 32);
}

TEST_F(AttachTest, CopiedTilesOwnTheirBytes) {
    auto engine = Build(0x413, 5, 40);
    uint8_t* row33 = engine->GetBuffer()->RowPointer(33);
    // Written before Attach, so that a true copy has to contain it.
    row33[2] = 77;
    {
        CImage image;
        ASSERT_TRUE(image.Attach(engine.get(), true));
        const CImageTile* second = image.GetTile(1);
        EXPECT_TRUE(second->ownsPixels);
        EXPECT_NE(second->pixels, engine->GetBuffer()->GetChunks()[1].data);
        // Row 33 is the second row of the tile that starts at row 32, hence row 1 within the tile.
        EXPECT_EQ(second->pixels[1 * second->GetRowBytes() + 2], 77);
    }
    // The image and its copied tiles are gone by now; had they owned the engine's bytes, this read
    // would touch freed memory.
    EXPECT_EQ(row33[2], 77);  // the engine image's memory is left alone
}

}  // namespace
}  // namespace ui::image
