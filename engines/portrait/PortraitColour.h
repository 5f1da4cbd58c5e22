#pragma once
// The colour conversions the portrait kernels share, on the 16-bit scale.

#include <algorithm>
#include <cstdint>

namespace vl {

struct Rgb16 {
    int32_t r, g, b;
};

struct Hsl16 {
    int32_t h, s, l;  // hue 0..65535 a full turn (red 0, green 21845, blue 43690)
};

// A working pixel's signed Y, Cr and Cb back to 16-bit R, G, B: with Yk = 1526 Y,
// clamp((Yk + 2092 Cr + 512) >> 10), clamp((Yk - 1066 Cr - 516 Cb + 512) >> 10) and
// clamp((Yk + 2644 Cb + 512) >> 10) to 0..65535, arithmetic shifts.
constexpr Rgb16 YccToRgb16(int32_t y, int32_t cr, int32_t cb) {
    const int32_t yk = 1526 * y;
    const auto q = [](int32_t v) { return std::clamp((v + 512) >> 10, 0, 65535); };
    return {q(yk + 2092 * cr), q(yk - 1066 * cr - 516 * cb), q(yk + 2644 * cb)};
}

// 16-bit R, G, B to hue, saturation and lightness: L = (max + min) >> 1; S = 0 for L = 0
// or a grey, else (max - min) x 32768 / (65535 - L) from L = 32768 on and / L below; H = 0
// for a grey, else from the largest channel (red tested first, then green), divisions
// truncating.
constexpr Hsl16 RgbToHsl16(int32_t r, int32_t g, int32_t b) {
    const int32_t mx = std::max({r, g, b});
    const int32_t mn = std::min({r, g, b});
    const int32_t l = (mx + mn) >> 1;
    if (mx == mn) {
        return {0, 0, l};
    }
    const int32_t d = mx - mn;
    const int32_t s = l == 0 ? 0 : l >= 32768 ? d * 32768 / (65535 - l) : d * 32768 / l;
    int32_t h;
    if (mx == r) {
        h = (g - b) * 10922 / d + (g < b ? 65535 : 0);
    } else if (mx == g) {
        h = (b - r) * 10922 / d + 21845;
    } else {
        h = (r - g) * 10922 / d + 43690;
    }
    return {h, s, l};
}

}  // namespace vl
