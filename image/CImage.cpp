/*
 * Manages a picture stored as a list of tiles: cutting it into a grid, attaching it to an engine
 * image's chunks, scaling another image's grid, and looking up or deleting tiles. Layout code
 * first gathers plain tile descriptors, CreateTiles turns them into typed tiles according to
 * channels and format code, and AdoptTiles takes those into the list. The image owns its tiles,
 * but its pixel block only when ownsPixels is set. Tiles may be views into that block, so tiles
 * have to go before the pixels they look at.
 */
#include "image/CImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "image/CImageTileInfo.h"

namespace ui::image {

namespace {

// The single-precision scaling of tile grids: (x x a) / b with every operand a float.
float Scaled(int64_t x, int32_t a, int32_t b) {
    // The product is formed before the division, so 101 at 1/2 gives 50.5 and leaves the rounding
    // to ToPixels.
    return static_cast<float>(x) * static_cast<float>(a) / static_cast<float>(b);
}

// truncate(v), or truncate(v + 0.5) when rounding; the float is widened to double first.
// Negative when the result does not fit a picture coordinate.
int64_t ToPixels(float v, bool round) {
    // 50.5 becomes 51 when rounding and 50 when truncating.
    const double d = static_cast<double>(v) + (round ? 0.5 : 0.0);
    // Written as a negated comparison so that a NaN is turned away too, since it fails every
    // comparison.
    if (!(d >= 0.0) || d > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return -1;
    return static_cast<int64_t>(d);
}

}  // namespace

// Takes over the tiles and the pixel block. The tiles are pointed at their new owner, and the
// other image is left without tiles or pixels, so its destructor frees nothing that now belongs
// here. Its sizes and format fields stay as they were.
CImage::CImage(CImage&& other) noexcept
    : width(other.width),
      height(other.height),
      bitsPerPixel(other.bitsPerPixel),
      rowBytes(other.rowBytes),
      channels(other.channels),
      pixels(other.pixels),
      source(other.source),
      ownsPixels(other.ownsPixels),
      columns(other.columns),
      rows(other.rows),
      flipped(other.flipped),
      formatCode(other.formatCode),
      pyramid(other.pyramid),
      level(other.level),
      viewFlag(other.viewFlag),
      tiles_(std::move(other.tiles_)) {
    for (CImageTile* tile : tiles_)
        if (tile != nullptr)
            tile->owner = this;
    other.tiles_.clear();
    other.pixels = nullptr;
    other.ownsPixels = false;
}

// Tiles go first because they may view the pixel block that is freed next.
CImage::~CImage() {
    DeleteTiles();
    FreePixels();
}

// A block that isn't owned is merely forgotten. Both fields are reset, so a second call does
// nothing.
void CImage::FreePixels() {
    if (ownsPixels)
        delete[] pixels;
    pixels = nullptr;
    ownsPixels = false;
}

// Lays a grid over the picture row by row. A remainder narrower than half a tile is joined to the
// last tile instead of getting its own: at tile width 256, a width of 600 gives 256 and 344, while
// 1000 gives 256, 256, 256 and 232. Rows follow the same rule. Tile sizes below 1 are refused,
// which also guarantees that both loops advance.
bool CImage::SplitIntoTiles(int32_t tileWidth, int32_t tileHeight, bool view) {
    if (tileWidth < 1 || tileHeight < 1)
        return false;
    const int64_t halfWidth = tileWidth / 2;
    const int64_t halfHeight = tileHeight / 2;
    TileDescriptors descriptors;
    int32_t row = 0;
    int32_t lastColumns = 0;
    int32_t index = 0;
    for (int64_t top = 0; top < height; ++row) {
        int64_t bottom = top + tileHeight;
        // The difference is negative when the tile reaches past the picture, so this test also
        // clips the last row to the height.
        if (height - bottom < halfHeight)
            bottom = height;
        int32_t column = 0;
        // The index runs on from row to row, while the column starts again at 0.
        for (int64_t left = 0; left < width; ++column, ++index) {
            int64_t right = left + tileWidth;
            if (width - right < halfWidth)
                right = width;
            CImageTile d(this);
            d.left = static_cast<int32_t>(left);
            d.top = static_cast<int32_t>(top);
            d.right = static_cast<int32_t>(right);
            d.bottom = static_cast<int32_t>(bottom);
            d.column = column;
            d.row = row;
            d.index = index;
            if (!qv::parallel::TryAllocate([&] { descriptors.push_back(d); }))
                return false;
            left = right;
        }
        lastColumns = column;
        top = bottom;
    }
    TileList made;
    const int32_t count = static_cast<int32_t>(descriptors.size());
    // The column and row counts change only after the tiles are adopted, so a failure leaves the
    // former counts in place.
    if (!CreateTiles(made, descriptors, count, view) || !AdoptTiles(made, descriptors.size()))
        return false;
    columns = lastColumns;
    rows = row;
    return true;
}

namespace {

template <class P>
using PlainTile = CImageTileInfo<P, CImageTileBuffer<P>>;

// Packs both numbers into one value that can serve as a case label, with the channel count in the
// upper 32 bits. Going through uint32_t keeps a negative format code from spreading its sign over
// the channel count.
constexpr uint64_t FormatKey(int32_t channelCount, int32_t format) {
    return (uint64_t{static_cast<uint32_t>(channelCount)} << 32) | static_cast<uint32_t>(format);
}

}  // namespace

bool CImage::CreateTiles(TileList& out, const TileDescriptors& descriptors, int32_t count,
                         bool view) {
    // The format code alone doesn't settle the pixel type: kFormatYcc means Y_16Info with one
    // channel, YCC16Info with three and YCCT16Info with four.
    switch (FormatKey(channels, formatCode)) {
        case FormatKey(1, kFormatYcc):
            MakeTypedTiles<PlainTile<Y_16Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(1, kFormatMask8):
            MakeTypedTiles<PlainTile<M8_Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(1, kFormatMask16):
            MakeTypedTiles<PlainTile<M16_Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(3, kFormat8Bit):
            MakeTypedTiles<PlainTile<RRGGBB8Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(3, kFormat16Bit):
            MakeTypedTiles<PlainTile<RRGGBB16Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(3, kFormatMerged8):
            MakeTypedTiles<PlainTile<MERGEDRGB8Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(3, kFormatYcc):
            MakeTypedTiles<PlainTile<YCC16Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(3, kFormatHsl):
            MakeTypedTiles<PlainTile<HSL16Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(4, kFormat8Bit):
            MakeTypedTiles<PlainTile<RRGGBBAA8Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(4, kFormat16Bit):
            MakeTypedTiles<PlainTile<RRGGBBAA16Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(4, kFormatMerged8):
            MakeTypedTiles<PlainTile<MERGEDRGBA8Info>>(out, descriptors, count, view);
            return true;
        case FormatKey(4, kFormatYcc):
            MakeTypedTiles<PlainTile<YCCT16Info>>(out, descriptors, count, view);
            return true;
        default:
            // A pair without a pixel type leaves the output list untouched.
            return false;
    }
}

namespace {

template <class P>
std::unique_ptr<CImageTile> NewPlainTile(CImage* owner, int64_t rowStride) {
    auto tile = std::make_unique<PlainTile<P>>(owner);
    // The stride is handed in by the caller because a chunk's rows may be longer than their
    // pixels.
    tile->buffer.rowStride = rowStride;
    return tile;
}

// The tile over one chunk of an attached engine image.
std::unique_ptr<CImageTile> MakeChunkTile(CImage* owner, const qv::filter::xImage& engine,
                                          int64_t rowStride) {
    if (engine.GetChannels() == 1 && engine.GetBytesPerChannel() == 1)
        return NewPlainTile<M8_Info>(owner, rowStride);
    if (engine.GetChannels() == 4)
        return NewPlainTile<RRGGBBAA8Info>(owner, rowStride);
    return NewPlainTile<RRGGBB8Info>(owner, rowStride);
}

}  // namespace

// Makes one tile per chunk of the engine image's buffer, stacked from top to bottom in a single
// column. With copy set, each tile gets its own pixels; otherwise it points into the chunk, and
// the engine image has to outlive it. Passing null clears the source and returns false.
bool CImage::Attach(qv::filter::xImage* engineImage, bool copy) {
    source = engineImage;
    if (engineImage == nullptr || engineImage->GetBuffer() == nullptr)
        return false;
    const auto& chunks = engineImage->GetBuffer()->GetChunks();
    if (chunks.empty())
        return false;
    const int32_t format = FormatCodeOfEngineFormat(engineImage->GetFormat());
    // Tile coordinates are 32-bit signed, so larger engine sizes are refused before they are
    // narrowed.
    constexpr uint64_t kMaxCoordinate = std::numeric_limits<int32_t>::max();
    if (format == 0 || engineImage->GetWidth() > kMaxCoordinate ||
        engineImage->GetHeight() > kMaxCoordinate)
        return false;
    formatCode = format;
    const auto pictureWidth = static_cast<int32_t>(engineImage->GetWidth());
    // The new tiles stay in smart pointers until nothing can fail any more, so each early return
    // frees those already made.
    std::vector<std::unique_ptr<CImageTile>> made;
    uint64_t y = 0;
    for (size_t k = 0; k < chunks.size(); ++k) {
        const qv::parallel::ChunkRecord& chunk = chunks[k];
        // Checked for each chunk because the chunk rows are summed separately from the picture
        // height; the bottom edge below is narrowed to 32 bits.
        if (y + chunk.rows > kMaxCoordinate)
            return false;
        std::unique_ptr<CImageTile> tile;
        if (!qv::parallel::TryAllocate([&] {
                tile = MakeChunkTile(this, *engineImage, static_cast<int64_t>(chunk.rowBytes));
            }))
            return false;
        // Every chunk spans the picture's width; a wrapped host block records no width.
        tile->left = 0;
        tile->top = static_cast<int32_t>(y);
        tile->right = pictureWidth;
        tile->bottom = static_cast<int32_t>(y + chunk.rows);
        tile->column = 0;
        tile->row = static_cast<int32_t>(k);
        tile->index = static_cast<int32_t>(k);
        if (copy) {
            const uint64_t bytes = chunk.rows * chunk.rowBytes;
            tile->pixels = new (std::nothrow) uint8_t[bytes];
            if (tile->pixels == nullptr)
                return false;
            tile->ownsPixels = true;
            if (chunk.data != nullptr)
                std::memcpy(tile->pixels, chunk.data, bytes);
        } else {
            tile->pixels = chunk.data;  // lives on the engine image's memory
        }
        if (!qv::parallel::TryAllocate([&] { made.push_back(std::move(tile)); }))
            return false;
        y += chunk.rows;
    }
    // Room is reserved up front so that push_back can't throw after release(), which would leave a
    // tile without an owner.
    if (!qv::parallel::TryAllocate([&] { tiles_.reserve(tiles_.size() + made.size()); }))
        return false;
    // An own block goes, unless tiles laid out before still look into it.
    if (tiles_.empty())
        FreePixels();
    for (auto& tile : made)
        tiles_.push_back(tile.release());
    width = pictureWidth;
    height = static_cast<int32_t>(engineImage->GetHeight());
    bitsPerPixel = static_cast<int32_t>(engineImage->GetBitsPerPixel());
    channels = static_cast<int32_t>(engineImage->GetChannels());
    rowBytes = static_cast<int64_t>(engineImage->GetRowBytes());
    columns = 1;
    rows = TileCount();
    flipped = false;
    // Attached tiles begin as not ready, whether their pixels were copied or shared.
    SetTilesReady(false);
    return true;
}

// Gives the target the source's grid scaled by a/b. Each tile is scaled by its own size and placed
// right after its neighbour, so no gaps or overlaps arise. At 1/3, columns of 100 and 50 become 33
// (33.3 rounded) and 16 (16.7 truncated), and the width is their sum, 49. With allocate set, the
// target also gets a new pixel block. The target's tiles, pixels and sizes are unchanged when the
// result is false.
bool CImage::CreateScaledTileGrid(CImage& target, const CImage& source, int32_t a, int32_t b,
                                  bool view, bool allocate) {
    if (a < 0 || b < 1)
        return false;
    // An exact halving rounds every edge; other ratios truncate the last column and row so
    // that no target pixel stands for a position beyond the source.
    const bool halving = int64_t{b} == 2 * int64_t{a};
    // Rounded from the whole picture, these sizes stand for an exact halving; at other ratios the
    // last column and row replace them with the sum of the tiles.
    int64_t newWidth = ToPixels(Scaled(source.width, a, b), true);
    int64_t newHeight = ToPixels(Scaled(source.height, a, b), true);
    TileDescriptors descriptors;
    int64_t top = 0;
    for (int32_t r = 0; r < source.rows; ++r) {
        const bool truncateRow = !halving && r == source.rows - 1;
        int64_t left = 0;
        int64_t bottom = top;
        for (int32_t c = 0; c < source.columns; ++c) {
            // Every grid position needs a tile. A hole ends the call before the target has been
            // touched.
            const CImageTile* s = source.FindTileAt(c, r);
            if (s == nullptr)
                return false;
            const bool truncateColumn = !halving && c == source.columns - 1;
            const int64_t w = ToPixels(Scaled(s->Width(), a, b), !truncateColumn);
            const int64_t h = ToPixels(Scaled(s->Height(), a, b), !truncateRow);
            if (w < 0 || h < 0)
                return false;
            const int64_t right = left + w;
            bottom = top + h;
            if (right > std::numeric_limits<int32_t>::max() ||
                bottom > std::numeric_limits<int32_t>::max())
                return false;
            if (truncateColumn)
                newWidth = right;
            if (truncateRow)
                newHeight = bottom;
            CImageTile d(&target);
            d.left = static_cast<int32_t>(left);
            d.top = static_cast<int32_t>(top);
            d.right = static_cast<int32_t>(right);
            d.bottom = static_cast<int32_t>(bottom);
            // Position and index are copied from the source tile, so matching tiles can be found
            // under the same column and row in both images.
            d.column = s->column;
            d.row = s->row;
            d.index = s->index;
            if (!qv::parallel::TryAllocate([&] { descriptors.push_back(d); }))
                return false;
            left = right;
        }
        top = bottom;
    }
    // ToPixels gives -1 for a size too large for a coordinate.
    if (newWidth < 0 || newHeight < 0)
        return false;

    // The view tiles of a new block are made against it, so the block is put in place
    // first; the old block stays until the old tiles, which may view it, are gone.
    uint8_t* const oldPixels = target.pixels;
    const int64_t oldRowBytes = target.rowBytes;
    const bool oldOwnsPixels = target.ownsPixels;
    if (allocate) {
        if (target.channels <= 0)
            return false;
        const int64_t bytesPerChannel = (target.bitsPerPixel / target.channels) / 8;
        // Rows are padded up to a multiple of 16 bytes: 49 pixels of 3 bytes take 147, stored as
        // 160.
        const int64_t rowBytes = (bytesPerChannel * target.channels * newWidth + 15) / 16 * 16;
        uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(rowBytes * newHeight)];
        if (block == nullptr)
            return false;
        target.pixels = block;
        target.rowBytes = rowBytes;
        target.ownsPixels = true;
    }
    TileList made;
    const int32_t count = static_cast<int32_t>(descriptors.size());
    // The size is compared as well, since tile creation may report success and still deliver fewer
    // tiles than asked for.
    if (!target.CreateTiles(made, descriptors, count, view) || made.size() != descriptors.size()) {
        for (CImageTile* tile : made)
            delete tile;
        if (allocate) {
            // ownsPixels is set for the new block at this point, so this frees that one; the three
            // saved fields then bring the old block back.
            target.FreePixels();
            target.pixels = oldPixels;
            target.rowBytes = oldRowBytes;
            target.ownsPixels = oldOwnsPixels;
        }
        return false;
    }
    target.DeleteTiles();
    // Without allocate the target keeps its block, and a block it never owned is left to its
    // owner.
    if (allocate && oldOwnsPixels)
        delete[] oldPixels;
    target.AdoptTiles(made, made.size());
    target.columns = source.columns;
    target.rows = source.rows;
    target.flipped = source.flipped;
    target.width = static_cast<int32_t>(newWidth);
    target.height = static_cast<int32_t>(newHeight);
    return true;
}

// The position counts along the list, which need not match a tile's index field. A negative number
// is caught before the cast would turn it into a huge one.
CImageTile* CImage::GetTile(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= tiles_.size())
        throw std::out_of_range("tile position outside the tile list");
    return tiles_[static_cast<size_t>(i)];
}

