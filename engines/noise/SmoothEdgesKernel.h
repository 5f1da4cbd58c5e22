#pragma once
// Edge-directed smoothing of one pyramid level: each channel becomes a weighted mean of the
// pixel and up to ten neighbours on a short line through it, along the direction its code
// names. A neighbour counts while it stays close to the pixel (the first one of each
// half-line within T - 1, later ones within T / 4); its weight is T minus the difference.
// Luma is smoothed on every level, chroma from level 1 on.

#include <cstdint>
#include "engines/noise/KernelArgs.h"

namespace qv::filter::processor::dm {

// The directional mean of one channel at (x, y): `value(tx, ty)` answers the channel's value
// of a usable tap, or false for a tap whose alpha field is 0. Taps outside width x height end
// their half-line.
template <class Tap>
int32_t DirectionalMean(int32_t centre, int64_t t, int code, int32_t x, int32_t y, int32_t width,
                        int32_t height, Tap&& value);

// 9 arguments: 0 level (working pixels), 1 destination (its format selects the layout),
// 2 edge table, 3 direction buffer "grad", 5 table level offset, 6 level, 7 width, 8 height.
void SmoothEdges(const Args& args, int32_t y);

// -- implementation of the template --

// The first and second vector of each code, halved per step (tap s at trunc(s v / 2)).
inline constexpr int kSmoothVectors[16][2] = {
    {-2, 0}, {2, 0},  {-2, -1}, {2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2},
    {2, -2}, {-2, 1}, {2, 1},   {-2, 2}, {-1, 2},  {0, 2},   {1, 2},  {2, 2}};
inline constexpr int kSmoothPairs[9][2] = {{0, 0},  {0, 1},  {2, 10}, {4, 15}, {5, 14},
                                           {6, 13}, {7, 12}, {8, 11}, {3, 9}};

template <class Tap>
int32_t DirectionalMean(int32_t centre, int64_t t, int code, int32_t x, int32_t y, int32_t width,
                        int32_t height, Tap&& value) {
    const int64_t t4 = t >> 2;
    int64_t sum = int64_t{centre} * t;
    int64_t weight = t;
    for (int half = 0; half < 2; ++half) {
        const int* v = kSmoothVectors[kSmoothPairs[code][half]];
        for (int s = 1; s <= 5; ++s) {
            const int32_t tx = x + (s * v[0]) / 2;
            const int32_t ty = y + (s * v[1]) / 2;
            if (tx < 0 || tx >= width || ty < 0 || ty >= height) {
                break;
            }
            int32_t tap = 0;
            if (!value(tx, ty, tap)) {
                break;
            }
            const int64_t d = tap > centre ? int64_t{tap} - centre : int64_t{centre} - tap;
            if ((s == 1 ? t : t4) - d <= 0) {
                break;
            }
            const int64_t w = t - d;
            sum += tap * w;
            weight += w;
        }
    }
    return static_cast<int32_t>(sum / weight);
}

}  // namespace qv::filter::processor::dm
