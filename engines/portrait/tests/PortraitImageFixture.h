#pragma once
// Source images for the engine-object and pyramid tests: 8-bit BGR pictures on a device of
// their own, uniform or with a pattern, and a reader of working pixels.

#include <cstdint>
#include <memory>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"

namespace vl::test {

struct YccPixel {
    uint16_t y, alpha, cr, cb;

    bool operator==(const YccPixel&) const = default;
};

inline YccPixel YccAt(const qv::filter::xImage* image, int32_t x, int32_t y) {
    const auto* row = reinterpret_cast<const uint16_t*>(image->GetBuffer()->RowPointer(y));
    return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
}

class SourcePicture {
public:
    SourcePicture() : device_(qv::parallel::CreateCpuDevice("source", 2)) {}

    // A w x h picture of format 0x501 whose every pixel is (blue, green, red).
    qv::filter::xImage* Uniform(uint64_t w, uint64_t h, uint8_t blue, uint8_t green, uint8_t red) {
        image_ = std::make_unique<qv::filter::xImage>(device_.get());
        if (!image_->Allocate(w, h, 0x501, 0, nullptr, true, true, 32, true, false)) {
            return nullptr;
        }
        for (uint64_t y = 0; y < h; ++y) {
            uint8_t* row = image_->GetBuffer()->RowPointer(static_cast<int32_t>(y));
            for (uint64_t x = 0; x < w; ++x) {
                row[3 * x] = blue;
                row[3 * x + 1] = green;
                row[3 * x + 2] = red;
            }
        }
        return image_.get();
    }

private:
    std::unique_ptr<qv::parallel::xcpu_device> device_;
    std::unique_ptr<qv::filter::xImage> image_;
};

}  // namespace vl::test
