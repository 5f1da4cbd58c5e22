/*
 * Checks how a TileNeighbourhood reads pixel rows, both from a tile that keeps a row in separate
 * blocks and from one with a single pixel buffer. ForEachPiece passes a callback each contiguous
 * stretch with its column range, while GatherRow joins the stretches into one buffer. The pixels
 * belong to the test or its tile and are set up before the neighbourhood is built over them.
 */
#include "image/TileNeighbourhood.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/CImageTileInfo.h"
#include "image/PixelTypes.h"

namespace ui::image {
namespace {

// A 5-pixel-wide, one-row tile whose pixels lie in two separate blocks (columns 0..1 and
// 2..4), as a tile that looks into other tiles keeps them.
class SplitTile : public CImageTileInfo<RRGGBB8Info, CImageTileBuffer<RRGGBB8Info>> {
public:
    // The blocks hold 10 to 15 and 20 to 28, so a byte's value tells which block it came from.
    SplitTile() : CImageTileInfo(nullptr) {
        right = 5;
        bottom = 1;
        for (int i = 0; i < 6; ++i)
            first[i] = static_cast<uint8_t>(10 + i);
        for (int i = 0; i < 9; ++i)
            second[i] = static_cast<uint8_t>(20 + i);
    }
    bool HasRows() const override { return true; }
    // Sets end to the column just past the run that holds x. For x = 3 it returns the second block
    // plus 3 bytes and an end of 5.
    const uint8_t* RowRun(int32_t x, int32_t, int32_t* end) const override {
        *end = x < 2 ? 2 : 5;
        return x < 2 ? first.data() + x * 3 : second.data() + (x - 2) * 3;
    }

    std::array<uint8_t, 6> first{};
    std::array<uint8_t, 9> second{};
};

TEST(TileNeighbourhoodTest, RowsKeptApartAreReadInTheirRuns) {
    SplitTile tile;
    const TileNeighbourhood hood(tile, 1);
    std::vector<uint8_t> row(15, 0);
    // Columns 1 to 4 at 3 bytes each fill 12 of the 15 bytes, crossing from one block to the other
    // after the first pixel.
    hood.GatherRow(0, 1, 5, 3, row.data());
    const std::vector<uint8_t> expected = {13, 14, 15, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 12), expected);
    std::vector<std::array<int32_t, 2>> pieces;
    hood.ForEachPiece(0, 0, 5, [&](int32_t from, int32_t to, const uint8_t*) {
        pieces.push_back({from, to});
    });
    EXPECT_EQ(pieces, (std::vector<std::array<int32_t, 2>>{{0, 2}, {2, 5}}));
}

// A plain tile's row is one piece; a tile without pixels gives a null piece.
TEST(TileNeighbourhoodTest, PlainRowsAreOnePiece) {
    CImageTileInfo<RRGGBB8Info, CImageTileBuffer<RRGGBB8Info>> tile(nullptr);
    tile.right = 4;
    tile.bottom = 2;
    tile.buffer.rowStride = 12;
    std::vector<uint8_t> pixels(24);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);
    tile.pixels = pixels.data();
    const TileNeighbourhood hood(tile, 1);
    int calls = 0;
    hood.ForEachPiece(1, 1, 4, [&](int32_t from, int32_t to, const uint8_t* p) {
        ++calls;
        EXPECT_EQ(from, 1);
        EXPECT_EQ(to, 4);
        // Row 1 starts at byte 12 and column 1 is 3 bytes further. Comparing addresses shows that
        // the piece points into the tile's own pixels, not a copy.
        EXPECT_EQ(p, pixels.data() + 12 + 3);
    });
    EXPECT_EQ(calls, 1);
    tile.pixels = nullptr;
    const TileNeighbourhood empty(tile, 1);
    empty.ForEachPiece(0, 0, 4, [&](int32_t, int32_t, const uint8_t* p) { EXPECT_EQ(p, nullptr); });
}

}  // namespace
}  // namespace ui::image
