#include "app/shell/CImageStandaloneDataProvider.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/shell/ImageFileDecoding.h"
#include "compute/NoThrow.h"
#include "image/CImage.h"
#include "image/CImageTile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DisplayBitmap.h"
#include "ui/controls/ColorManagedDisplay.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CViewImageTileBase.h"

namespace {

// Rows of 8-bit B, G, R pixels and the bytes from one to the next.
struct ColourRowSpan {
    const uint8_t* rows = nullptr;
    int64_t rowBytes = 0;
};

// The tile's pixels as rows of 8-bit B, G, R, the layout colour-managed drawing takes: the
// tile's own rows when they have it, at their own row length (a tile that views a larger
// image's pixels), else a copy packed to four-byte rows in scratch (a fourth channel is left
// out). No rows when memory runs out.
ColourRowSpan ColourRows(const CViewImageTileBase& tile, std::vector<uint8_t>& scratch) {
    const int32_t width = static_cast<int32_t>(tile.GetWidth());
    const int32_t height = static_cast<int32_t>(tile.GetHeight());
    const int64_t rowBytes = ColorRowBytes(width);
    const auto* typed = dynamic_cast<const ui::image::CImageTile*>(&tile);
    const int64_t pixelBytes = typed ? typed->GetPixelBytes() : 3;
    const int64_t tileRowBytes = typed ? typed->GetRowBytes() : rowBytes;
    if (pixelBytes == 3 && tileRowBytes >= int64_t{width} * 3)
        return {tile.GetPixels(), tileRowBytes};
    if (pixelBytes < 3 ||
        !qv::parallel::TryAllocate([&] { scratch.resize(static_cast<size_t>(rowBytes * height)); }))
        return {};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = tile.GetPixels() + y * tileRowBytes;
        uint8_t* out = scratch.data() + y * rowBytes;
        if (pixelBytes == 3) {
            std::memcpy(out, in, static_cast<size_t>(width) * 3);
            continue;
        }
        for (int32_t x = 0; x < width; ++x, in += pixelBytes, out += 3)
            std::memcpy(out, in, 3);
    }
    return {scratch.data(), rowBytes};
}

// The tile's cached bitmap, or the one it set aside when its pixels changed, when it is an
// opaque canvas of the tile's size: its memory is refilled in place. Any other bitmap goes.
qv::platform::Canvas* ReusableBitmap(CViewImageTileBase& tile, int32_t width, int32_t height) {
    qv::platform::Canvas* bitmap = qv::platform::GetDisplayBitmapCanvas(tile.ReclaimBitmap(0));
    if (bitmap && bitmap->Width() == width && bitmap->Height() == height &&
        bitmap->Format() == qv::platform::CanvasFormat::kRgb32)
        return bitmap;
    tile.SetBitmap(0, nullptr);
    return nullptr;
}

// A new bitmap of the source's size from the surface, cached by the tile; null when it cannot
// be made or kept.
qv::platform::Canvas* NewBitmap(WinControlDC& surface, CViewImageTileBase& tile,
                                const UiRect& source) {
    qv::platform::DisplayBitmap* kept = qv::platform::WrapCanvasInDisplayBitmap(
        std::unique_ptr<qv::platform::Canvas>(surface.CreateBitmap(source)));
    if (!kept)
        return nullptr;
    tile.SetBitmap(0, kept);
    if (tile.GetBitmap(0) != kept)
        return nullptr;  // the tile could not keep it and released it
    return qv::platform::GetDisplayBitmapCanvas(kept);
}

}  // namespace

const qv::filter::xImage* CImageStandaloneDataProvider::Selected() const {
    if (!image) {
        return nullptr;
    }
    if (thumbnail) {
        return image->IsThumbnailLoaded() ? image->GetThumbnail() : nullptr;
    }
    return image->IsImageLoaded() ? image->GetImage() : nullptr;
}

int32_t CImageStandaloneDataProvider::GetWidth() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetWidth()) : 0;
}

int32_t CImageStandaloneDataProvider::GetHeight() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetHeight()) : 0;
}

int32_t CImageStandaloneDataProvider::GetBitsPerPixel() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetBitsPerPixel()) : 0;
}

int32_t CImageStandaloneDataProvider::GetBytesPerChannel() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetBytesPerChannel()) : 0;
}

