/*
 * Checks how engine images become tiled view images: built from nothing, refreshed in place,
 * written in part, or viewed through a grid over the engine's own rows. Fill encodes a
 * position-dependent pattern into an engine image, the function under test moves it into tiles,
 * and ExpectDisplayPixels works out each expected row again from the same pattern or from the
 * engine's bytes. The remaining tests cover tile widths, which tiles lose their cached bitmaps,
 * blending through a mask, and the input that must be refused.
 */
#include "ui/viewer/XImageToViewImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "compute/YccPixel.h"
#include "compute/tests/LayoutFixture.h"
#include "compute/xBuffer.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"
#include "platform/loop/UiLoop.h"
#include "platform/ui/DisplayBitmap.h"
#include "ui/viewer/CViewImage.h"

namespace {

using qv::filter::xImage;
using qv::filter::generic::test::LayoutCase;
using qv::filter::generic::test::Sample4;
using ui::image::CImage;
using ui::image::CImageTile;

// A byte of the test pattern: the same (x, y, channel) always gives the same byte.
uint8_t Pattern(int64_t x, int64_t y, int channel) {
    // Multiplication binds tighter than the exclusive or, and the unsigned arithmetic wraps by
    // definition, so the hash is the same on every run. Adding 1 to the channel keeps channel 0
    // from contributing nothing. The top byte is returned because the last multiplication mixes
    // the high bits best.
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^
                 static_cast<uint32_t>(channel + 1) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return static_cast<uint8_t>(h >> 24);
}

// The display byte is the high byte of a 16-bit sample; the low byte differs from it so
// that a reader taking the wrong byte is seen.
int32_t Sample(const LayoutCase& layout, int64_t x, int64_t y, int channel) {
    // For example, a pattern byte of 0x12 gives the 16-bit sample 0x1248, since 0x12 ^ 0x5A is
    // 0x48. The two bytes differ for every value because the constant is not zero.
    const int32_t v = Pattern(x, y, channel);
    return layout.bytesPerSample == 1 ? v : (v << 8) | (v ^ 0x5A);
}

// The engine image's bytes of row y, in memory order, from column 0.
std::vector<uint8_t> EngineRowBytes(const xImage& image, int32_t y) {
    // The length counts all channels, which describes one row of pixels only where the channels
    // are interleaved. Both users of the result take pixels from it only for layouts that are not
    // planar.
    const size_t bytes = image.GetWidth() * image.GetChannels() * image.GetBytesPerChannel();
    const uint8_t* row = image.GetBuffer()->RowPointer(y);
    return std::vector<uint8_t>(row, row + bytes);
}

class XImageToViewImageTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // application.
    void SetUp() override { ASSERT_TRUE(qv::platform::EnsureHeadlessApplication()); }

    // The image borrows the fixture's device, so it must not outlive the fixture. Memory starts as
    // zeros, and some tests rely on that instead of calling Fill.
    std::unique_ptr<xImage> Engine(int32_t format, uint64_t width, uint64_t height) {
        return std::unique_ptr<xImage>(qv::filter::xImageBuilder()
                                           .SetDevice(device.get())
                                           .SetWidth(width)
                                           .SetHeight(height)
                                           .SetFormat(format)
                                           .SetZeroFill(true)
                                           .Build());
    }

    // Fills every row of an engine image of this layout with the pattern.
    void Fill(xImage& image, const LayoutCase& layout) {
        for (int32_t y = 0; y < static_cast<int32_t>(image.GetHeight()); ++y) {
            std::vector<Sample4> pixels;
            for (uint64_t x = 0; x < image.GetWidth(); ++x) {
                const auto xi = static_cast<int64_t>(x);
                // Four samples go in for each pixel whatever the layout's channel count, so one
                // loop serves grey, three-channel and four-channel formats.
                pixels.push_back({Sample(layout, xi, y, 0), Sample(layout, xi, y, 1),
                                  Sample(layout, xi, y, 2), Sample(layout, xi, y, 3)});
            }
            // Rows are stored in chunks, and within a chunk the planes lie chunk.rows *
            // chunk.rowBytes bytes apart. The distance has to be asked for per row, because a
            // short last chunk has a smaller one.
            const qv::parallel::ChunkInfo chunk = image.GetBuffer()->GetChunkInfo(y);
            qv::filter::generic::test::EncodePixels(
                layout, pixels, image.GetBuffer()->RowPointer(y),
                static_cast<int64_t>(chunk.rows * chunk.rowBytes));
        }
    }

