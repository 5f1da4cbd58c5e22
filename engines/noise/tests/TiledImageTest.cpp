/*
 * Pins down how a picture is cut into tiles, how its pixels reach them, and how the work is split
 * over threads. CreateTiles needs only the size and layout of a TiledWorkingImage, so its tests
 * set those fields by hand and check rectangles, strides and buffer sizes. The BuildTiledImage
 * tests start from a generated source picture instead and compare tile samples with the colour
 * function that filled it. RunInThreadBatches is tested alone, with atomic counters shared by its
 * calls.
 */
#include "engines/noise/TiledImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "engines/noise/tests/SourceImages.h"

namespace dm = qv::filter::dm;

namespace {

using Span = std::pair<int32_t, int32_t>;

// Both axes follow the same rule. For a height of 2100, two full tiles would leave 52 rows, fewer
// than 512, so the last tile runs from 1024 to 2100 and is taller than the nominal size.
TEST(CreateTiles, RemaindersBelowHalfATileJoinTheLastTile) {
    struct Case {
        int32_t w, h;
        std::vector<Span> columns, rows;
    } const cases[] = {
        // 952 columns remain at 2048: less than 1.5 tiles, so one last column.
        {3000, 2100, {{0, 1024}, {1024, 2048}, {2048, 3000}}, {{0, 1024}, {1024, 2100}}},
        // 1500 - 1024 = 476 < 512: one row of tiles.
        {2500, 1500, {{0, 1024}, {1024, 2500}}, {{0, 1500}}},
        {1500, 1500, {{0, 1500}}, {{0, 1500}}},
        {100, 100, {{0, 100}}, {{0, 100}}},
        // 1536 - 1024 = 512, exactly half a tile: a tile of its own.
        {1536, 1, {{0, 1024}, {1024, 1536}}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        dm::TiledWorkingImage image;
        image.width = c.w;
        image.height = c.h;
        image.layout = dm::TileLayout::kInterleaved8;
        ASSERT_TRUE(dm::CreateTiles(&image, 1024, 1024));
        ASSERT_EQ(image.columns, int32_t(c.columns.size()));
        ASSERT_EQ(image.rows, int32_t(c.rows.size()));
        ASSERT_EQ(image.tiles.size(), c.columns.size() * c.rows.size());
        // Tiles are stored row by row, so index = row x columns + column. In the 3000 x 2100 case
        // tile 4 is column 4 % 3 = 1 of row 4 / 3 = 1.
        for (size_t i = 0; i < image.tiles.size(); ++i) {
            const dm::WorkingImageTile& t = *image.tiles[i];
            const Span col = c.columns[i % c.columns.size()];
            const Span row = c.rows[i / c.columns.size()];
            EXPECT_EQ(t.index, int32_t(i));
            EXPECT_EQ(t.column, int32_t(i % c.columns.size()));
            EXPECT_EQ(t.row, int32_t(i / c.columns.size()));
            EXPECT_EQ(Span(t.left, t.right), col);
            EXPECT_EQ(Span(t.top, t.bottom), row);
            EXPECT_EQ(t.owner, &image);
        }
    }
}

// Interleaved rows are padded to a multiple of four bytes, planar rows are not. The step is the
// distance in bytes between neighbouring samples of one channel, and a planar buffer holds three
// planes one after another. The 3 columns beyond 1024 join the single tile.
TEST(CreateTiles, StrideAndBufferFollowTheLayout) {
    struct Case {
        dm::TileLayout layout;
        int32_t stride, step;
        size_t bytes;
    } const cases[] = {
        {dm::TileLayout::kInterleaved8, 3084, 3, 3084 * 5},   // 3 x 1027 = 3081 -> 3084
        {dm::TileLayout::kInterleaved16, 6164, 6, 6164 * 5},  // 6162 -> 6164
        {dm::TileLayout::kPlanar8, 1027, 1, 1027 * 5 * 3},
        {dm::TileLayout::kPlanar16, 2054, 2, 2054 * 5 * 3},
    };
    for (const Case& c : cases) {
        dm::TiledWorkingImage image;
        image.width = 1027;
        image.height = 5;
        image.layout = c.layout;
        ASSERT_TRUE(dm::CreateTiles(&image, 1024, 1024));
        ASSERT_EQ(image.tiles.size(), 1u);
        EXPECT_EQ(image.tiles[0]->rowStride, c.stride);
        EXPECT_EQ(image.tiles[0]->sampleStep, c.step);
        EXPECT_EQ(image.tiles[0]->pixels.size(), c.bytes);
    }
}

TEST(CreateTiles, RefusesWhatItCannotCut) {
    dm::TiledWorkingImage image;
    image.width = 10;
    image.height = 10;
    image.layout = dm::TileLayout::kUnset;
    EXPECT_FALSE(dm::CreateTiles(&image, 1024, 1024));
    // With a valid layout in place, the channel count is the one thing left to refuse.
    image.layout = dm::TileLayout::kPlanar8;
    image.channels = 4;
    EXPECT_FALSE(dm::CreateTiles(&image, 1024, 1024));
    EXPECT_TRUE(image.tiles.empty());
    EXPECT_FALSE(dm::CreateTiles(nullptr, 1024, 1024));
}

class BuildTiledImageTest : public ::testing::Test {
protected:
    BuildTiledImageTest() : device(qv::parallel::CreateCpuDevice("test")) {}

    // A colour that tells every position and channel apart.
    static dmtest::Rgb16 Colour(int32_t x, int32_t y) {
        // The low bytes 0x11, 0x22 and 0x33 differ by channel, so a 16-bit copy that drops them or
        // swaps channels shows. Colour(1, 0) is 0x0711, 0x0122, 0x0E33; an 8-bit layout keeps
        // 0x07, 0x01, 0x0E.
        return {((x * 7 + y) & 0xFF) << 8 | 0x11, ((x + y * 3) & 0xFF) << 8 | 0x22,
                ((x * 5 + y * 11 + 9) & 0xFF) << 8 | 0x33};
    }

    // Sources get this as a raw pointer. They are locals of the test bodies, so they are gone
    // before the fixture releases the device.
    std::unique_ptr<qv::parallel::xcpu_device> device;
};

// Every source layout reaches the tiles as R, G, B in its own channel order, alpha left out,
// 8-bit layouts as their bytes and 16-bit layouts as their words; 70 rows cross chunks.
TEST_F(BuildTiledImageTest, EveryLayoutGivesRgbTiles) {
    const int32_t formats[] = {0x501,  0x502,  0x603,  0x909,  0x90a,  0xa0b,  0x1504, 0x1505,
                               0x1506, 0x1507, 0x1608, 0x190c, 0x190d, 0x190e, 0x190f, 0x1a10};
    const int32_t w = 37, h = 70;
    for (int32_t format : formats) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        auto source = dmtest::MakeSource(device.get(), w, h, format, Colour);
        ASSERT_NE(source, nullptr);
        dm::TiledWorkingImage image;
        ASSERT_TRUE(dm::BuildTiledImage(source.get(), &image));
        // In these format codes bit 0x800 marks two-byte channels and bit 0x200 marks planes:
        // 0xa0b has both, 0x502 neither.
        const bool sixteen = (format & 0x800) != 0;
        const bool planar = (format & 0x200) != 0;
        EXPECT_EQ(image.layout,
                  planar
                      ? (sixteen ? dm::TileLayout::kPlanar16 : dm::TileLayout::kPlanar8)
                      : (sixteen ? dm::TileLayout::kInterleaved16 : dm::TileLayout::kInterleaved8));
        // Three channels are counted even for a four-channel source, as alpha is not carried over.
        EXPECT_EQ(image.bitsPerPixel, sixteen ? 48 : 24);
        ASSERT_EQ(image.tiles.size(), 1u);
        const dm::WorkingImageTile& tile = *image.tiles[0];
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const dmtest::Rgb16 c = Colour(x, y);
                const int32_t want[3] = {c.r, c.g, c.b};
                for (int k = 0; k < 3; ++k) {
                    // Planar tiles keep channel k in plane k at index x; interleaved ones use
                    // plane 0 at 3x + k. For x = 2, k = 1 that is index 2 of plane 1, or index 7.
                    const uint8_t* row = tile.Row(planar ? k : 0, y);
                    const int64_t i = planar ? x : 3 * x + k;
                    int32_t got;
                    if (sixteen) {
                        uint16_t v;
                        // The tile buffer is a vector of bytes, so a 16-bit sample is copied out
                        // rather than read through a cast pointer.
                        std::memcpy(&v, row + 2 * i, 2);
                        got = v;
                    } else {
                        got = row[i];
                    }
                    ASSERT_EQ(got, sixteen ? want[k] : want[k] >> 8)
                        << "x " << x << " y " << y << " channel " << k;
                }
            }
        }
    }
}

