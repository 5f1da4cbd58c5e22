#pragma once
// The tiled image of the user-interface side: a header (size, pixel format, row bytes) and
// a list of tiles that together cover the picture.
//
// Rules shared by every operation here:
// - A tiled image is used by one thread at a time (the thread that owns the preview). Tile
//   processors write tile pixels on worker threads but never touch the header, the tile
//   list or the ready flags. Nothing here locks.
// - Failures are answers (false, null, 0); only GetTile and a descriptor list shorter than
//   its count raise std::out_of_range, as container bounds do.
// - Sizes and offsets derived from the picture size are 64-bit, since sizes come from files.
// - The image owns its tiles and deletes them before it frees its own pixel block, so tiles
//   that view the block never outlive it.

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "compute/NoThrow.h"
#include "image/CImageTile.h"
#include "image/PixelTypes.h"

namespace qv::filter {
class xImage;
}

namespace ui::image {

class CImagePyramid;

using TileList = std::vector<CImageTile*>;
using TileDescriptors = std::vector<CImageTile>;

class CImage {
public:
    // Format code 10 (none), all sizes 0, no pixels, no source, no pyramid, no tiles.
    CImage() = default;
    // Takes the other image's tiles and pixel block and points the tiles at this image;
    // the other image is left without tiles or block. Images are never copied: two images
    // sharing tiles would delete them twice.
    CImage(CImage&& other) noexcept;
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    CImage& operator=(CImage&&) = delete;
    virtual ~CImage();

    // Cuts the picture into a grid of tiles of the given size, row by row; a remainder below
    // half a tile joins the last column or row, a larger one becomes a column or row of its
    // own. With view set the tiles are windows into the image's own pixel block (which
    // must exist for them to have pixels); otherwise each tile owns a block. The new tiles
    // follow any already in the list. False, changing nothing, for a tile size below 1 or
    // when no tile type fits the image's channels and format code.
    virtual bool SplitIntoTiles(int32_t tileWidth, int32_t tileHeight, bool view);

    // Lays one tile over each row chunk of an engine image, in chunk order, after any tiles
    // already in the list, and takes the engine image's size, channels and row bytes. With
    // copy each tile gets a copy of its chunk; otherwise the tiles live on the chunk memory,
    // which must outlive them. The tiles are not ready. The source is remembered even when
    // the call fails: false for a null engine image, one without buffer or chunks, or a
    // format code without a tiled form (such as 0x412 or 0x818).
    virtual bool Attach(qv::filter::xImage* engineImage, bool copy);
    // An operation kept in its place among the virtual ones; no image class does anything
    // in it.
    virtual void EmptyOperation() {}

    // The tile factory: appends one typed tile per descriptor to `out`, choosing the type
    // from the channel count and format code. False (nothing made) for a pair without a
    // type. True when a type was found, even if it made fewer tiles than asked (no format,
    // no channels, no bits per pixel, or no memory); callers compare the counts.
    virtual bool CreateTiles(TileList& out, const TileDescriptors& descriptors, int32_t count,
                             bool view);

    // Lays out on target a grid with the columns and rows of source, each tile scaled by
    // a / b in single precision. For an exact halving (b == 2a) every edge is rounded half
    // up; for any other ratio the last column and row are truncated and the size is the sum
    // of the scaled tiles. With allocate the target gets its own pixel block (rows rounded
    // up to 16 bytes) that view tiles then look into. The target's bits per pixel, channels
    // and format code must be set beforehand. False, leaving target unchanged, when the
    // source grid is incomplete, a is negative, b is not positive, or the target's tiles
    // cannot be made.
    static bool CreateScaledTileGrid(CImage& target, const CImage& source, int32_t a, int32_t b,
                                     bool view, bool allocate);

    // The factory for one tile type T (a CImageTileInfo or a view tile); see CreateTiles.
    template <class T>
    void MakeTypedTiles(TileList& out, const TileDescriptors& descriptors, int32_t count,
                        bool view);

