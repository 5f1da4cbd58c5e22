#pragma once
// Recombination of one pyramid level with the finished coarser level. Per pixel: the smoothed
// value is pulled toward the enlarged coarse result where the edge buffer shows no edge (less
// the stronger the edge), then part of the source's own band-pass detail is given back by the
// combine table's strength for the level, brightness and channel; luma is sharpened on levels
// 0 and 1 and gains local contrast from level 1 on. On level 0 the result is blended with the
// source by the luma and chroma strengths, passes the exposure tone curve and is written in
// the destination's RGB layout; other levels stay working pixels.

#include <cstddef>
#include <cstdint>

#include "engines/noise/KernelArgs.h"

namespace qv::filter::processor::dm {

// d = v - b, u = (d x t x 2) >> 9 (64-bit), m = trunc(2000 (|u| / 2000)^(2/3)); v + m for
// d >= 0, else v - m; at most 65535.
int32_t SharpenValue(int32_t v, int32_t b, int32_t t);
// m of a magnitude |u|, computed in float: trunc(2000 x powf(|u| / 2000, 0.6666667)).
int64_t SharpenMagnitude(int64_t magnitude);

// The 29 arguments, in launch order (the unnamed ones are not read).
enum class CombineSlot : size_t {
    kSource,        // this level of the source pyramid, working pixels
    kCoarseSource,  // the coarser source level enlarged to this size
    kSmoothed,      // the smoothed level, read (the destination image itself)
    kCoarseResult,  // the coarser level's result enlarged to this size
    kDest,          // the destination; its format selects the layout
    kUnused5,
    kCombineTable,  // strengths per level and half-bin
    kUnused7,
    kUnused8,
    kEdge,         // this level's edge buffer
    kCoarserEdge,  // the coarser level's edge buffer, read at row y / 2 (optional)
    kUnused11,
    kLevel,
    kTableLevelOffset,  // added to the level when indexing the combine table
    kUnused14,
    kUnused15,
    kLumaStrength,  // level 0's blend with the source
    kChromaStrength,
    kLumaDetail,
    kChromaDetail,
    kBlurredLuma,  // 16-bit blurred luma of the smoothed level
    kSharpening,
    kContrast,
    kExposure,
    kToneCurve,  // optional: no tone curve without a buffer
    kWidth,
    kHeight,
    kLevelsGain,
    kLevelsOffset,  // not read
    kCount,
};

void CombineLevels(const Args& args, int32_t y);

// The same combination with the coarser level's source and result given as they are, not
// enlarged: the kernel enlarges the rows it reads itself, as the doubling would (cubic
// taps), so the finest level needs no full-size enlarged images. 32 arguments: the 29 above,
// then the coarser level's width and height and a number unique to the launch.
enum class CombineEnlargedSlot : size_t {
    kSource,
    kCoarseSource,  // the coarser source level itself
    kSmoothed,
    kCoarseResult,  // the coarser level's result itself
    kDest,
    kUnused5,
    kCombineTable,
    kUnused7,
    kUnused8,
    kEdge,
    kCoarserEdge,
    kUnused11,
    kLevel,
    kTableLevelOffset,
    kUnused14,
    kUnused15,
    kLumaStrength,
    kChromaStrength,
    kLumaDetail,
    kChromaDetail,
    kBlurredLuma,
    kSharpening,
    kContrast,
    kExposure,
    kToneCurve,
    kWidth,
    kHeight,
    kLevelsGain,
    kLevelsOffset,
    kCoarseWidth,
    kCoarseHeight,
    kLaunch,
    kCount,
};
void CombineLevelsEnlarged(const Args& args, int32_t y);

}  // namespace qv::filter::processor::dm
