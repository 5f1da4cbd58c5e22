#pragma once
// The portrait engine's two copy kernels. Both are range kernels: the kernel function
// itself loops over its chunk's rows [first, end), makes no cancel test within the chunk
// (a copy always finishes it) and returns {first, end}. Like a row kernel, it skips a
// chunk that starts under a cancel byte other than 0 and 1 (VLRowKernel.h).
//
// Each takes exactly four arguments (source buffer, destination buffer, int width, int
// height) and does nothing with any other count. Rows at or past height, a width of 0 or
// less, and rows that either buffer lacks or holds too short are left alone, so a wrongly
// sized buffer is never read or written past its end.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/KernelRet.h"
#include "compute/xcpu_device.h"

namespace vl {

// "_copy_mask16": width 16-bit values of each row from the source to the destination,
// both reached row by row (a 16-bit mask of any chunk layout).
qv::parallel::KernelRet CopyMask16(const std::vector<qv::parallel::KernelArg>& args, int32_t first,
                                   int32_t end, qv::parallel::xcpu_device::KernelInfo info);

// "_copy_ycc": width working pixels (8 bytes each) of each row. The row is located in its
// chunk of the source; pixel x of that row is element r x width + x of the chunk, r being
// the row's index within the chunk, and goes to the same element of the destination's
// chunk. Both buffers must share one chunk layout with rows of 8 x width bytes; a
// destination whose row lies elsewhere in its chunk is not written.
qv::parallel::KernelRet CopyYcc(const std::vector<qv::parallel::KernelArg>& args, int32_t first,
                                int32_t end, qv::parallel::xcpu_device::KernelInfo info);

}  // namespace vl
