/*
 * Cuts a view tile into bands, has the host render each one into a bitmap kept by the tile, and
 * stretches those bitmaps onto the surface. The same grid divides the tile in whole pixels and the
 * destination in floats, so a band's row and column tie its source, its cache index and its target
 * together. Interleaved pixels are rearranged into planes only when some band is missing from the
 * cache. The colour lookup at the end is separate and reads the image's tiles directly.
 */
#include "plugin/HostPreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "compute/NoThrow.h"
#include "image/CImage.h"
#include "image/CImageTile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DisplayBitmap.h"
#include "platform/ui/Monitors.h"
#include "ui/controls/ColorManagedDisplay.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CViewImageTileBase.h"

namespace qv::plugin {

namespace {

// A 3000-pixel extent at scale 1 on a 1920-pixel desktop covers 1.56 screens, rounded up to 2,
// which gives 4 bands. Without a desktop size the extent is divided by itself, so the ratio is 1
// and the answer 2.
int32_t BandsAlong(int32_t extent, float scale, int32_t desktop) {
    const double screen = desktop > 0 ? desktop : static_cast<double>(extent) * scale;
    if (extent <= 0 || screen <= 0.0) {
        return 2;
    }
    return 2 * static_cast<int32_t>(std::ceil(static_cast<double>(extent) * scale / screen));
}

// The tile's pixels as the host's pixel map takes them: planes of red, green and blue bytes,
// each rows of the tile's width, then (for a four-byte tile) its fourth channel. False when
// memory runs out.
bool PlanarCopy(const CViewImageTileBase& tile, std::vector<uint8_t>& planes, bool& hasFourth) {
    const int32_t width = static_cast<int32_t>(tile.GetWidth());
    const int32_t height = static_cast<int32_t>(tile.GetHeight());
    const auto* typed = dynamic_cast<const ui::image::CImageTile*>(&tile);
    // A tile of another class reports no pixel size here, so it is read as three-byte pixels with
    // the usual colour row length.
    const int64_t pixelBytes = typed ? typed->GetPixelBytes() : 3;
    const int64_t rowBytes = typed ? typed->GetRowBytes() : ColorRowBytes(width);
    if (pixelBytes < 3) {
        return false;
    }
    hasFourth = pixelBytes >= 4;
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Running out of memory becomes a false answer here instead of an exception passing through
    // the drawing code.
    if (!qv::parallel::TryAllocate([&] { planes.resize(plane * (hasFourth ? 4 : 3)); })) {
        return false;
    }
    uint8_t* red = planes.data();
    uint8_t* green = red + plane;
    uint8_t* blue = green + plane;
    uint8_t* fourth = hasFourth ? blue + plane : nullptr;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = tile.GetPixels() + y * rowBytes;
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x, in += pixelBytes) {
            // The tile stores blue first while the planes run red, green, blue. In a tile 4 wide
            // and 2 high a plane is 8 bytes, so the pixel at x 1, y 1 puts its red at 5, its green
            // at 13 and its blue at 21.
            blue[at + x] = in[0];
            green[at + x] = in[1];
            red[at + x] = in[2];
            if (fourth) {
                fourth[at + x] = in[3];
            }
        }
    }
    return true;
}

// The band's bitmap, cached by the tile at index; null when it cannot be made or kept.
qv::platform::Canvas* NewBandBitmap(WinControlDC& surface, CViewImageTileBase& tile, int32_t index,
                                    int32_t width, int32_t height) {
    qv::platform::DisplayBitmap* kept = qv::platform::WrapCanvasInDisplayBitmap(
        std::unique_ptr<qv::platform::Canvas>(surface.CreateBitmap(UiRect{0, 0, width, height})));
    if (!kept) {
        return nullptr;
    }
    tile.SetBitmap(index, kept);
    // The bitmap belongs to the tile from here on, and reading the slot back is how a refusal is
    // noticed. Only the pointers are compared, since a refused bitmap is already gone.
    if (tile.GetBitmap(index) != kept) {
        return nullptr;  // the tile could not keep it and released it
    }
    return qv::platform::GetDisplayBitmapCanvas(kept);
}

}  // namespace

