#pragma once
// Source images for the noise engine's tests: an RGB picture in any engine layout on a CPU
// device, filled from a function of (x, y) giving 16-bit R, G, B (8-bit layouts take the
// high byte), with alpha 0x5A5A in four-channel layouts so that a copied alpha shows.

#include <cstdint>
#include <functional>
#include <memory>

#include "compute/PixelFormat.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace dmtest {

struct Rgb16 {
    int32_t r, g, b;
};

// Channel order of each interleaved layout as the positions of R, G, B, A (-1: none).
struct Order {
    int r, g, b, a;
};

inline Order OrderOf(int32_t format) {
    switch (format) {
        case 0x501:
        case 0x909:
            return {2, 1, 0, -1};
        case 0x502:
        case 0x90a:
            return {0, 1, 2, -1};
        case 0x1504:
        case 0x190c:
            return {1, 2, 3, 0};
        case 0x1505:
        case 0x190d:
            return {0, 1, 2, 3};
        case 0x1506:
        case 0x190e:
            return {3, 2, 1, 0};
        case 0x1507:
        case 0x190f:
            return {2, 1, 0, 3};
        default:  // planar: planes R, G, B, A
            return {0, 1, 2, 3};
    }
}

inline std::unique_ptr<qv::filter::xImage> MakeSource(
    qv::parallel::x_device* device, int32_t width, int32_t height, int32_t format,
    const std::function<Rgb16(int32_t, int32_t)>& colour) {
    std::unique_ptr<qv::filter::xImage> image(qv::filter::xImageBuilder()
                                                  .SetDevice(device)
                                                  .SetWidth(uint64_t(width))
                                                  .SetHeight(uint64_t(height))
                                                  .SetFormat(format)
                                                  .Build());
    if (image == nullptr) {
        return nullptr;
    }
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(format);
    const Order order = OrderOf(format);
    const bool sixteen = info.bytesPerChannel == 2;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = image->GetBuffer()->RowPointer(y);
        const qv::parallel::RowLayout layout = image->GetBuffer()->GetRowLayout(y);
        const int64_t planeBytes = int64_t(layout.rows * layout.rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            const Rgb16 c = colour(x, y);
            const int32_t values[4] = {c.r, c.g, c.b, 0x5A5A};
            const int positions[4] = {order.r, order.g, order.b, order.a};
            for (int k = 0; k < int(info.channels); ++k) {
                const int32_t v = sixteen ? values[k] : values[k] >> 8;
                int64_t offset;
                if (info.planar) {
                    offset = positions[k] * planeBytes + x * int64_t(info.bytesPerChannel);
                } else {
                    offset = (int64_t(x) * int64_t(info.channels) + positions[k]) *
                             int64_t(info.bytesPerChannel);
                }
                if (sixteen) {
                    const auto w = uint16_t(v);
                    std::memcpy(row + offset, &w, 2);
                } else {
                    row[offset] = uint8_t(v);
                }
            }
        }
    }
    return image;
}

}  // namespace dmtest
