/*
 * Presents a centre tile and its neighbours as one row-addressed surface. The constructor fixes
 * the readable ranges; GatherRow and PrefetchRow then walk a row through ForEachPiece, which
 * splits it where a tile or its contiguous memory ends. Only tile pointers are kept, so the tiles
 * must outlive the object.
 */
#include "image/TileNeighbourhood.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "image/CImage.h"

namespace ui::image {

TileWindow::TileWindow(const CImageTile* t) : tile(t) {
    if (t != nullptr) {
        width = t->Width();
        height = t->Height();
    }
}

bool TileWindow::HasPixels() const {
    return tile != nullptr && tile->HasRows();
}

uint8_t* TileWindow::Row(int32_t y) const {
    if (!HasPixels())
        return nullptr;
    if (tile->HasSource()) {
        // Engine image rows are addressed in whole-image coordinates, so top and left are added;
        // the tile's own buffer starts at its corner.
        uint8_t* row = tile->GetRowPointer(tile->top + y);
        return row == nullptr ? nullptr : row + int64_t{tile->left} * tile->GetPixelBytes();
    }
    return tile->pixels + int64_t{y} * tile->GetRowBytes();
}

TileNeighbourhood::TileNeighbourhood(const CImageTile& centre, int32_t reach) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            windows_[dy + 1][dx + 1] =
                TileWindow((dx == 0 && dy == 0) ? &centre : centre.GetNeighbour(dx, dy));
    const TileWindow& up = windows_[0][1];
    const TileWindow& down = windows_[2][1];
    const TileWindow& left = windows_[1][0];
    const TileWindow& right = windows_[1][2];
    // With reach 3 and an upper neighbour 2 rows high, firstRow is -2. Diagonal neighbours do not
    // affect the ranges, so a missing one is gathered as zeros.
    firstRow = up.tile != nullptr ? -std::min(reach, up.height) : 0;
    endRow = Centre().height + (down.tile != nullptr ? std::min(reach, down.height) : 0);
    firstColumn = left.tile != nullptr ? -std::min(reach, left.width) : 0;
    endColumn = Centre().width + (right.tile != nullptr ? std::min(reach, right.width) : 0);
}

void TileNeighbourhood::GatherRow(int32_t y, int32_t x0, int32_t x1, int32_t pixelBytes,
                                  uint8_t* out) const {
    assert(y >= firstRow && y < endRow && x0 >= firstColumn && x1 <= endColumn);
    ForEachPiece(y, x0, x1, [&](int32_t from, int32_t to, const uint8_t* pixels) {
        uint8_t* dst = out + int64_t{from - x0} * pixelBytes;
        const size_t bytes = static_cast<size_t>(to - from) * pixelBytes;
        if (pixels == nullptr)
            std::memset(dst, 0, bytes);  // a caller outside the ranges gets black, not a crash
        else
            std::memcpy(dst, pixels, bytes);
    });
}

void TileNeighbourhood::PrefetchRow(int32_t y, int32_t pixelBytes) const {
    if (y < firstRow || y >= endRow)
        return;
    ForEachPiece(y, firstColumn, endColumn, [&](int32_t from, int32_t to, const uint8_t* pixels) {
        if (pixels == nullptr)
            return;
        const int64_t bytes = int64_t{to - from} * pixelBytes;
        for (int64_t i = 0; i < bytes; i += 64)
            __builtin_prefetch(pixels + i);
        // For 100 bytes starting 60 bytes into a 64-byte cache line, the loop touches bytes 60 and
        // 124; only this call reaches the third line, at byte 159.
        __builtin_prefetch(pixels + bytes - 1);  // the last line of an unaligned run
    });
}

}  // namespace ui::image