bool CImageStandaloneDataProvider::HasAlpha() {
    const qv::filter::xImage* selected = Selected();
    return selected && selected->GetChannels() == 4;
}

bool CImageStandaloneDataProvider::ReportProgress(int32_t step, int32_t total) {
    if (owner && owner->IsCancelled()) {
        return false;
    }
    if (step < 0 || total < 1) {
        return false;
    }
    if (owner) {
        // 64-bit: step may be anything up to the largest int32.
        const int64_t done = std::min<int64_t>(int64_t{step} + 1, total);
        owner->SetProgress(static_cast<int32_t>(done * 100 / total));
    }
    return true;
}

int32_t CImageStandaloneDataProvider::DrawTile(WinControlDC* surface, CViewImageTileBase* tile,
                                               float left, float top, float right, float bottom,
                                               bool recreate) {
    if (!surface || !tile || !tile->GetPixels() || tile->GetWidth() == 0 || tile->GetHeight() == 0)
        return 0;
    const int32_t width = static_cast<int32_t>(tile->GetWidth());
    const int32_t height = static_cast<int32_t>(tile->GetHeight());
    const UiRect source{0, 0, width, height};
    const UiRectF destination{left, top, right, bottom};
    qv::platform::Canvas* cached = qv::platform::GetDisplayBitmapCanvas(tile->GetBitmap(0));
    if (cached && !recreate) {
        surface->BeginBitmapDraw(cached);
        surface->EndBitmapDraw(source, destination);
        return 1;
    }
    qv::platform::Canvas* bitmap = ReusableBitmap(*tile, width, height);
    if (!bitmap)
        bitmap = NewBitmap(*surface, *tile, source);
    if (!bitmap)
        return 0;

    std::vector<uint8_t> scratch;
    ColourRowSpan span = ColourRows(*tile, scratch);
    if (!span.rows) {
        tile->SetBitmap(0, nullptr);  // it would show other pixels than the tile's
        return 0;
    }
    // The image's transform is made once for all its tiles; without one (no profile, or one
    // that cannot be used) the file's own values are drawn.
    const qv::platform::ColourTransform* toSrgb = nullptr;
    if (image && image->GetInfo().sourceColorContext && image->GetInfo().displayColorContext)
        toSrgb = FindImageTransform(image->GetInfo().sourceColorContext->iccProfile);
    if (toSrgb) {
        const int64_t rowBytes = ColorRowBytes(width);
        if (uint8_t* converted = GetColorScratchBuffer(rowBytes, height)) {
            TransformColorRows(*toSrgb, span.rows, span.rowBytes, converted, rowBytes, width,
                               height);
            span = {converted, rowBytes};
        }
    }
    surface->BeginBitmapDraw(bitmap);
    const bool drawn =
        surface->DrawColorManagedRows(span.rows, span.rowBytes, width, height, {0, 0});
    surface->EndBitmapDraw(source, destination);
    return drawn ? 1 : 0;
}

void CImageStandaloneDataProvider::GetPixelColor(const ui::image::CImage* image, int32_t x,
                                                 int32_t y, uint32_t* colour) {
    if (!image || !colour) {
        return;
    }
    for (int32_t i = 0; i < image->TileCount(); ++i) {
        const ui::image::CImageTile* tile = image->GetTile(i);
        if (x < tile->left || x >= tile->right || y < tile->top || y >= tile->bottom) {
            continue;
        }
        const uint8_t* row =
            tile->pixels ? tile->pixels + int64_t{y - tile->top} * tile->GetRowBytes() : nullptr;
        const int32_t bits = image->bitsPerPixel;
        const int32_t channels = image->channels;
        if (!row || channels < 3) {
            *colour = 0;
        } else if (bits == 48 || bits == 64) {
            uint16_t samples[3];
            std::memcpy(samples, row + int64_t{x - tile->left} * channels * 2, sizeof(samples));
            *colour = uint32_t(samples[0] >> 8) << 16 | uint32_t(samples[1] >> 8) << 8 |
                      uint32_t(samples[2] >> 8);
        } else if (bits == 24 || bits == 32) {
            const uint8_t* at = row + int64_t{x - tile->left} * channels;
            *colour = uint32_t{at[0]} << 16 | uint32_t{at[1]} << 8 | at[2];
        } else {
            *colour = 0;
        }
        return;
    }
}