TEST_F(BuildTiledImageTest, TilesOfALargerImageHoldTheirOwnRectangle) {
    auto source = dmtest::MakeSource(device.get(), 2500, 40, 0x502, Colour);
    ASSERT_NE(source, nullptr);
    dm::TiledWorkingImage image;
    ASSERT_TRUE(dm::BuildTiledImage(source.get(), &image));
    ASSERT_EQ(image.tiles.size(), 2u);  // 0..1024 and 1024..2500
    const dm::WorkingImageTile& second = *image.tiles[1];
    EXPECT_EQ(second.left, 1024);
    EXPECT_EQ(second.Width(), 1476);
    // Row and sample index count from the tile's own corner: its column 1475 is image column 2499.
    // The red byte there is (2499 x 7 + 39) & 0xFF = 124.
    const uint8_t* row = second.Row(0, 39);
    const dmtest::Rgb16 c = Colour(1024 + 1475, 39);
    EXPECT_EQ(row[3 * 1475], c.r >> 8);
    EXPECT_EQ(row[3 * 1475 + 2], c.b >> 8);
    // The maxima run over all tiles, so the widened last one sets the width, not the nominal 1024.
    EXPECT_EQ(dm::MaxTileWidth(image), 1476);
    EXPECT_EQ(dm::MaxTileHeight(image), 40);
}

