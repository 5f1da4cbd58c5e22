#pragma once
// One rectangle of a tiled image (CImage). A base tile carries only the rectangle, its grid
// position and a pixel pointer: it serves as a tile descriptor while a grid is laid out and
// as the base of every typed tile (CImageTileInfo). Copying a base tile copies every field,
// the pixel pointer included, never the pixels.

#include <cstdint>

namespace ui::image {

class CImage;

class CImageTile {
public:
    // Rectangle, column, row and index 0; not ready; no pixels.
    explicit CImageTile(CImage* owner = nullptr) : owner(owner) {}
    CImageTile(const CImageTile&) = default;
    CImageTile& operator=(const CImageTile&) = default;
    virtual ~CImageTile() = default;

    // Bytes from one row of the tile's pixels to the next; 0 for a base tile.
    virtual int64_t GetRowBytes() const { return 0; }
    // Bytes of one pixel of the tile's layout; 0 for a base tile.
    virtual int32_t GetPixelBytes() const { return 0; }
    // Drops whatever the tile keeps that is derived from its pixels (view tiles: bitmaps).
    virtual void Invalidate() {}
    // Whether rows can be read: the owner is attached to an engine image or the tile has
    // pixels (a tile that looks into other tiles answers for itself).
    virtual bool HasRows() const;
    // For readers that take a row in pieces: the address of pixel (x, y) in tile coordinates,
    // with *end set to the column where the pixels stop lying side by side in memory. A plain
    // tile keeps each row together (*end is its width). Null where the tile has no pixels.
    virtual const uint8_t* RowRun(int32_t x, int32_t y, int32_t* end) const;

    // Whether the owner image is attached to an engine image; false without an owner.
    bool HasSource() const;
    // Row y, in image coordinates, of the engine image the owner is attached to; null
    // without an owner, when the owner is not attached, or for a row outside that image.
    uint8_t* GetRowPointer(int32_t y) const;
    // The owner's tile at (column + dc, row + dr); null without an owner or such a tile.
    CImageTile* GetNeighbour(int32_t dc, int32_t dr) const;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }

    CImage* owner = nullptr;                           // not owned
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int32_t column = 0;
    int32_t row = 0;
    int32_t index = 0;          // position in the owner's tile list
    bool ready = false;         // the pixels hold valid content
    uint8_t* pixels = nullptr;  // first byte of the top row, or null
    bool ownsPixels = false;    // the block was allocated for this tile and is freed with it
};

}  // namespace ui::image
