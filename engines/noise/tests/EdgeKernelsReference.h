#pragma once
// The edge-stage row kernels as first written: one pixel at a time, every neighbour looked
// up and unpacked where it is used. The engine's kernels restructure these loops for speed;
// the tests hold them to the same bytes as these.

#include <cstdint>

#include "engines/noise/KernelArgs.h"

namespace dmref {

using qv::filter::processor::dm::Args;

void EdgeDetector(const Args& args, int32_t y);
void Despeckle(const Args& args, int32_t y);
void GetGradientTempBuffer(const Args& args, int32_t y);
void GradientCorrection(const Args& args, int32_t y);

}  // namespace dmref
