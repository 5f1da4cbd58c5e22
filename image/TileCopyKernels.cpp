/*
 * Copies the overlapping top-left part of two tiles one row at a time through TileWindow, so
 * either side may lie in its own buffer or in an attached engine image; the two public functions
 * differ only in the pixel size they pass on.
 */
#include "image/TileCopyKernels.h"

#include <algorithm>
#include <cstring>

#include "image/TileNeighbourhood.h"

namespace ui::image {

namespace {

void CopyTile(const CImageTile& source, CImageTile& target, int32_t pixelBytes,
              const StopFlag* stop) {
    const TileWindow from(&source);
    const TileWindow to(&target);
    const int32_t rows = std::min(from.height, to.height);
    // Without the clamp to 0, a negative width would turn into a huge memcpy length in the cast.
    const size_t bytes = static_cast<size_t>(std::max(0, std::min(from.width, to.width))) *
                         static_cast<size_t>(pixelBytes);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = from.Row(y);
        uint8_t* dst = to.Row(y);
        if (src != nullptr && dst != nullptr)
            std::memcpy(dst, src, bytes);
        if (y % 8 == 0 && StopRequested(stop))
            return;
    }
}

}  // namespace

void CopyTileRGB(const CImageTile& source, CImageTile& target, const StopFlag* stop) {
    CopyTile(source, target, 3, stop);
}

void CopyTileRGBA(const CImageTile& source, CImageTile& target, const StopFlag* stop) {
    CopyTile(source, target, 4, stop);
}

}  // namespace ui::image