    // Appends the display pixel a tile of pixelBytes must hold for pixel (x, y).
    static void AppendDisplayPixel(const LayoutCase& layout, int64_t x, int64_t y, int pixelBytes,
                                   std::vector<uint8_t>& out) {
        // A grey image has one channel, which must show up in blue, green and red alike.
        const bool grey = layout.order == "Y";
        const auto byte = [&](int channel) {
            return static_cast<uint8_t>(Pattern(x, y, grey ? 0 : channel));
        };
        // Display pixels are stored blue, green, red, while the pattern's channels count from red,
        // hence 2, 1, 0.
        out.insert(out.end(), {byte(2), byte(1), byte(0)});
        // A layout without alpha must come out opaque, so its fourth byte is 255.
        if (pixelBytes == 4)
            out.push_back(layout.order.find('A') == std::string::npos ? 255 : byte(3));
    }

    // Every pixel of every tile of view as the layout's engine image must give it.
    static void ExpectDisplayPixels(const xImage& engine, const LayoutCase& layout,
                                    const CImage& view) {
        for (int32_t i = 0; i < view.TileCount(); ++i) {
            const CImageTile* tile = view.GetTile(i);
            const int32_t n = tile->GetPixelBytes();
            // When the tile's pixel is as large as the engine's interleaved pixel, the bytes are
            // expected unchanged, in the engine's own channel order. An 8-bit ARGB image (4 * 1
            // bytes) is therefore copied into 4-byte tiles as A, R, G, B, but converted to B, G, R
            // for 3-byte tiles.
            const bool copied =
                !layout.planar && uint64_t(n) == engine.GetChannels() * engine.GetBytesPerChannel();
            for (int32_t r = 0; r < tile->Height(); ++r) {
                // Rows and columns inside a tile count from its own corner, whereas the pattern
                // and the engine use whole-image positions, so top and left are added.
                const int32_t y = tile->top + r;
                const uint8_t* row = tile->pixels + r * tile->GetRowBytes();
                const std::vector<uint8_t> engineRow = EngineRowBytes(engine, y);
                std::vector<uint8_t> want;
                for (int32_t x = 0; x < tile->Width(); ++x) {
                    const int64_t ix = tile->left + x;
                    if (copied) {
                        want.insert(want.end(), engineRow.begin() + ix * n,
                                    engineRow.begin() + (ix + 1) * n);
                    } else {
                        AppendDisplayPixel(layout, ix, y, n, want);
                    }
                }
                // Only want.size() bytes are compared, so any padding at the end of a tile row is
                // ignored.
                ASSERT_EQ(std::vector<uint8_t>(row, row + want.size()), want)
                    << std::hex << layout.format << std::dec << " tile " << i << " row " << y
                    << " in " << n << "-byte pixels";
            }
        }
    }

    // Being a member, the device is created before each test body and destroyed after it, when the
    // images made in the body are already gone.
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("cpu")};
};

template <class P>
void ExpectHeader(const CImage& view, int32_t format, int32_t bits, int32_t channels) {
    // The size and the tile count are fixed for a 1536 by 34 image, so this check fits only views
    // built from that size. Bits and channels are passed in because they follow the engine image,
    // not the tile's pixel size.
    EXPECT_EQ(view.formatCode, format);
    EXPECT_EQ(view.bitsPerPixel, bits);
    EXPECT_EQ(view.channels, channels);
    EXPECT_EQ(view.width, 1536);
    EXPECT_EQ(view.height, 34);
    EXPECT_FALSE(view.flipped);
    EXPECT_EQ(view.TileCount(), 2);  // 1024 and 512 wide
}

