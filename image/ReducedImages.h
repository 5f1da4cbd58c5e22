#pragma once
// An image reduced to a smaller size by box means, and an empty target of that size: what a
// preview renders on when it shows fewer pixels than the image has (a zoom below 100 %, a
// small variant preview), in a fraction of the time a run on all pixels takes.

#include <cstdint>
#include <memory>

#include "compute/xImage.h"

namespace ui::image {

struct ReducedImages {
    std::unique_ptr<qv::filter::xImage> source;
    std::unique_ptr<qv::filter::xImage> target;
};

// The size that fits width x height into maxWidth x maxHeight keeping the aspect (rounded,
// at least 1 x 1), never larger than the image itself.
struct ReducedSize {
    uint64_t width = 0, height = 0;
};
ReducedSize FitReducedSize(uint64_t width, uint64_t height, uint64_t maxWidth, uint64_t maxHeight);

// The source reduced to fit maxWidth x maxHeight, each pixel the mean (rounded) of the
// source pixels its box covers, on the source's device and in its format, and an empty
// target like it. Both null unless the format is 8 bits per channel and interleaved and the
// images can be made.
ReducedImages MakeReducedImages(const qv::filter::xImage& source, uint64_t maxWidth,
                                uint64_t maxHeight);
// The same at exactly width x height (each side at least 1 and at most the source's), the
// aspect as it falls: for a copy that has to match another image's size to the pixel.
ReducedImages MakeReducedImagesOfSize(const qv::filter::xImage& source, ReducedSize size);

// A copy of the width x height part of the source whose top left pixel is (left, top), on
// the source's device and in its format, and an empty target like it: what a preview renders
// on when it shows only that part. Both null unless the format is interleaved and the part
// lies inside the source and is not empty, or when the images cannot be made.
ReducedImages MakeCroppedImages(const qv::filter::xImage& source, uint64_t left, uint64_t top,
                                uint64_t width, uint64_t height);

}  // namespace ui::image
