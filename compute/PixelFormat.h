#pragma once
// Pixel format codes of engine images. A code is a bit set with a small index in the low
// byte: 0x400 marks 8-bit channels, 0x800 16-bit, 0x4000 32-bit; 0x100 and 0x200 the RGB
// families, 0x200 with the planes of a row stored one after another (planar); 0x2000 the
// YCC working space; 0x1000 the four-channel variants. These codes differ from those of the
// tiled images.

#include <cstdint>

namespace qv::filter {

struct PixelFormatInfo {
    uint64_t channels = 0;
    uint64_t bytesPerChannel = 0;
    uint64_t bitsPerPixel = 0;  // channels x bytes per channel x 8
    bool planar = false;
};

// The layout of an accepted code; every other code (0 included) gives all zeros.
PixelFormatInfo GetPixelFormatInfo(int32_t format);

}  // namespace qv::filter