TEST_F(BuildTiledImageTest, RefusesFormatsWithoutRgbFlags) {
    dm::TiledWorkingImage image;
    EXPECT_FALSE(dm::BuildTiledImage(nullptr, &image));
    // None of these codes has bit 0x100 or 0x200, while each format accepted above has one of
    // them. The source itself can be built, so the refusal comes from BuildTiledImage.
    for (int32_t format : {0x413, 0x814, 0x3811}) {
        auto source = dmtest::MakeSource(device.get(), 8, 8, format,
                                         [](int32_t, int32_t) { return dmtest::Rgb16{}; });
        ASSERT_NE(source, nullptr);
        EXPECT_FALSE(dm::BuildTiledImage(source.get(), &image)) << std::hex << format;
        EXPECT_TRUE(image.tiles.empty());
        EXPECT_FALSE(dm::BuildTiledImage(source.get(), nullptr));
    }
}

TEST(RunInThreadBatches, NeverRunsMoreThanABatchAtOnce) {
    // hardware_concurrency may return 0 when the count is unknown; the limit is still at least 2.
    EXPECT_EQ(dm::CopyThreadLimit(), int32_t(std::max(2u, std::thread::hardware_concurrency())));
    for (int32_t batch : {1, 2, 3, 5}) {
        std::atomic<int32_t> active{0}, peak{0};
        // Atomics can be neither copied nor moved, so the vector gets its full size at once.
        // Eleven calls leave a short last batch for sizes 2, 3 and 5, such as 5 + 5 + 1.
        std::vector<std::atomic<int32_t>> runs(11);
        dm::RunInThreadBatches(11, batch, [&](int32_t i) {
            const int32_t now = ++active;
            int32_t seen = peak.load();
            // A failed exchange reloads seen, so the loop goes on only while this count is still
            // the higher one. If now is 3 and another thread has just stored 4, seen becomes 4 and
            // the peak stays.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // Holding each call open for a while lets calls overlap; instant ones could finish one
            // by one and hide too large a batch.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++runs[size_t(i)];
            --active;
        });
        // Only an upper bound is certain, since the scheduler may let fewer calls overlap. Reading
        // the counters here relies on all threads having finished when RunInThreadBatches returns.
        EXPECT_LE(peak.load(), batch);
        for (const auto& r : runs) {
            EXPECT_EQ(r.load(), 1);
        }
    }
}

}  // namespace