// Searches the list from the front, so the earliest match wins if two tiles share a position. Null
// means that there is none.
CImageTile* CImage::FindTileAt(int32_t column, int32_t row) const {
    for (CImageTile* tile : tiles_)
        if (tile != nullptr && tile->column == column && tile->row == row)
            return tile;
    return nullptr;
}

// Gives 0 when there are no tiles; empty slots are skipped.
int32_t CImage::GetMaxTileWidth() const {
    int32_t widest = 0;
    for (const CImageTile* tile : tiles_)
        if (tile != nullptr)
            widest = std::max(widest, tile->Width());
    return widest;
}

// Emptying the list straight away leaves no dangling pointers for the destructor or a later
// layout. The column and row counts are not reset.
void CImage::DeleteTiles() {
    for (CImageTile* tile : tiles_)
        delete tile;
    tiles_.clear();
}

void CImage::InvalidateTiles() {
    for (CImageTile* tile : tiles_)
        if (tile != nullptr)
            tile->Invalidate();
}

void CImage::SetTilesReady(bool flag) {
    for (CImageTile* tile : tiles_)
        if (tile != nullptr)
            tile->ready = flag;
}

bool CImage::AreAllTilesReady() const {
    // An image without tiles counts as not ready, although the loop below would find nothing
    // against it.
    if (tiles_.empty())
        return false;
    for (const CImageTile* tile : tiles_)
        if (tile != nullptr && !tile->ready)
            return false;
    return true;
}

// Takes charge of the tiles in every case: they either join the end of the list or are deleted,
// and the passed list comes back empty. Callers therefore never free them afterwards. Tiles
// already in the list are kept, so a caller that wants to replace them deletes them first.
bool CImage::AdoptTiles(TileList& made, size_t expected) {
    if (made.size() != expected) {
        for (CImageTile* tile : made)
            delete tile;
        made.clear();
        return false;
    }
    // Reserving separately turns a lack of memory into a false result while the list is still
    // unchanged.
    if (!qv::parallel::TryAllocate([&] { tiles_.reserve(tiles_.size() + made.size()); })) {
        for (CImageTile* tile : made)
            delete tile;
        made.clear();
        return false;
    }
    tiles_.insert(tiles_.end(), made.begin(), made.end());  // fits the reserved room
    made.clear();
    return true;
}

}  // namespace ui::image
