#pragma once
// OpenCV matrix headers over memory that detection does not own: the detection image and
// the mask images. No pixels are copied.

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

namespace qv::filter {
class xImage;
}

namespace qv::cvmodel {

// rows x cols pixels of the OpenCV type at pixels, rowBytes apart; empty for null pixels, a
// size below 1, rows shorter than their pixels or a row step that splits a sample.
cv::Mat ViewPixels(int64_t cols, int64_t rows, int type, int64_t rowBytes, void* pixels);

// An 8-bit single-channel view of a mask image; empty when it has no pixel memory or is not
// an 8-bit mask.
cv::Mat ViewMask(const qv::filter::xImage* image);

// A new mask image of cols x rows on the image's device, all zero (format 0x413): row
// chunks of 32 rows in one block, so that RowPointer finds every row and Data() the whole
// array. False when the device cannot make it.
bool AllocateMask(qv::filter::xImage& image, int64_t cols, int64_t rows);

}  // namespace qv::cvmodel
