#pragma once
// A view of a tiled image as one tile, without copying a pixel: the tile holds a page table
// instead of pixels, one entry per block of 128 x 128 pixels (256 x 256 entries, so at most
// 32768 x 32768 pixels), each naming the source tile that holds the block and where the block
// starts in it. Readers take a row in runs (CImageTile::RowRun): each run ends where its
// source tile ends. The source tiles must start on multiples of 128 pixels, as the 1024 x 1024
// grids and the one-tile previews do, and outlive the view. Made by MakeVirtualImage
// (VirtualImage.h); the scaling processors read it like any tile.

#include <cstdint>
#include <vector>

#include "image/CGenericImage.h"
#include "image/CImageTileBuffer.h"
#include "image/CImageTileInfo.h"

// One level of the page table over the storage Inner; BlockShift gives the block side
// (1 << BlockShift) and Entries the entries per side.
template <class P, class Inner, int32_t Level, int32_t BlockShift, int32_t Entries>
struct CVirtualTileBuffer {
    static constexpr int32_t kBlockShift = BlockShift;
    static constexpr int32_t kBlockSize = 1 << BlockShift;
    static constexpr int32_t kEntries = Entries;

    struct Entry {
        int32_t xOffset = 0;  // column of the block's first pixel inside the source tile
        int32_t yOffset = 0;  // row of the block's first pixel inside the source tile
        const ui::image::CImageTile* tile = nullptr;  // the source tile holding the block
        const uint8_t* pixels = nullptr;              // that tile's pixel memory
        int64_t rowBytes = 0;                         // that tile's row pitch
    };

    // Every entry clear.
    CVirtualTileBuffer() : entries(static_cast<size_t>(Entries) * Entries) {}

    // The entry of block (row, column); null outside the table.
    Entry* At(int32_t blockRow, int32_t blockColumn) {
        if (blockRow < 0 || blockColumn < 0 || blockRow >= Entries || blockColumn >= Entries)
            return nullptr;
        return &entries[static_cast<size_t>(blockRow) * Entries + blockColumn];
    }
    const Entry* At(int32_t blockRow, int32_t blockColumn) const {
        return const_cast<CVirtualTileBuffer*>(this)->At(blockRow, blockColumn);
    }

    int32_t pixelSize = P::kBytesPerPixel;
    int64_t rowStride = 0;
    std::vector<Entry> entries;
    Inner inner;
};

template <class P>
using CVirtualPageLevel = CVirtualTileBuffer<P, ui::image::CImageTileBuffer<P>, 0, 7, 256>;

// The tile of a virtual image: two page-table levels, of which the outer one maps the
// blocks. P is RRGGBB8Info or RRGGBBAA8Info.
template <class P>
class CVirtualTile
    : public ui::image::CImageTileInfo<P, CVirtualTileBuffer<P, CVirtualPageLevel<P>, 0, 7, 256>> {
public:
    using Base =
        ui::image::CImageTileInfo<P, CVirtualTileBuffer<P, CVirtualPageLevel<P>, 0, 7, 256>>;
    using Buffer = CVirtualTileBuffer<P, CVirtualPageLevel<P>, 0, 7, 256>;

    explicit CVirtualTile(ui::image::CImage* owner) : Base(owner) {}

    // Whether any block is mapped.
    bool HasRows() const override { return mapped; }

    const uint8_t* RowRun(int32_t x, int32_t y, int32_t* end) const override {
        const int32_t px = this->left + x;
        const int32_t py = this->top + y;
        const auto* entry = this->buffer.At(py >> Buffer::kBlockShift, px >> Buffer::kBlockShift);
        if (entry == nullptr || entry->tile == nullptr) {
            // An unmapped block: nothing to read up to its end.
            *end = ((px >> Buffer::kBlockShift) + 1) * Buffer::kBlockSize - this->left;
            return nullptr;
        }
        *end = entry->tile->right - this->left;
        const int32_t mask = Buffer::kBlockSize - 1;
        return entry->pixels + int64_t{(py & mask) + entry->yOffset} * entry->rowBytes +
               int64_t{(px & mask) + entry->xOffset} * this->buffer.pixelSize;
    }

    bool mapped = false;
};

template <class P>
using CVirtualImage = CGenericImage<CVirtualTile<P>>;
