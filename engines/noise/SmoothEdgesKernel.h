#pragma once
// Edge-directed smoothing of one pyramid level: each channel becomes a weighted mean of the
// pixel and up to ten neighbours on a short line through it, along the direction its code
// names. A neighbour counts while it stays close to the pixel (the first one of each
// half-line within T - 1, later ones within T / 4); its weight is T minus the difference.
// Luma is smoothed on every level, chroma from level 1 on.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/noise/KernelArgs.h"

namespace qv::filter::processor::dm {

// The 9 arguments, in launch order.
enum class SmoothSlot : size_t {
    kSource,  // the level, working pixels
    kDest,    // its format selects the layout
    kEdgeTable,
    kDirections,     // the level's direction buffer "grad"
    kSmoothingMode,  // not read
    kTableLevelOffset,
    kLevel,
    kWidth,
    kHeight,
    kCount,
};

void SmoothEdges(const Args& args, int32_t y);

// Tap s (1 .. 5) of each code's two half-lines: trunc(s v / 2) for the code's vectors v.
struct SmoothTap {
    int8_t dx, dy;
};
inline constexpr auto kSmoothTaps = [] {
    constexpr int vectors[16][2] = {{-2, 0}, {2, 0},  {-2, -1}, {2, -1}, {-2, -2}, {-1, -2},
                                    {0, -2}, {1, -2}, {2, -2},  {-2, 1}, {2, 1},   {-2, 2},
                                    {-1, 2}, {0, 2},  {1, 2},   {2, 2}};
    constexpr int pairs[9][2] = {{0, 0},  {0, 1},  {2, 10}, {4, 15}, {5, 14},
                                 {6, 13}, {7, 12}, {8, 11}, {3, 9}};
    std::array<std::array<std::array<SmoothTap, 5>, 2>, 9> taps{};
    for (int code = 1; code <= 8; ++code) {
        for (int half = 0; half < 2; ++half) {
            const int* v = vectors[pairs[code][half]];
            for (int s = 1; s <= 5; ++s) {
                taps[code][half][s - 1] = {static_cast<int8_t>((s * v[0]) / 2),
                                           static_cast<int8_t>((s * v[1]) / 2)};
            }
        }
    }
    return taps;
}();

// sum / weight truncated, for the sums of the directional mean: |sum| < 2^52 and 0 < |weight|
// < 2^36 (values within 65535, thresholds below 2^32, eleven weights), whose quotient lies
// within 65535. Divided in double, which is exact here: both convert exactly, and the
// quotient's rounding error (< 2^-37) is smaller than the distance (>= 1 / weight) of any
// quotient that is not a whole number to the nearest whole number.
inline int32_t MeanOf(int64_t sum, int64_t weight) {
    return static_cast<int32_t>(static_cast<double>(sum) / static_cast<double>(weight));
}

// The farthest tap, in rows and columns: a pixel at least this far inside the level has
// every tap inside.
inline constexpr int32_t kSmoothReach = 5;

// The directional mean of one channel at (x, y): `value(tx, ty)` answers the channel's value
// of a usable tap, or false for a tap whose alpha field is 0. Taps outside width x height end
// their half-line; Bounded = false leaves out that test for a pixel whose taps are all inside.
template <bool Bounded = true, class Tap>
[[gnu::always_inline]] inline int32_t DirectionalMean(int32_t centre, int64_t t, int code,
                                                      int32_t x, int32_t y, int32_t width,
                                                      int32_t height, Tap&& value) {
    const int64_t t4 = t >> 2;
    int64_t sum = int64_t{centre} * t;
    int64_t weight = t;
    for (const auto& half : kSmoothTaps[static_cast<size_t>(code)]) {
        for (size_t s = 0; s < half.size(); ++s) {
            const int32_t tx = x + half[s].dx;
            const int32_t ty = y + half[s].dy;
            // One unsigned compare per axis: negative coordinates wrap above the size.
            if (Bounded && (static_cast<uint32_t>(tx) >= static_cast<uint32_t>(width) ||
                            static_cast<uint32_t>(ty) >= static_cast<uint32_t>(height))) {
                break;
            }
            int32_t tap = 0;
            if (!value(tx, ty, tap)) {
                break;
            }
            const int64_t d = tap > centre ? int64_t{tap} - centre : int64_t{centre} - tap;
            if ((s == 0 ? t : t4) - d <= 0) {
                break;
            }
            const int64_t w = t - d;
            sum += tap * w;
            weight += w;
        }
    }
    return MeanOf(sum, weight);
}

}  // namespace qv::filter::processor::dm