TEST_F(XImageToViewImageTest, EveryRgbAndGreyFormatFillsBothViewKinds) {
    // 34 rows lie in two chunks (32 and 2 rows), whose planes lie differently far apart.
    struct Expected {
        // Pairs an engine format with the formatCode its view must carry.
        int32_t format, viewFormat;
    } mapped[] = {
        {0x413, ui::image::kFormatMask8},
        {0x814, ui::image::kFormatMask16},
        {0x501, 1},
        {0x502, 1},
        {0x603, 1},
        {0x909, 2},
        {0x90a, 2},
        {0xa0b, 2},
        {0x1504, 1},
        {0x1505, 1},
        {0x1506, 1},
        {0x1507, 1},
        {0x1608, 1},
        {0x190c, 2},
        {0x190d, 2},
        {0x190e, 2},
        {0x190f, 2},
        {0x1a10, 2},
    };
    std::vector<LayoutCase> layouts = qv::filter::generic::test::AllRgbLayouts();
    // Format 0x818 is left out because the build refuses it, which
    // FormatsWithoutATiledFormAreRefused checks.
    for (const LayoutCase& grey : qv::filter::generic::test::GreyLayouts())
        if (grey.format != 0x818)
            layouts.push_back(grey);
    // A layout added without its row in the table is caught here, before the lookup below
    // dereferences what find_if returns.
    ASSERT_EQ(layouts.size(), std::size(mapped));
    for (const LayoutCase& layout : layouts) {
        auto engine = Engine(layout.format, 1536, 34);
        ASSERT_NE(engine, nullptr);
        Fill(*engine, layout);
        const auto bits = static_cast<int32_t>(engine->GetBitsPerPixel());
        const auto channels = static_cast<int32_t>(engine->GetChannels());
        const int32_t viewFormat =
            std::find_if(std::begin(mapped), std::end(mapped), [&](const Expected& e) {
                return e.format == layout.format;
            })->viewFormat;

        CViewImage<RRGGBB8Info> rgb;
        // The 3-byte view and the 4-byte view take different paths for the same engine image:
        // interleaved 8-bit BGR, for instance, is copied into the first and converted for the
        // second.
        ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &rgb, false))
            << std::hex << layout.format;
        ExpectHeader<RRGGBB8Info>(rgb, viewFormat, bits, channels);
        ExpectDisplayPixels(*engine, layout, rgb);

        CViewImage<RRGGBBAA8Info> rgba;
        ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &rgba, false));
        ExpectDisplayPixels(*engine, layout, rgba);

        // The refresh writes the same pixels into the tiles it finds.
        for (int32_t i = 0; i < rgba.TileCount(); ++i) {
            // Zeroing the tiles first means a refresh that returned true without writing would
            // fail the comparison after it.
            CImageTile* tile = rgba.GetTile(i);
            std::memset(tile->pixels, 0, static_cast<size_t>(tile->GetRowBytes() * tile->Height()));
        }
        ASSERT_TRUE(CopyXImageToViewImageTiles(engine.get(), &rgba));
        ExpectDisplayPixels(*engine, layout, rgba);
    }
}

TEST_F(XImageToViewImageTest, WorkingPixelsAreShownThroughTheInverseMatrix) {
    auto engine = Engine(qv::filter::generic::kYccFormat, 1100, 35);
    ASSERT_NE(engine, nullptr);
    for (int32_t y = 0; y < 35; ++y) {
        // A working pixel is four 16-bit words, which is where the factor 4 and the 64 bits per
        // pixel come from.
        auto* words = reinterpret_cast<uint16_t*>(engine->GetBuffer()->RowPointer(y));
        for (int32_t x = 0; x < 1100; ++x) {
            uint16_t* p = words + x * 4;
            // The factors spread pattern bytes 0 to 255 over wide, partly negative ranges: the
            // first value runs from -2000 to 41860, the next two from -22000 to 21350. The last
            // runs from 0 to 32640 and so stays within 15 bits.
            qv::filter::generic::StoreYcc(p, Pattern(x, y, 0) * 172 - 2000,
                                          Pattern(x, y, 1) * 170 - 22000,
                                          Pattern(x, y, 2) * 170 - 22000, Pattern(x, y, 3) * 128);
        }
    }
    CViewImage<RRGGBBAA8Info> view;
    ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &view, false));
    EXPECT_EQ(view.formatCode, ui::image::kFormatYcc);
    EXPECT_EQ(view.bitsPerPixel, 64);
    ASSERT_EQ(view.TileCount(), 1);  // 1100 = 1024 + 76, which joins the tile
    const CImageTile* tile = view.GetTile(0);
    for (int32_t y = 0; y < 35; ++y) {
        const auto* words = reinterpret_cast<const uint16_t*>(engine->GetBuffer()->RowPointer(y));
        for (int32_t x = 0; x < 1100; ++x) {
            uint8_t bgr[3];
            // The expected colour comes from YccToBgr24 itself, so this test pins the view to that
            // function's output and does not check the matrix numbers.
            qv::filter::generic::YccToBgr24(words + x * 4, bgr);
            const uint8_t* got = tile->pixels + y * tile->GetRowBytes() + x * 4;
            // The fourth byte is expected from the low 15 bits of the pixel's second word, shifted
            // down by 7: 25600 gives 200 and 32640 gives 255. The mask drops the word's top bit,
            // which must not leak into the result.
            ASSERT_EQ(std::vector<uint8_t>(got, got + 4),
                      (std::vector<uint8_t>{bgr[0], bgr[1], bgr[2],
                                            uint8_t((words[x * 4 + 1] & 0x7FFF) >> 7)}))
                << x << ", " << y;
        }
    }
}

