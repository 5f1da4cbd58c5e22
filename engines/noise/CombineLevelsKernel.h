#pragma once
// Recombination of one pyramid level with the finished coarser level. Per pixel: the smoothed
// value is pulled toward the enlarged coarse result where the edge buffer shows no edge (less
// the stronger the edge), then part of the source's own band-pass detail is given back by the
// combine table's strength for the level, brightness and channel; luma is sharpened on levels
// 0 and 1 and gains local contrast from level 1 on. On level 0 the result is blended with the
// source by the luma and chroma strengths, passes the exposure tone curve and is written in
// the destination's RGB layout; other levels stay working pixels.

#include <cstdint>
#include "engines/noise/KernelArgs.h"

namespace qv::filter::processor::dm {

// d = v - b, u = (d x t x 2) >> 9 (64-bit), m = trunc(2000 (|u| / 2000)^(2/3)); v + m for
// d >= 0, else v - m; at most 65535.
int32_t SharpenValue(int32_t v, int32_t b, int32_t t);
// m of a magnitude |u|, computed in float: trunc(2000 x powf(|u| / 2000, 0.6666667)).
int64_t SharpenMagnitude(int64_t magnitude);

// 29 arguments: 0 level source, 1 enlarged coarse source, 2 smoothed level (read), 3 enlarged
// coarse result, 4 destination (same image as 2), 6 combine table, 9 edge buffer, 10 coarser
// edge buffer (optional), 12 level, 13 table level offset, 16 luma strength, 17 chroma
// strength, 18 luma detail, 19 chroma detail, 20 blurred luma (16-bit), 21 sharpening,
// 22 contrast, 23 exposure, 24 tone curve (optional), 25 width, 26 height, 27 levels gain.
void CombineLevels(const Args& args, int32_t y);

}  // namespace qv::filter::processor::dm
