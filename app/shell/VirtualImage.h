#pragma once
// The virtual view of a tiled image (CVirtualTileBuffer.h) and the scaled view images the
// standalone program builds from it for its navigation and thumbnails. UI thread; nothing
// here throws: failures are null.

#include <cstdint>
#include <memory>

#include "app/shell/CVirtualTileBuffer.h"
#include "image/PixelTypes.h"
#include "ui/viewer/CViewImage.h"

// A one-tile view of an 8-bit image of P's layout (RRGGBB8Info or RRGGBBAA8Info) whose page
// table maps every 128 x 128 block to the source tile holding it; no pixel is copied, so the
// source must outlive the view. Null for a source of another layout, without tiles, larger
// than 32768 pixels a side, or with a tile that has no pixels or does not start on a multiple
// of 128 pixels (its blocks could not be mapped).
template <class P>
std::unique_ptr<CVirtualImage<P>> MakeVirtualImage(const ui::image::CImage& source);

// The scale of a view image whose longer side is about size, in 1/1024 units: (int)(1024 /
// (longer side / size) + 0.5) in single precision, made even by halving toward zero and
// doubling, and never above 1024 (a view image is never larger than its source). 0 when
// there is no side or size.
int32_t ViewImageRatio(int32_t width, int32_t height, int32_t size);

// The view image of an 8-bit RGB or RGBA image (RGBA for four channels) scaled by
// ViewImageRatio with the bilinear scale-down, read through the virtual view: (int)(side x
// ratio / 1024 + 0.5) pixels a side, one tile. Null for a size below 16, a source the
// virtual view refuses, or a view image that would be empty or cannot be made.
CViewImageBase* BuildScaledViewImage(const ui::image::CImage& source, int32_t size);