TEST_F(XImageToViewImageTest, FormatsWithoutATiledFormAreRefused) {
    for (int32_t format : {0x412, 0x818, 0x4015, 0x4016, 0x4017}) {
        auto engine = Engine(format, 64, 8);
        ASSERT_NE(engine, nullptr);
        CViewImage<RRGGBBAA8Info> view;
        view.width = 64;
        view.height = 8;
        // The view is given tiles beforehand, so that a count of 0 after the refusal shows they
        // were removed and not merely never made.
        ASSERT_TRUE(view.SplitIntoTiles(32, 8, false));
        EXPECT_FALSE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &view, false))
            << std::hex << format;
        EXPECT_EQ(view.TileCount(), 0);  // the old tiles are gone all the same
    }
    CViewImage<RRGGBB8Info> view;
    EXPECT_FALSE(BuildViewImageFromXImage(nullptr, nullptr, nullptr, &view, false));
    auto engine = Engine(0x501, 8, 8);
    EXPECT_FALSE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, nullptr, false));
}

TEST_F(XImageToViewImageTest, RebuildCutsTilesOf1024) {
    // A remainder narrower than 512 joins the last full tile, and one of 512 or more gets its own.
    // 1535 leaves 511 and stays one tile, 1536 leaves 512 and makes two, and 2600 = 2 * 1024 + 552
    // makes three.
    struct Case {
        uint64_t width;
        int32_t tiles;
    } cases[] = {{1535, 1}, {1536, 2}, {2600, 3}, {5 * 1024, 5}};
    for (const Case& c : cases) {
        auto engine = Engine(0x501, c.width, 3);
        CViewImage<RRGGBB8Info> view;
        ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &view, false));
        EXPECT_EQ(view.TileCount(), c.tiles) << c.width;
        // The last tile must end at the image's width, which shows that a joined remainder is
        // covered and not cut off.
        EXPECT_EQ(view.GetTile(c.tiles - 1)->right, static_cast<int32_t>(c.width));
    }
}

