/*
 * Scales an 8-bit tiled image down without first joining its tiles into one buffer.
 * MakeVirtualImage builds a one-tile view whose table points each block at the source tile holding
 * it; ScaleThroughVirtualView runs the bilinear scale-down from that view into a new one-tile
 * image, and BuildScaledViewImage picks the pixel layout by channel count. The view keeps plain
 * pointers to the source's tiles and pixels, so the source must stay in place until the scale-down
 * has returned.
 */
#include "app/shell/VirtualImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "compute/NoThrow.h"
#include "image/CScaleDownBilinearProcessor.h"

namespace {

constexpr int32_t kMinViewSize = 16;

// The block range [first, last] a tile edge pair covers.
int32_t FirstBlock(int32_t from, int32_t shift) {
    return from >> shift;
}
int32_t LastBlock(int32_t to, int32_t shift) {
    // The end edge is exclusive, hence the minus one: with 128-pixel blocks (shift 7) a tile
    // ending at 256 stops at block 1, one ending at 257 reaches block 2.
    return (to - 1) >> shift;
}

// Maps the blocks of one source tile; false when it cannot be mapped.
template <class P>
bool MapTile(CVirtualTile<P>& view, const ui::image::CImageTile& tile) {
    using Buffer = typename CVirtualTile<P>::Buffer;
    constexpr int32_t kShift = Buffer::kBlockShift;
    constexpr int32_t kSize = Buffer::kBlockSize;
    // A block entry names a single tile, so a tile starting inside a block would have to share
    // that entry with its neighbour. Only the start is checked: the right and bottom edges may end
    // part-way through a block.
    if (tile.pixels == nullptr || tile.Width() <= 0 || tile.Height() <= 0 ||
        tile.left % kSize != 0 || tile.top % kSize != 0 ||
        tile.GetPixelBytes() != P::kBytesPerPixel)
        return false;
    for (int32_t row = FirstBlock(tile.top, kShift); row <= LastBlock(tile.bottom, kShift); ++row) {
        for (int32_t column = FirstBlock(tile.left, kShift);
             column <= LastBlock(tile.right, kShift); ++column) {
            auto* entry = view.buffer.At(row, column);
            if (entry == nullptr)
                return false;
            // The block's position inside its tile: for a tile starting at 256, column 3 begins at
            // 384, which is 128 pixels into the tile.
            entry->xOffset = column * kSize - tile.left;
            entry->yOffset = row * kSize - tile.top;
            entry->tile = &tile;
            entry->pixels = tile.pixels;
            entry->rowBytes = tile.GetRowBytes();
        }
    }
    view.left = std::min(view.left, tile.left);
    view.top = std::min(view.top, tile.top);
    view.right = std::max(view.right, tile.right);
    view.bottom = std::max(view.bottom, tile.bottom);
    view.mapped = true;
    return true;
}

template <class P>
CViewImageBase* ScaleThroughVirtualView(const ui::image::CImage& source, int32_t size) {
    // Zero for a source far longer than the wanted size: 16000 pixels at size 16 give 1.024 + 0.5,
    // cut to 1 and made even as 0.
    const int32_t ratio = ViewImageRatio(source.width, source.height, size);
    if (ratio < 1)
        return nullptr;
    const std::unique_ptr<CVirtualImage<P>> view = MakeVirtualImage<P>(source);
    if (view == nullptr)
        return nullptr;
    const auto scaled = [ratio](int32_t side) {
        return static_cast<int32_t>(static_cast<double>(side) * ratio / 1024.0 + 0.5);
    };
    std::unique_ptr<CViewImage<P>> target = qv::parallel::MakeUniqueOrNull<CViewImage<P>>();
    if (target == nullptr)
        return nullptr;
    target->width = scaled(source.width);
    target->height = scaled(source.height);
    target->channels = P::kChannels;
    target->bitsPerPixel = P::kChannels * 8;
    target->formatCode = ui::image::kFormat8Bit;
    target->flipped = source.flipped;
    // The short side of a narrow image can round to nothing: 2 pixels at ratio 200 give 0.39 +
    // 0.5, so 0. A single tile is required because only tile 0 is cleared below.
    if (target->width < 1 || target->height < 1 ||
        !target->SplitIntoTiles(target->width, target->height, false) || target->TileCount() != 1)
        return nullptr;
    // Rounding may ask for a last column or row the scale-down has no source position for;
    // it stays black rather than holding whatever the memory held.
    ui::image::CImageTile* tile = target->GetTile(0);
    std::memset(tile->pixels, 0, static_cast<size_t>(tile->GetRowBytes() * tile->Height()));
    ui::image::CScaleDownBilinearProcessor<CVirtualTile<P>, CViewImageTile<P>> processor;
    bool ran = qv::parallel::TryAllocate([&] { processor.Process(*view, *target, &ratio, false); });
    if (!ran)
        return nullptr;
    // Set only once the scale-down has run; on the earlier returns the unique_ptr frees the
    // unfinished image. From here the caller owns the raw pointer.
    target->SetTilesReady(true);
    return target.release();
}

}  // namespace

