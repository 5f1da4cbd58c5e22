#pragma once
// The picture detection works on: a reduced 8-bit copy in host memory, with the factors
// that turn its coordinates into full-picture pixels. The caller owns it.

#include <cstdint>

namespace qv::parallel {
class x_device;
}

struct DetectionImage {
    void* pixels = nullptr;  // first row
    int32_t width = 0;
    int32_t height = 0;
    uint32_t sourceWidth = 0;  // full picture, for information only
    uint32_t sourceHeight = 0;
    uint32_t bitsPerPixel = 0;  // 24: blue, green, red bytes (engine format 0x501)
    int32_t rowBytes = 0;
    uint8_t borrowed = 0;  // 1: the pixels belong to someone else and are not freed
    float scaleX = 1.0f;   // full-picture width / detection width
    float scaleY = 1.0f;   // full-picture height / detection height
    qv::parallel::x_device* device = nullptr;  // where new mask images are made
};