TEST_F(XImageToViewImageTest, RefreshDropsTheBitmapsOfChangedTilesOnly) {
    // Two tiles, 1024 and 512 wide; rows 0 and 1, and rows of later bands of rows.
    for (const int32_t changedRow : {1, 70, 99}) {
        SCOPED_TRACE(changedRow);
        // The image is left at zero, since the test needs only a difference between two refreshes.
        // Row 1 is tried in an image of two rows, rows 70 and 99 in one of a hundred, where 99 is
        // the last.
        auto engine = Engine(0x501, 1536, changedRow < 2 ? 2 : 100);
        CViewImage<RRGGBB8Info> view;
        ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &view, false));
        ASSERT_EQ(view.TileCount(), 2);
        auto bitmaps = [&](int32_t i) -> CViewImageTileBase& {
            return *dynamic_cast<CViewImageTileBase*>(view.GetTile(i));
        };
        // The 1 by 1 bitmaps are mere markers: what counts is whether a tile still has one after a
        // refresh, not what it shows.
        for (int32_t i = 0; i < 2; ++i)
            bitmaps(i).SetBitmap(0, qv::platform::CreateDisplayBitmap(
                                        1, 1, 3, std::vector<uint8_t>(4, 0).data(), 4));
        // The same pixels again: both tiles keep what they show.
        ASSERT_TRUE(CopyXImageToViewImageTiles(engine.get(), &view));
        EXPECT_NE(bitmaps(0).GetBitmap(0), nullptr);
        EXPECT_NE(bitmaps(1).GetBitmap(0), nullptr);
        // One byte of one row of the second tile changes: only that tile takes the new
        // pixels and drops its bitmap.
        uint8_t* changed = engine->GetBuffer()->RowPointer(changedRow) + 1535 * 3 + 2;
        *changed = static_cast<uint8_t>(*changed + 1);
        ASSERT_TRUE(CopyXImageToViewImageTiles(engine.get(), &view));
        EXPECT_NE(bitmaps(0).GetBitmap(0), nullptr);
        EXPECT_EQ(bitmaps(1).GetBitmap(0), nullptr);
        const CImageTile* second = view.GetTile(1);
        // Image column 1535 is column 511 of the second tile, because that tile starts at 1024; +
        // 2 picks the pixel's third byte on both sides.
        EXPECT_EQ(second->pixels[second->GetRowBytes() * changedRow + 511 * 3 + 2], *changed);
    }
}

// Odd sizes whose tiles are filled in many bands of rows, the last ones short, copied and
// converted, rebuilt and refreshed: every pixel as the engine image gives it.
TEST_F(XImageToViewImageTest, TallAndOddSizesFillEveryRow) {
    // Only 0x501 is copied into the 3-byte view and only 0x1507 into the 4-byte one; every other
    // pairing in this test is a conversion.
    const LayoutCase layouts[] = {
        {0x501, 1, false, "BGR"},   {0x603, 1, true, "RGB"},   {0x909, 2, false, "BGR"},
        {0x1507, 1, false, "BGRA"}, {0x1a10, 2, true, "RGBA"},
    };
    // 1031 is 1024 + 7 and stays one tile, while 2049 gives a tile of 1024 and one of 1025. A
    // single pixel is the smallest case.
    struct Size {
        uint64_t width, height;
    } sizes[] = {{1, 1}, {7, 301}, {1031, 97}, {2049, 65}};
    for (const LayoutCase& layout : layouts) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(::testing::Message() << std::hex << layout.format << std::dec << " "
                                              << size.width << " x " << size.height);
            auto engine = Engine(layout.format, size.width, size.height);
            ASSERT_NE(engine, nullptr);
            Fill(*engine, layout);
            CViewImage<RRGGBB8Info> rgb;
            ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &rgb, false));
            ExpectDisplayPixels(*engine, layout, rgb);
            CViewImage<RRGGBBAA8Info> rgba;
            ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &rgba, false));
            for (int32_t i = 0; i < rgba.TileCount(); ++i) {
                CImageTile* tile = rgba.GetTile(i);
                std::memset(tile->pixels, 0,
                            static_cast<size_t>(tile->GetRowBytes() * tile->Height()));
            }
            ASSERT_TRUE(CopyXImageToViewImageTiles(engine.get(), &rgba));
            ExpectDisplayPixels(*engine, layout, rgba);
        }
    }
}

