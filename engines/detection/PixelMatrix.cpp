#include "engines/detection/PixelMatrix.h"

#include <limits>

#include "compute/xBuffer.h"
#include "compute/xImage.h"

namespace qv::cvmodel {

namespace {

constexpr int32_t kMaskFormat = 0x413;

}  // namespace

cv::Mat ViewPixels(int64_t cols, int64_t rows, int type, int64_t rowBytes, void* pixels) {
    constexpr int64_t kMaxSide = std::numeric_limits<int>::max();
    const int64_t pixelBytes = CV_ELEM_SIZE(type);
    if (pixels == nullptr || cols < 1 || rows < 1 || cols > kMaxSide || rows > kMaxSide ||
        rowBytes < cols * pixelBytes || rowBytes % CV_ELEM_SIZE1(type) != 0) {
        return {};
    }
    return cv::Mat(static_cast<int>(rows), static_cast<int>(cols), type, pixels,
                   static_cast<size_t>(rowBytes));
}

uint8_t* ImagePixels(const qv::filter::xImage* image) {
    const qv::parallel::xBuffer* buffer = image != nullptr ? image->GetBuffer() : nullptr;
    if (buffer == nullptr) {
        return nullptr;
    }
    if (buffer->GetData() != nullptr) {
        return buffer->GetData();
    }
    const auto& chunks = buffer->GetChunks();
    return chunks.size() == 1 ? chunks.front().data : nullptr;
}

cv::Mat ViewMask(const qv::filter::xImage* image) {
    if (image == nullptr || image->GetBitsPerPixel() != 8) {
        return {};
    }
    return ViewPixels(static_cast<int64_t>(image->GetWidth()),
                      static_cast<int64_t>(image->GetHeight()), CV_8UC1,
                      static_cast<int64_t>(image->GetRowBytes()), ImagePixels(image));
}

bool AllocateMask(qv::filter::xImage& image, int64_t cols, int64_t rows) {
    if (cols < 1 || rows < 1) {
        return false;
    }
    return image.Allocate(static_cast<uint64_t>(cols), static_cast<uint64_t>(rows), kMaskFormat, 0,
                          nullptr, true, true, 32, false, false);
}

}  // namespace qv::cvmodel
