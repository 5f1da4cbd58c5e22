#pragma once
// Two kernels of 16-bit masks (format 0x814) and their launch operations.
//
// "process_UseMask16" (source mask, destination mask, strength, width, height): per value
// out = (strength x (in - 65535) + 8388480) >> 7, that is 65535 - strength x (65535 - in) /
// 128: strength 128 keeps the mask, 0 makes it 65535 everywhere. In place is allowed.
//
// "ScaleUp2BilinearMask_Stage1" (source, destination, scratch, unused, sw, sh, dw, dh) and
// "ScaleUp2BilinearMask_Stage2" (destination, scratch, unused, sw, sh, dw, dh): the 2x
// bilinear enlargement of an sw x sh mask to dw x dh, sw = (dw + 1) / 2, sh = (dh + 1) / 2.
// Stage 1 (source row a) writes scratch row 2a (unsigned values with 6 fraction bits: 64 v
// at even columns, 32 (v + u) at odd ones, u the right neighbour or v itself at the last
// column) and the even destination row 2a; stage 2 (row a) makes the odd destination row
// 2a + 1 as (scratch 2a + scratch 2a + 2) >> 7, scratch row 2a standing in for a row past
// the destination. The right and bottom edges repeat the last source column and row. A row
// whose source, destination or scratch row is missing or too short is skipped.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace qv::parallel {
class xKernel;
}
namespace qv::filter {
class xImage;
}

namespace vl {

void UseMask16(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void ScaleUp2BilinearMask_Stage1(const std::vector<qv::parallel::KernelArg>& args, int32_t a);
void ScaleUp2BilinearMask_Stage2(const std::vector<qv::parallel::KernelArg>& args, int32_t a);

// Queues "process_UseMask16" over height rows; nothing without kernel object or masks.
void LaunchUseMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                   const qv::filter::xImage* destination, int32_t strength, int32_t width,
                   int32_t height);

// Queues both enlargement stages over source height + 1 rows. False for a missing kernel
// object, mask, mask device or scratch; true, queuing nothing, when either mask is not a
// 16-bit mask.
bool UpscaleMask2x(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                   const qv::filter::xImage* destination, const qv::filter::xImage* scratch);

}  // namespace vl
