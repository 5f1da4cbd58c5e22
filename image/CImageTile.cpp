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

CImageTile* CImageTile::GetNeighbour(int32_t dc, int32_t dr) const {
    if (owner == nullptr)
        return nullptr;
    return owner->FindTileAt(column + dc, row + dr);
}

}  // namespace ui::image
