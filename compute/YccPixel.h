#pragma once
// The engines' eight-byte working pixel (format code 0x3811) and the fixed-point colour
// matrix between RGB and it. Four 16-bit words per pixel:
//   word 0  magnitude of the first component
//   word 1  bits 0-14 alpha (32767 = opaque), bit 15 sign of the first component
//   word 2  second component (signed)
//   word 3  third component (signed)
// In the working images the components are Y, Cr, Cb. Everything here is 32-bit integer
// arithmetic; `>>` on negative values is the arithmetic shift C++20 guarantees.

#include <algorithm>
#include <cstdint>

namespace qv::filter::generic {

inline constexpr int32_t kYccFormat = 0x3811;
inline constexpr int kYccWords = 4;
inline constexpr uint16_t kYccSignBit = 0x8000;
inline constexpr int32_t kOpaqueAlphaWord = 32767;

// The forward matrix, for 16-bit samples (8-bit samples enter multiplied by 256).
// The Cr and Cb rows sum to 1, not 0, so grey v gives Cr = Cb = v >> 13; stored looks
// depend on these exact weights.
constexpr int32_t LumaOf(int32_t r, int32_t g, int32_t b) {
    return (1645 * r + 3226 * g + 627 * b) >> 13;
}
constexpr int32_t CrOf(int32_t r, int32_t g, int32_t b) {
    return (2810 * r - 2355 * g - 454 * b) >> 13;
}
constexpr int32_t CbOf(int32_t r, int32_t g, int32_t b) {
    return (2810 * b - 947 * r - 1862 * g) >> 13;
}

// The signed first component: word 0, negated when the sign bit of word 1 is set. Written
// as arithmetic only (the sign bit as 0 or -1 flips and corrects the magnitude), which the
// vectoriser accepts where it refuses the conditional.
constexpr int32_t SignedFirst(const uint16_t* p) {
    const int32_t negative = -(int32_t{p[1]} >> 15);
    return (int32_t{p[0]} ^ negative) - negative;
}

// Twice the alpha, as the reductions and the enlargement sum it: (word 1 x 2) mod 65536.
constexpr int32_t TwiceAlpha(const uint16_t* p) {
    return (int32_t{p[1]} * 2) & 0xFFFF;
}

// One working pixel as four signed values, as the kernels that mix pixels read it.
struct UnpackedPixel {
    int32_t y;      // the signed first component
    int32_t cr;     // word 2 sign-extended
    int32_t cb;     // word 3 sign-extended
    int32_t alpha;  // twice the alpha, 0 .. 65534
};

constexpr UnpackedPixel UnpackPackedPixel(const uint16_t* p) {
    return {SignedFirst(p), static_cast<int16_t>(p[2]), static_cast<int16_t>(p[3]), TwiceAlpha(p)};
}

// Writes one working pixel. Only the low 15 bits of the alpha word are kept; a zero first
// component is stored without its sign.
constexpr void StoreYcc(uint16_t* p, int32_t first, int32_t second, int32_t third,
                        int32_t alphaWord) {
    p[0] = static_cast<uint16_t>(first < 0 ? -first : first);
    p[1] = static_cast<uint16_t>((alphaWord & 0x7FFF) | (first < 0 ? kYccSignBit : 0));
    p[2] = static_cast<uint16_t>(second);
    p[3] = static_cast<uint16_t>(third);
}

// The alpha word of a source alpha sample.
constexpr int32_t AlphaWordOf8(int32_t a) {
    return (a * 257) >> 1;
}
constexpr int32_t AlphaWordOf16(int32_t a) {
    return a >> 1;
}

// The inverse matrix scaled by 1024 (small cross terms dropped) gives one 16-bit channel
// from a scaled value v'; the display byte is its high byte.
constexpr uint8_t DisplayByteOf(int32_t scaled) {
    const int32_t v = (scaled >> 10) + ((scaled >> 9) & 2);
    return static_cast<uint8_t>(std::clamp(v, 0, 65535) >> 8);
}

// One working pixel read as Y, Cr, Cb to display bytes B, G, R.
constexpr void YccToBgr24(const uint16_t* p, uint8_t* bgr) {
    const int32_t y = 1526 * SignedFirst(p);
    const int32_t cr = static_cast<int16_t>(p[2]);
    const int32_t cb = static_cast<int16_t>(p[3]);
    bgr[0] = DisplayByteOf(y + 2644 * cb);
    bgr[1] = DisplayByteOf(y - 1066 * cr - 516 * cb);
    bgr[2] = DisplayByteOf(y + 2092 * cr);
}

}  // namespace qv::filter::generic