template <class P>
std::unique_ptr<CVirtualImage<P>> MakeVirtualImage(const ui::image::CImage& source) {
    constexpr int64_t kMaxSide =
        int64_t{CVirtualTile<P>::Buffer::kBlockSize} * CVirtualTile<P>::Buffer::kEntries;
    if (source.channels != P::kChannels || source.formatCode != ui::image::kFormat8Bit ||
        source.TileCount() == 0 || source.width <= 0 || source.height <= 0 ||
        source.width > kMaxSide || source.height > kMaxSide)
        return nullptr;
    std::unique_ptr<CVirtualImage<P>> view = qv::parallel::MakeUniqueOrNull<CVirtualImage<P>>();
    if (view == nullptr)
        return nullptr;
    view->width = source.width;
    view->height = source.height;
    view->bitsPerPixel = source.bitsPerPixel;
    view->channels = source.channels;
    view->formatCode = source.formatCode;
    view->flipped = source.flipped;
    view->viewFlag = source.viewFlag;
    if (!view->SplitIntoTiles(source.width, source.height, true) || view->TileCount() != 1)
        return nullptr;
    auto* tile = static_cast<CVirtualTile<P>*>(view->GetTile(0));
    // The tile's rectangle becomes the union of the source tiles.
    tile->left = tile->top = std::numeric_limits<int32_t>::max();
    // Starting inside out lets the first mapped tile set all four edges. A source without tiles
    // was refused above, so this state never reaches a caller.
    tile->right = tile->bottom = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < source.TileCount(); ++i) {
        const ui::image::CImageTile* part = source.GetTile(i);
        // One refused tile drops the whole view, including the blocks already mapped for earlier
        // tiles.
        if (part == nullptr || !MapTile(*tile, *part))
            return nullptr;
    }
    return view;
}

// The template's body is visible only here, so other files can link against just these two
// layouts; another layout needs its own line.
template std::unique_ptr<CVirtualImage<RRGGBB8Info>> MakeVirtualImage<RRGGBB8Info>(
    const ui::image::CImage&);
template std::unique_ptr<CVirtualImage<RRGGBBAA8Info>> MakeVirtualImage<RRGGBBAA8Info>(
    const ui::image::CImage&);

int32_t ViewImageRatio(int32_t width, int32_t height, int32_t size) {
    const int32_t longer = std::max(width, height);
    if (longer <= 0 || size <= 0)
        return 0;
    const float steps = static_cast<float>(longer) / static_cast<float>(size);
    const float exact = 1024.0f / steps + 0.5f;
    // The limit is applied while the value is still a float, so a huge size cannot overflow the
    // conversion. Longer side 4000 at size 300 gives 76.8 + 0.5, cut to 77 and then made even as
    // 76.
    const int32_t ratio = exact >= 1024.0f ? 1024 : static_cast<int32_t>(exact);
    return ratio / 2 * 2;
}

CViewImageBase* BuildScaledViewImage(const ui::image::CImage& source, int32_t size) {
    if (size < kMinViewSize)
        return nullptr;
    if (source.channels == 4)
        return ScaleThroughVirtualView<RRGGBBAA8Info>(source, size);
    // Other channel counts come here too and get null from the channel check in MakeVirtualImage.
    return ScaleThroughVirtualView<RRGGBB8Info>(source, size);
}
