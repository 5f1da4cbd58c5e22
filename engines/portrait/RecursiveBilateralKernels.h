#pragma once
// Two edge-preserving kernel families that the kernel set carries beside the bilateral grid
// but that no stage launches, as row bodies of the portrait row wrapper.
//
// "process_CombineBilateral" (9: image A, image B, output, width, height, p, q, weight 1,
// weight 2; row = image row): blends B into A in 1/4096 steps, t1 = weight 1 x 4095 >> 12
// and t2 = weight 2 x 4095 >> 12: t1 blends the chroma (and the luma when p <= q), t2 then
// the luma when p > q. The output keeps A's alpha; weights of 0 copy A.
//
// The recursive bilateral filter in three passes over three-channel RGB views of working
// pixels, with k(a, b) = alpha x table[d(a, b)], d = (2 |dR| + |dG| + |dB|) >> 6, and
// beta = 1 - alpha. The work buffer holds floats: P0, P1 (width x height x 3 each), F0, F1
// (width x height each), then the line buffers A, B (width x 3 each), C, D (width each).
//   "process_Recursive_BF_X" (9: image, float, float, float alpha, width, height, channel
//       count 3, work buffer, range table of 4096 floats; row = image row): causal and
//       anti-causal passes along the row into P1 and F0 (the anti-causal one weighs blue
//       twice); the call for row 0 also copies its rows into P0 and F1, which the Y pass
//       starts from.
//   "process_Recursive_BF_Y" (the same nine; row = column x): the downward pass into P0 and
//       F1, leaving the last row's P1 and F0 in B and D.
//   "process_Recursive_BF_Z" (10: source, destination, float, float, float alpha, width,
//       height, channel count, work buffer, range table; row = column x): the upward pass,
//       the mean of both directions normalised, written as working pixels with alpha 0;
//       rows 0 and height - 1 are copies of the source.
// Each call does nothing for another argument count, a channel count other than 3, a
// work buffer or table too small, or a row or column at or past its extent.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace vl {

void CombineBilateral(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void Recursive_BF_X(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void Recursive_BF_Y(const std::vector<qv::parallel::KernelArg>& args, int32_t x);
void Recursive_BF_Z(const std::vector<qv::parallel::KernelArg>& args, int32_t x);

}  // namespace vl
