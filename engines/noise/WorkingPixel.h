#pragma once
// Writing the working pixel record (four 16-bit words: |Y|; sign of Y in bit 15 and a
// 15-bit alpha; Cr; Cb) as the noise kernels do, and the conversion of a YCC value into
// 16-bit RGB channels. Records are read with compute's UnpackPackedPixel.

#include <algorithm>
#include <cstdint>

#include "compute/YccPixel.h"

namespace qv::filter::processor::dm {

// {Y, Cr, Cb, twice the alpha field} of a record (compute's UnpackPackedPixel), and the
// same four values on their way back into one.
using Int4 = generic::UnpackedPixel;
using generic::UnpackPackedPixel;

// |Y|, Cr, Cb, the sign of Y and alpha >> 1. Values outside the record's ranges saturate
// (|Y| at 65535, Cr and Cb at -32768 .. 32767, alpha at 0 .. 65535) rather than wrap.
inline void PackPixel(uint16_t* p, int32_t y, int32_t cr, int32_t cb, int32_t alpha) {
    const int64_t magnitude = y < 0 ? -int64_t{y} : int64_t{y};
    p[0] = static_cast<uint16_t>(std::min<int64_t>(magnitude, 65535));
    p[1] = static_cast<uint16_t>((y < 0 ? 0x8000 : 0) | (std::clamp(alpha, 0, 65535) >> 1));
    p[2] = static_cast<uint16_t>(std::clamp(cr, -32768, 32767));
    p[3] = static_cast<uint16_t>(std::clamp(cb, -32768, 32767));
}

inline int32_t AlphaField(const uint16_t* p) {
    return p[1] & 0x7FFF;
}

// One 16-bit channel from a value scaled by 1024: v / 1024 rounded to nearest, limited to
// 0 .. 65535. Rounding rather than shifting keeps the channels unbiased: a shift loses half a
// step on average, and the colour difference terms of v are signed. 64-bit, so that values
// far outside the record's range saturate instead of overflowing.
inline int32_t ChannelOf(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>((v + 512) >> 10, 0, 65535));
}

struct Rgb16 {
    int32_t r, g, b;
};

// YCC to 16-bit R, G, B: y = Y x 1526, R = F(y + 2092 Cr), G = F(y - 1066 Cr - 516 Cb),
// B = F(y + 2644 Cb).
// Inlined into the pixel loops that store RGB, which otherwise call it once per pixel.
[[gnu::always_inline]] inline Rgb16 YccToRgb16(int64_t y, int64_t cr, int64_t cb) {
    const int64_t s = y * 1526;
    return {ChannelOf(s + cr * 2092), ChannelOf(s - cr * 1066 - cb * 516),
            ChannelOf(s + cb * 2644)};
}

}  // namespace qv::filter::processor::dm
