#pragma once
// A photo the benchmarks make in memory: three 8-bit channels of diagonal bands with a
// little noise, so that colours repeat as in a photograph but the engines' caches are not
// handed the same pixel throughout.

#include <cstdint>

#include "compute/xBuffer.h"
#include "compute/xImage.h"

namespace shelltest {

// Allocates the photo as width x height in the format (0x501 B, G, R; 0x502 R, G, B) and
// fills it; false when there is no memory for it.
inline bool MakeSyntheticPhoto(qv::filter::xImage& photo, int32_t width, int32_t height,
                               int32_t format) {
    if (!photo.Allocate(width, height, format, 0, nullptr, true, false, 32, true, false))
        return false;
    uint32_t seed = 7;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = photo.GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < 3 * width; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = static_cast<uint8_t>((x / 3 + y) % 200 + (seed >> 16) % 40);
        }
    }
    return true;
}

}  // namespace shelltest
