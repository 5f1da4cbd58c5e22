#pragma once
// The plain in-memory storage of a typed tile: the pixel size of its layout and the
// distance between its rows. The rows themselves are the tile's pixel block.

#include <cstdint>

namespace ui::image {

template <class PixelInfo>
struct CImageTileBuffer {
    int32_t pixelSize = PixelInfo::kBytesPerPixel;
    int64_t rowStride = 0;
};

}  // namespace ui::image
