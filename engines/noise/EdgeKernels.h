#pragma once
// Row bodies of the edge stage. Each takes the launch's arguments (named by the slots below)
// and one row, does nothing when the argument count differs or a row it needs is
// missing, and writes only its own row of its destination.
//
// Level images are working pixels; edge buffers hold per pixel the edge strengths of Y, Cr,
// Cb (0 .. 255) and direction buffers the direction codes of Y, Cr, Cb (0 none, 1 .. 8 a pair
// of opposite neighbours in the 5 x 5 window); byte 3 of both is not used.

#include <cstddef>
#include <cstdint>

#include "engines/noise/KernelArgs.h"

namespace qv::filter::processor::dm {

// Strength of a difference against a threshold: 255 when t < 1, else
// |delta| x 65280 / (t x 256 + 1) at most 255 (64-bit products: thresholds reach 2^26).
int32_t EdgeStrength(int64_t delta, int64_t t);
// Despeckle threshold of a level: 63 on level 0, else 255 / (level / 2 + 4).
int32_t DespeckleThreshold(int32_t level);

// The arguments of each kernel, in launch order. `kA` is the launch's a (1 in every
// launch); unnamed values are not read.
enum class EdgeDetectorSlot : size_t {
    kLevelImage,
    kUnused1,
    kEdgeTable,
    kLevelRecords,  // the level's 16-byte records (empty)
    kEdge,          // "edge", written
    kEdge2,         // "edge_2", written
    kCoarserEdge,   // the coarser level's "edge" on level 0, else none
    kLevel,
    kBelowEight,  // a + level < 8
    kBelowSeven,  // a + level < 7
    kAboveZero,   // level > 0
    kWidth,
    kHeight,
    kA,
    kCount,
};
// Despeckle and BlurEdges: rows 1 .. height - 2 of the destination from the source.
enum class EdgePassSlot : size_t {
    kSource,
    kDest,
    kAboveZero,  // level > 0
    kLevel,
    kLimit,  // 64
    kWidth,
    kHeight,
    kCount,
};
enum class GradientSlot : size_t {
    kLevelImage,
    kEdgeTable,
    kEdge,
    kGrad,
    kGradTmp,  // written
    kLevel,
    kZero,
    kWidth,
    kHeight,
    kA,
    kCoarserGrad,  // none
    kCount,
};
enum class GradientCorrectionSlot : size_t {
    kDest,
    kSource,
    kLevel,
    kWidth,
    kHeight,
    kA,
    kCoarserGrad,  // none
    kCount,
};

void EdgeDetector(const Args& args, int32_t y);
void Despeckle(const Args& args, int32_t y);
void BlurEdges(const Args& args, int32_t y);
void GetGradientTempBuffer(const Args& args, int32_t y);
void GradientCorrection(const Args& args, int32_t y);

}  // namespace qv::filter::processor::dm