PreviewBandGrid BandGridFor(int32_t width, int32_t height, float scaleX, float scaleY,
                            int32_t desktopWidth, int32_t desktopHeight) {
    return {BandsAlong(width, scaleX, desktopWidth), BandsAlong(height, scaleY, desktopHeight)};
}

// Count must not be zero. An extent of 10 in 4 bands has step 2 and gives 0-2, 2-4, 4-6 and 6-10;
// an extent of 3 has step 0, so the first three bands are empty and the last is 0-3.
BandSpan BandOf(int32_t extent, int32_t count, int32_t index) {
    const int32_t step = extent / count;
    return {index * step, index == count - 1 ? extent : (index + 1) * step};
}

BandSpanF BandOf(float first, float last, int32_t count, int32_t index) {
    // Truncating keeps the step whole, so neighbouring bands meet exactly: 0 to 101 in 4 bands
    // gives 0-25, 25-50, 50-75 and 75-101.
    const float step = std::trunc((last - first) / static_cast<float>(count));
    const float begin = first + static_cast<float>(index) * step;
    return {begin, index == count - 1 ? last : begin + step};
}

// Walks the grid row by row, filling missing cache slots through the host and drawing each band
// that has a bitmap. One band failing does not stop the others.
int32_t DrawHostPreview(pshost::FilterRecord* record, WinControlDC* surface,
                        CViewImageTileBase* tile, const uint8_t* mask, float left, float top,
                        float right, float bottom, bool rebuild) {
    if (!record || !record->displayPixels || !surface || !tile || !tile->GetPixels() ||
        tile->GetWidth() == 0 || tile->GetHeight() == 0) {
        return 0;
    }
    const auto width = static_cast<int32_t>(tile->GetWidth());
    const auto height = static_cast<int32_t>(tile->GetHeight());
    // Multiplied in 64 bits, because 50000 x 50000 is already past the 32-bit limit. Passing this
    // test is what lets the plane size be computed in 32 bits further down.
    if (int64_t{width} * height > std::numeric_limits<int32_t>::max()) {
        return 0;  // more than the pixel map's plane offset can reach
    }
    const DisplayScale scale = GetDisplayScale();
    const qv::platform::WindowRect desktop = qv::platform::MonitorRect(0);
    const PreviewBandGrid grid =
        BandGridFor(width, height, scale.x, scale.y, desktop.Width(), desktop.Height());

    // The planar copy is made once, when the first band has to be rendered.
    std::vector<uint8_t> planes;
    bool copied = false;
    // The mask and the map live outside the loops because they are filled once and reused for
    // every later band; the map points at both the mask and the planes.
    pshost::PSPixelMask pixelMask{};
    pshost::PSPixelMap map{};
    int32_t drawn = 0;
    for (int32_t row = 0; row < grid.rows; ++row) {
        const BandSpan ys = BandOf(height, grid.rows, row);
        const BandSpanF toY = BandOf(top, bottom, grid.rows, row);
        for (int32_t column = 0; column < grid.columns; ++column) {
            const BandSpan xs = BandOf(width, grid.columns, column);
            const int32_t index = row * grid.columns + column;
            // Comes before the empty-band test, so a rebuild also clears slots whose band has no
            // pixels.
            if (rebuild && tile->GetBitmap(index)) {
                tile->SetBitmap(index, nullptr);
            }
            if (xs.end <= xs.begin || ys.end <= ys.begin) {
                continue;  // a tile narrower than its grid: the last band has its pixels
            }
            const int32_t bandWidth = xs.end - xs.begin;
            const int32_t bandHeight = ys.end - ys.begin;
            qv::platform::Canvas* bitmap =
                qv::platform::GetDisplayBitmapCanvas(tile->GetBitmap(index));
            // A cached band goes straight to the drawing below, without a host call or a planar
            // copy.
            if (!bitmap) {
                if (!copied) {
                    bool hasFourth = false;
                    if (!PlanarCopy(*tile, planes, hasFourth)) {
                        // Without the planes no missing band can be rendered, but bands drawn from
                        // the cache before this one still count in the answer.
                        return drawn;
                    }
                    copied = true;
                    const int32_t planeBytes = width * height;
                    // The caller's mask wins over the tile's own fourth channel, which starts
                    // after the three colour planes.
                    const uint8_t* maskPlane =
                        mask        ? mask
                        : hasFourth ? planes.data() + 3 * static_cast<size_t>(planeBytes)
                                    : nullptr;
                    // The host's record takes a non-const pointer, hence the cast; the mask has
                    // one byte a pixel and rows of the tile's width.
                    pixelMask = {nullptr, const_cast<uint8_t*>(maskPlane), width, 1, 0};
                    map.version = 1;
                    // Top, left, bottom, right: the vertical coordinate comes first, as in the
                    // source rectangle below.
                    map.bounds = {0, 0, height, width};
                    map.imageMode = pshost::kModeRGB;
                    map.rowBytes = width;
                    map.colBytes = 1;
                    map.planeBytes = planeBytes;
                    map.baseAddr = planes.data();
                    map.masks = maskPlane ? &pixelMask : nullptr;
                }
                bitmap = NewBandBitmap(*surface, *tile, index, bandWidth, bandHeight);
                if (!bitmap) {
                    continue;
                }
                // The host writes straight into the cached canvas, so a successful call needs no
                // copy afterwards.
                pshost::PSPlatformBitmap target{bitmap->Row(0), bandWidth, bandHeight,
                                                bitmap->RowBytes()};
                const pshost::VRect source{ys.begin, xs.begin, ys.end, xs.end};
                // The map covers the whole tile and the source rectangle picks the band; the two
                // zeros place it at the bitmap's own origin. After a failure the emptied slot
                // makes the next call try this band again.
                if (record->displayPixels(&map, &source, 0, 0, &target) != pshost::kNoErr) {
                    tile->SetBitmap(index, nullptr);  // it would show no pixels of the tile
                    continue;
                }
            }
            const BandSpanF toX = BandOf(left, right, grid.columns, column);
            surface->BeginBitmapDraw(bitmap);
            surface->EndBitmapDraw(UiRect{0, 0, bandWidth, bandHeight},
                                   UiRectF{toX.begin, toY.begin, toX.end, toY.end});
            drawn = 1;
        }
    }
    return drawn;
}