    int32_t TileCount() const { return static_cast<int32_t>(tiles_.size()); }
    // The tile at position i; std::out_of_range outside the list.
    CImageTile* GetTile(int32_t i) const;
    // The first tile with that grid position; null when none.
    CImageTile* FindTileAt(int32_t column, int32_t row) const;
    // The largest tile width; 0 without tiles.
    int32_t GetMaxTileWidth() const;
    void DeleteTiles();
    // Invalidate on every tile: view tiles drop their cached bitmaps.
    void InvalidateTiles();
    void SetTilesReady(bool flag);
    // False without tiles; otherwise whether every tile is ready.
    bool AreAllTilesReady() const;

    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 0;  // channels x bits per channel
    int64_t rowBytes = 0;      // rows of the own pixel block, or of the attached engine image
    int32_t channels = 0;
    uint8_t* pixels = nullptr;             // own pixel block, viewed by the tiles; or null
    qv::filter::xImage* source = nullptr;  // attached engine image; not owned
    bool ownsPixels = false;               // the destructor frees the pixel block
    int32_t columns = 0, rows = 0;         // the tile grid
    bool flipped = false;                  // the picture's rows run bottom-up
    int32_t formatCode = kFormatNone;
    CImagePyramid* pyramid = nullptr;  // the pyramid the image is a level of; not owned
    int32_t level = 0;
    bool viewFlag = false;  // set by view images

protected:
    // Appends `made` to the tile list when it holds exactly `expected` tiles and answers
    // true; otherwise deletes them and answers false.
    bool AdoptTiles(TileList& made, size_t expected);
    void FreePixels();

private:
    TileList tiles_;  // owned; grid order for grids, chunk order for attached images
};

template <class T>
void CImage::MakeTypedTiles(TileList& out, const TileDescriptors& descriptors, int32_t count,
                            bool view) {
    if (count <= 0)
        return;
    if (formatCode == kFormatNone || channels <= 0 || bitsPerPixel <= 0)
        return;
    constexpr int64_t kPixelBytes = T::Pixel::kBytesPerPixel;
    std::vector<std::unique_ptr<T>> made;
    // Out of memory for the bookkeeping: the caller sees too few tiles, as for pixels.
    if (!qv::parallel::TryAllocate([&] {
            made.reserve(static_cast<size_t>(count));
            out.reserve(out.size() + static_cast<size_t>(count));
        }))
        return;
    for (int32_t i = 0; i < count; ++i) {
        const CImageTile& d = descriptors.at(static_cast<size_t>(i));
        std::unique_ptr<T> tile = qv::parallel::MakeUniqueOrNull<T>(this);
        if (tile == nullptr)
            return;
        // Rows of a tile's own block are 4-byte aligned, as bitmap rows are.
        int64_t stride = (int64_t{d.right - d.left} * kPixelBytes + 3) / 4 * 4;
        if (view && pixels != nullptr)
            stride = rowBytes;
        tile->buffer.rowStride = stride;
        tile->left = d.left;
        tile->top = d.top;
        tile->right = d.right;
        tile->bottom = d.bottom;
        tile->column = d.column;
        tile->row = d.row;
        tile->index = d.index;
        tile->ready = pixels != nullptr;
        if (view) {
            if (pixels != nullptr)
                tile->pixels = pixels + int64_t{d.top} * rowBytes + int64_t{d.left} * kPixelBytes;
        } else {
            const int64_t bytes = int64_t{d.bottom - d.top} * stride;
            tile->pixels = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
            if (tile->pixels == nullptr)
                return;  // out of memory: the caller sees too few tiles
            tile->ownsPixels = true;
        }
        made.push_back(std::move(tile));  // fits the reserved room
    }
    for (auto& tile : made)
        out.push_back(tile.release());  // fits the reserved room
}

}  // namespace ui::image
