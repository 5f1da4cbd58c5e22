#pragma once
// How the scaling kernels see one source tile together with its eight neighbours, so that
// tiles processed one by one, in any order and on any thread, join without seams.
// Positions are in the centre tile's coordinates: x < 0 lies in the left-hand neighbours,
// x >= width in the right-hand ones, and the same for y with the neighbours above and below.

#include <algorithm>
#include <cstdint>

#include "image/CImageTile.h"

namespace ui::image {

// How far ahead of the row it reads a scan asks for its rows (TileNeighbourhood::PrefetchRow).
inline constexpr int32_t kPrefetchRows = 2;

// One tile as a kernel reads or writes it.
struct TileWindow {
    const CImageTile* tile = nullptr;  // null for a missing neighbour
    int32_t width = 0;
    int32_t height = 0;

    TileWindow() = default;
    explicit TileWindow(const CImageTile* t);
    // Whether rows can be reached: the tile has pixels or its image an engine image.
    bool HasPixels() const;
    // Row y of the tile: through the attached engine image when the tile's image has one,
    // else in the tile's own pixels; null when the tile has neither.
    uint8_t* Row(int32_t y) const;
};

class TileNeighbourhood {
public:
    // The centre tile and the neighbours within reach. A range reaches into a neighbour only
    // when there is one on that side, and never further than that neighbour's size.
    TileNeighbourhood(const CImageTile& centre, int32_t reach);

    const TileWindow& Centre() const { return windows_[1][1]; }

    // Copies pixels [x0, x1) of row y (pixelBytes each) into out. The row and the columns
    // must lie inside the ranges below.
    void GatherRow(int32_t y, int32_t x0, int32_t x1, int32_t pixelBytes, uint8_t* out) const;

    // Calls piece(from, to, pixels) for every part [from, to) of row y's columns [x0, x1)
    // that lies side by side in one tile's memory (CImageTile::RowRun), left to right; pixels
    // is the first byte of column `from`, or null when the tile has no pixels there (a caller
    // outside the ranges).
    template <class Piece>
    void ForEachPiece(int32_t y, int32_t x0, int32_t x1, Piece&& piece) const {
        const int32_t band = y < 0 ? 0 : (y < Centre().height ? 1 : 2);
        const int32_t width = Centre().width;
        // Columns [from, to) come from the window in column slot `side`, whose column 0 lies
        // at `origin` in the centre's coordinates, in as many pieces as the tile keeps apart
        // in memory (one for a plain tile).
        const auto part = [&](int side, int32_t from, int32_t to, int32_t origin) {
            const TileWindow& w = windows_[band][side];
            if (from < to && (w.tile == nullptr || !w.HasPixels())) {
                piece(from, to, static_cast<const uint8_t*>(nullptr));
                return;
            }
            const int32_t row = band == 0 ? y + w.height : (band == 1 ? y : y - Centre().height);
            while (from < to) {
                int32_t end = 0;
                const uint8_t* pixels = w.tile->RowRun(from - origin, row, &end);
                const int32_t stop = std::max(from + 1, std::min(to, end + origin));
                piece(from, stop, pixels);
                from = stop;
            }
        };
        part(0, x0, std::min(x1, 0), -windows_[band][0].width);
        part(1, std::max(x0, 0), std::min(x1, width), 0);
        part(2, std::max(x0, width), x1, width);
    }

    // Asks the processor to bring row y's columns [firstColumn, endColumn) into its caches;
    // nothing for a row outside [firstRow, endRow). A scan that asks for a row a few rows
    // ahead of the one it reads keeps the memory busy while it computes: the tiles' rows
    // lie apart, and the small pieces of the neighbours left and right defeat the
    // processor's own look-ahead.
    void PrefetchRow(int32_t y, int32_t pixelBytes) const;

    int32_t firstRow = 0, endRow = 0;        // readable rows [firstRow, endRow)
    int32_t firstColumn = 0, endColumn = 0;  // readable columns [firstColumn, endColumn)

private:
    TileWindow windows_[3][3];  // [dy + 1][dx + 1]
};

}  // namespace ui::image