void GetPixelColorAt(const ui::image::CImage* image, int32_t x, int32_t y, uint32_t* colour) {
    if (!image || !colour) {
        return;
    }
    // The first tile that holds the point decides, so a point on an edge shared by two tiles goes
    // to the one with the lower index.
    for (int32_t i = 0; i < image->TileCount(); ++i) {
        const ui::image::CImageTile* tile = image->GetTile(i);
        if (x < tile->left || x > tile->right || y < tile->top || y > tile->bottom ||
            tile->Width() <= 0 || tile->Height() <= 0) {
            continue;
        }
        // The edge test lets x equal the right edge, one step past the last column when the width
        // is right minus left: with left 0 and width 100, x 100 becomes column 99.
        const int32_t column = std::min(x - tile->left, tile->Width() - 1);
        const int32_t row = std::min(y - tile->top, tile->Height() - 1);
        const int32_t bits = image->bitsPerPixel;
        const bool bytes = bits == 24 || bits == 32;
        const bool words = bits == 48 || bits == 64;
        // Three samples are read below, so a pixel must have at least 6 bytes for words and 3 for
        // bytes.
        if (!tile->pixels || tile->GetPixelBytes() < (words ? 6 : 3) || (!bytes && !words)) {
            *colour = 0;
            return;
        }
        // Pixels are stored blue, green, red (the bitmap order), in bytes or 16-bit words.
        const uint8_t* at =
            tile->pixels + row * tile->GetRowBytes() + int64_t{column} * tile->GetPixelBytes();
        uint32_t samples[3];
        for (int c = 0; c < 3; ++c) {
            if (words) {
                uint16_t word = 0;
                // Copied bytewise, so the read does not rely on the pixel being aligned for 16-bit
                // access.
                std::memcpy(&word, at + 2 * c, 2);
                samples[c] = word;
            } else {
                // Scaling puts both depths on one range, so the same shift serves them: byte 200
                // becomes 51200 and gives 200 again, and word 51300 gives 200 too.
                samples[c] = uint32_t{at[c]} * 256;
            }
        }
        *colour = (samples[2] >> 8) | (samples[1] >> 8) << 8 | (samples[0] >> 8) << 16;
        return;
    }
}

}  // namespace qv::plugin