// A grid over an engine image's own rows reads what a copy of it holds, tile by tile; pixels
// a copy would convert, or another size, are refused.
TEST_F(XImageToViewImageTest, AGridOverTheRowsReadsWhatACopyHolds) {
    const LayoutCase bgr{0x501, 1, false, "BGR"};
    auto engine = Engine(bgr.format, 2049, 97);
    ASSERT_NE(engine, nullptr);
    Fill(*engine, bgr);
    CViewImage<RRGGBB8Info> copy;
    ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &copy, false));
    // This grid reads the engine image's memory, so the engine image has to live longer; it is
    // declared first and therefore destroyed last.
    CViewImage<RRGGBB8Info> rows;
    // The copy passed in supplies the tile layout the grid must follow, which is why edges and
    // tile counts are compared with it below.
    ASSERT_TRUE(ShowXImageRowsInGrid(engine.get(), copy, rows));
    ASSERT_EQ(rows.TileCount(), copy.TileCount());
    EXPECT_TRUE(rows.AreAllTilesReady());
    for (int32_t i = 0; i < rows.TileCount(); ++i) {
        const CImageTile* tile = rows.GetTile(i);
        const CImageTile* copied = copy.GetTile(i);
        ASSERT_EQ(tile->left, copied->left);
        ASSERT_EQ(tile->bottom, copied->bottom);
        for (int32_t y = 0; y < tile->Height(); ++y) {
            int32_t end = 0;
            // The tile is read through RowRun, one row at a time, and not by stepping through
            // pixels. The comparison takes the tile's full width from the one returned pointer, so
            // the run has to reach the right edge.
            const uint8_t* row = tile->RowRun(0, y, &end);
            ASSERT_NE(row, nullptr);
            ASSERT_EQ(0, std::memcmp(row, copied->pixels + y * copied->GetRowBytes(),
                                     static_cast<size_t>(tile->Width()) * 3))
                << "tile " << i << " row " << y;
        }
    }
    // Converted pixels, another size, none: refused, the grid emptied.
    for (const int32_t format : {0x603, 0x909}) {
        // Planar 0x603 and the 6-byte pixels of 0x909 cannot be read as 3-byte interleaved pixels.
        // On the first pass the grid still holds the tiles from above, so the count of 0 shows
        // that a refusal empties it.
        auto other = Engine(format, 2049, 97);
        EXPECT_FALSE(ShowXImageRowsInGrid(other.get(), copy, rows)) << std::hex << format;
        EXPECT_EQ(rows.TileCount(), 0);
        EXPECT_EQ(rows.source, nullptr);
    }
    // One column less than the 2049 of the layout is enough for a refusal.
    auto smaller = Engine(bgr.format, 2048, 97);
    EXPECT_FALSE(ShowXImageRowsInGrid(smaller.get(), copy, rows));
    EXPECT_FALSE(ShowXImageRowsInGrid(nullptr, copy, rows));
}

// A part of the picture placed in the view writes only the tiles it covers, only where it
// covers them, whether it is copied (interleaved BGR) or converted (planar RGB); the tiles it
// misses keep their bitmaps.
TEST_F(XImageToViewImageTest, APlacedPartFillsOnlyWhatItCovers) {
    for (const LayoutCase& layout :
         {LayoutCase{0x501, 1, false, "BGR"}, LayoutCase{0x603, 1, true, "RGB"}}) {
        SCOPED_TRACE(layout.format);
        // The whole image is never filled, so a view pixel that is not zero later can only have
        // come from the part.
        auto whole = Engine(0x501, 2600, 40);  // three tiles: 1024, 1024 and 552 wide, zero
        CViewImage<RRGGBB8Info> view;
        ASSERT_TRUE(BuildViewImageFromXImage(whole.get(), nullptr, nullptr, &view, false));
        ASSERT_EQ(view.TileCount(), 3);
        auto part = Engine(layout.format, 300, 20);
        Fill(*part, layout);
        for (int32_t i = 0; i < 3; ++i)
            dynamic_cast<CViewImageTileBase*>(view.GetTile(i))
                ->SetBitmap(0, qv::platform::CreateDisplayBitmap(
                                   1, 1, 3, std::vector<uint8_t>(4, 0).data(), 4));
        // The 300 by 20 part lands on columns 900 to 1199 and rows 10 to 29. It crosses the edge
        // at 1024, touching the first two tiles and leaving the third, which starts at 2048,
        // alone.
        ASSERT_TRUE(CopyXImageIntoViewImageTiles(part.get(), &view, 900, 10));
        const auto pixel = [&](int32_t x, int32_t y) {
            // Dividing by 1024 finds the tile only because no remainder was joined here: the last
            // tile is 552 wide, so columns 2048 to 2599 all give index 2.
            const CImageTile* tile = view.GetTile(x / 1024);
            const uint8_t* p =
                tile->pixels + (y - tile->top) * tile->GetRowBytes() + (x - tile->left) * 3;
            return std::vector<uint8_t>(p, p + 3);
        };
        const auto partPixel = [&](int32_t x, int32_t y) {
            std::vector<uint8_t> want;
            // Copied pixels must equal the engine's own bytes, while the planar part must arrive
            // as converted blue, green, red.
            if (!layout.planar) {
                const std::vector<uint8_t> row = EngineRowBytes(*part, y);
                return std::vector<uint8_t>(row.begin() + x * 3, row.begin() + x * 3 + 3);
            }
            AppendDisplayPixel(layout, x, y, 3, want);
            return want;
        };
        const std::vector<uint8_t> zero(3, 0);
        // Across the first tile's right edge, at the part's corners, and just outside it.
        const struct {
            // Positions are in the view. The inside ones are moved back by (900, 10) before the
            // part is consulted, so (1024, 15) is compared with the part's pixel (124, 5).
            int32_t x, y;
            bool inside;
        } cases[] = {{900, 10, true},  {1023, 15, true},  {1024, 15, true}, {1199, 29, true},
                     {899, 10, false}, {1200, 10, false}, {900, 9, false},  {1100, 30, false}};
        for (const auto& c : cases)
            EXPECT_EQ(pixel(c.x, c.y), c.inside ? partPixel(c.x - 900, c.y - 10) : zero)
                << c.x << "," << c.y;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(dynamic_cast<CViewImageTileBase*>(view.GetTile(i))->GetBitmap(0) == nullptr,
                      i < 2)
                << "tile " << i;
        // A part that does not lie inside the view is refused.
        EXPECT_FALSE(CopyXImageIntoViewImageTiles(part.get(), &view, 2301, 0));
        // Each refused position misses by one: 2301 + 300 is 2601 in a width of 2600, 21 + 20 is
        // 41 in a height of 40, and -1 lies left of the view.
        EXPECT_FALSE(CopyXImageIntoViewImageTiles(part.get(), &view, 0, 21));
        EXPECT_FALSE(CopyXImageIntoViewImageTiles(part.get(), &view, -1, 0));
        // 2300 + 300 and 20 + 20 meet the right and bottom edges exactly, which is still inside.
        EXPECT_TRUE(CopyXImageIntoViewImageTiles(part.get(), &view, 2300, 20));
    }
}

