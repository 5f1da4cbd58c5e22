#pragma once
// Engine images for the tests of reduced copies: three 8-bit samples a pixel, filled from a
// function, on a plain processor device.

#include <cstdint>
#include <memory>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace ui::image::test {

class ReducedTestImages {
public:
    // width x height pixels; sample s of pixel (x, y) is value(x, y, s).
    template <typename Value>
    std::unique_ptr<qv::filter::xImage> Picture(uint64_t width, uint64_t height, Value value) {
        std::unique_ptr<qv::filter::xImage> image(qv::filter::xImageBuilder()
                                                      .SetDevice(device.get())
                                                      .SetWidth(width)
                                                      .SetHeight(height)
                                                      .SetFormat(kBgr8)
                                                      .Build());
        if (image == nullptr)
            return nullptr;
        for (uint64_t y = 0; y < height; ++y) {
            uint8_t* row = image->GetBuffer()->RowPointer(static_cast<int32_t>(y));
            for (uint64_t x = 0; x < width; ++x)
                for (int s = 0; s < 3; ++s)
                    row[x * 3 + s] = static_cast<uint8_t>(value(x, y, s));
        }
        return image;
    }
    static int Sample(const qv::filter::xImage& image, uint64_t x, uint64_t y, int s) {
        return image.GetBuffer()->RowPointer(static_cast<int32_t>(y))[x * 3 + s];
    }

    static constexpr int32_t kBgr8 = 0x501;
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("cpu")};
};

}  // namespace ui::image::test
