#pragma once
// Row bodies of the edge stage. Each takes the launch's arguments (by position, see each
// function) and one row, does nothing when the argument count differs or a row it needs is
// missing, and writes only its own row of its destination.
//
// Level images are working pixels; edge buffers hold per pixel the edge strengths of Y, Cr,
// Cb (0 .. 255) and direction buffers the direction codes of Y, Cr, Cb (0 none, 1 .. 8 a pair
// of opposite neighbours in the 5 x 5 window); byte 3 of both is not used.

#include <cstdint>
#include "engines/noise/KernelArgs.h"

namespace qv::filter::processor::dm {

// Strength of a difference against a threshold: 255 when t < 1, else
// |delta| x 65280 / (t x 256 + 1) at most 255 (64-bit products: thresholds reach 2^26).
int32_t EdgeStrength(int64_t delta, int64_t t);
// Despeckle threshold of a level: 63 on level 0, else 255 / (level / 2 + 4).
int32_t DespeckleThreshold(int32_t level);

// 14 arguments: 0 level image, 2 edge table, 4 "edge", 5 "edge_2", 6 coarser "edge" or none,
// 7 level, 11 width, 12 height.
void EdgeDetector(const Args& args, int32_t y);
// 7 arguments: 0 source, 1 destination, 3 level, 5 width, 6 height; rows 1 .. height - 2.
void Despeckle(const Args& args, int32_t y);
void BlurEdges(const Args& args, int32_t y);
// 11 arguments: 0 level image, 2 "edge", 3 "grad", 4 "gradtmp" (written), 5 level,
// 7 width, 8 height.
void GetGradientTempBuffer(const Args& args, int32_t y);
// 7 arguments: 0 destination, 1 source, 2 level, 3 width, 4 height.
void GradientCorrection(const Args& args, int32_t y);

}  // namespace qv::filter::processor::dm