TEST_F(XImageToViewImageTest, ThreeChannelsOfAFourChannelImage) {
    const LayoutCase layout{0x1504, 1, false, "ARGB"};
    auto engine = Engine(layout.format, 1536, 34);
    Fill(*engine, layout);
    CViewImage<RRGGBB8Info> view;
    // The final true asks for three channels, so the header reports 3 * 8 = 24 bits although the
    // engine pixel has four channels.
    ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &view, true));
    EXPECT_EQ(view.bitsPerPixel, 24);
    EXPECT_EQ(view.channels, 3);
    ExpectDisplayPixels(*engine, layout, view);  // colour without alpha, never 4 bytes
    const LayoutCase wide{0x190d, 2, false, "RGBA"};
    auto deep = Engine(wide.format, 1600, 40);
    Fill(*deep, wide);
    // The same view is built again from another size and format, so nothing of the first build may
    // remain. Three 16-bit channels make the 48 bits.
    ASSERT_TRUE(BuildViewImageFromXImage(deep.get(), nullptr, nullptr, &view, true));
    EXPECT_EQ(view.bitsPerPixel, 48);
    ExpectDisplayPixels(*deep, wide, view);
}

TEST_F(XImageToViewImageTest, MaskBlendsAPlanarImageOverTheSecond) {
    const LayoutCase layout{0x603, 1, true, "RGB"};
    auto engine = Engine(0x603, 1200, 40);
    auto second = Engine(0x603, 1200, 40);
    auto mask = Engine(0x413, 1200, 40);
    Fill(*engine, layout);
    for (int32_t y = 0; y < 40; ++y) {
        const qv::parallel::ChunkInfo chunk = second->GetBuffer()->GetChunkInfo(y);
        uint8_t* row = second->GetBuffer()->RowPointer(y);
        // Each plane gets one constant, 40, 41 and 42 for red, green and blue, so a blend that
        // mixed up the planes would give a different result.
        for (int plane = 0; plane < 3; ++plane)
            std::memset(row + plane * chunk.rows * chunk.rowBytes, 40 + plane, 1200);
        // The mask value wraps at 256, and since 7 is odd, any 256 neighbouring columns take on
        // every value from 0 to 255.
        uint8_t* m = mask->GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < 1200; ++x)
            m[x] = static_cast<uint8_t>(x * 7 + y);
    }
    // Without a second image the blend is expected to run against black, which the zero for below
    // stands for.
    const xImage* const unders[] = {second.get(), nullptr};
    for (const xImage* under : unders) {
        CViewImage<RRGGBB8Info> view;
        ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), mask.get(), under, &view, false));
        // 1200 leaves a remainder of 176 past 1024, which joins the first tile, so this one tile
        // holds every column.
        const CImageTile* tile = view.GetTile(0);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 1200; ++x) {
                const int32_t m = mask->GetBuffer()->RowPointer(y)[x];
                std::vector<uint8_t> top;
                AppendDisplayPixel(layout, x, y, 3, top);
                for (int c = 0; c < 3; ++c) {
                    const int32_t below = under != nullptr ? 40 + (2 - c) : 0;  // B, G, R
                    // The shift divides by 256 while the weights add up to 255, so even a full
                    // mask darkens slightly: a top value of 200 with m = 255 gives 51000 >> 8 =
                    // 199, and 42 below with m = 0 gives 41. Dividing by 255 would break this
                    // exact comparison.
                    ASSERT_EQ(tile->pixels[y * tile->GetRowBytes() + x * 3 + c],
                              (below * (255 - m) + top[c] * m) >> 8)
                        << x << ", " << y << ", " << c;
                }
            }
    }
    // A mask that does not fit is refused.
    auto small = Engine(0x413, 100, 40);
    CViewImage<RRGGBB8Info> view;
    EXPECT_FALSE(BuildViewImageFromXImage(engine.get(), small.get(), second.get(), &view, false));
}

