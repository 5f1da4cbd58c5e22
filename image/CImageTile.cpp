/*
 * Finds the memory behind a tile's rows, either in the engine image its owner is attached to or in
 * the tile's own pixel block, and reaches neighbouring tiles through the owner's grid.
 */
#include "image/CImageTile.h"

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "image/CImage.h"

namespace ui::image {

bool CImageTile::HasSource() const {
    return owner != nullptr && owner->source != nullptr;
}

uint8_t* CImageTile::GetRowPointer(int32_t y) const {
    if (!HasSource())
        return nullptr;
    const qv::parallel::xBuffer* buffer = owner->source->GetBuffer();
    return buffer == nullptr ? nullptr : buffer->RowPointer(y);
}

bool CImageTile::HasRows() const {
    return HasSource() || pixels != nullptr;
}

const uint8_t* CImageTile::RowRun(int32_t x, int32_t y, int32_t* end) const {
    *end = Width();
    const uint8_t* row = nullptr;
    // An attached engine image takes precedence over the tile's own pixels. Its rows are in image
    // coordinates, hence top and left are added below; the tile's own block starts at its corner.
    if (HasSource()) {
        row = GetRowPointer(top + y);
        if (row != nullptr)
            row += int64_t{left} * GetPixelBytes();
    } else if (pixels != nullptr) {
        row = pixels + int64_t{y} * GetRowBytes();
    }
    return row == nullptr ? nullptr : row + int64_t{x} * GetPixelBytes();
}

CImageTile* CImageTile::GetNeighbour(int32_t dc, int32_t dr) const {
    if (owner == nullptr)
        return nullptr;
    return owner->FindTileAt(column + dc, row + dr);
}

}  // namespace ui::image
