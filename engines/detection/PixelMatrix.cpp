/*
 * Lets OpenCV work directly on pixel memory owned by others, and allocates mask images laid out so
 * that this is possible. The views own nothing, so the memory must outlive them.
 */
#include "engines/detection/PixelMatrix.h"

#include <limits>

#include "compute/xImage.h"

namespace qv::cvmodel {

namespace {

constexpr int32_t kMaskFormat = 0x413;
constexpr int32_t kMaskRowsPerChunk = 32;

}  // namespace

cv::Mat ViewPixels(int64_t cols, int64_t rows, int type, int64_t rowBytes, void* pixels) {
    constexpr int64_t kMaxSide = std::numeric_limits<int>::max();
    const int64_t pixelBytes = CV_ELEM_SIZE(type);
    // The sides are limited before the row size is multiplied out, so the 64-bit product cannot
    // overflow. Padding is accepted: 101 pixels of 3 bytes need 303, and a row of 304 passes.
    if (pixels == nullptr || cols < 1 || rows < 1 || cols > kMaxSide || rows > kMaxSide ||
        rowBytes < cols * pixelBytes || rowBytes % CV_ELEM_SIZE1(type) != 0) {
        return {};
    }
    return cv::Mat(static_cast<int>(rows), static_cast<int>(cols), type, pixels,
                   static_cast<size_t>(rowBytes));
}

cv::Mat ViewMask(const qv::filter::xImage* image) {
    if (image == nullptr || image->GetBitsPerPixel() != 8) {
        return {};
    }
    // One view with a single row step needs all rows in one block, which AllocateMask asks for.
    return ViewPixels(static_cast<int64_t>(image->GetWidth()),
                      static_cast<int64_t>(image->GetHeight()), CV_8UC1,
                      static_cast<int64_t>(image->GetRowBytes()), image->Data());
}

bool AllocateMask(qv::filter::xImage& image, int64_t cols, int64_t rows) {
    // Tested while still signed; a negative size would turn into a huge one in the casts below.
    if (cols < 1 || rows < 1) {
        return false;
    }
    // Row chunks in one block: the engine's kernels read the mask by rows, the OpenCV views
    // read and write it as one array.
    image.SetContiguous(true);
    return image.Allocate(static_cast<uint64_t>(cols), static_cast<uint64_t>(rows), kMaskFormat, 0,
                          nullptr, true, true, kMaskRowsPerChunk, true, false);
}

}  // namespace qv::cvmodel