TEST_F(XImageToViewImageTest, RefreshRefusals) {
    auto engine = Engine(0x501, 64, 8);
    CViewImage<RRGGBB8Info> view;
    EXPECT_FALSE(CopyXImageToViewImageTiles(engine.get(), &view));  // no tiles yet
    ASSERT_TRUE(BuildViewImageFromXImage(engine.get(), nullptr, nullptr, &view, false));
    EXPECT_TRUE(CopyXImageToViewImageTiles(engine.get(), &view));
    // Starting from true means that the false expected below can only come from the call. The join
    // comes before the read, so the two threads never touch the flag at once.
    bool fromWorker = true;
    std::thread([&] { fromWorker = CopyXImageToViewImageTiles(engine.get(), &view); }).join();
    EXPECT_FALSE(fromWorker);  // only the user-interface thread refreshes
    // One extra column is enough for a refusal: a refresh needs a view of the engine image's size
    // and does not cut new tiles.
    auto wider = Engine(0x501, 65, 8);
    EXPECT_FALSE(CopyXImageToViewImageTiles(wider.get(), &view));
    auto deeper = Engine(0x909, 64, 8);
    EXPECT_FALSE(CopyXImageToViewImageTiles(deeper.get(), &view));  // 48 bits, not 24
    EXPECT_FALSE(CopyXImageToViewImageTiles(nullptr, &view));
    EXPECT_FALSE(CopyXImageToViewImageTiles(engine.get(), nullptr));
    // Tiles that would view a pixel block the view does not have hold nothing to write to.
    CViewImage<RRGGBB8Info> noBlock;
    noBlock.width = 64;
    noBlock.height = 8;
    ASSERT_TRUE(noBlock.SplitIntoTiles(1024, 1024, true));
    EXPECT_FALSE(CopyXImageToViewImageTiles(engine.get(), &noBlock));
    // Tiles of 16-bit pixels can take neither a copy of 8-bit pixels nor display pixels.
    CImage deep;
    // Size, channels and bits per pixel are set to match the 8-bit engine image, so those checks
    // cannot be what refuses this view.
    deep.channels = 3;
    deep.bitsPerPixel = 24;
    deep.formatCode = ui::image::kFormat16Bit;
    deep.width = 64;
    deep.height = 8;
    ASSERT_TRUE(deep.SplitIntoTiles(1024, 1024, false));
    EXPECT_FALSE(CopyXImageToViewImageTiles(engine.get(), &deep));
}

}  // namespace
