#pragma once
// The edge kernels of the portrait engine, as row bodies of the portrait row wrapper
// except BlurEdges, a range kernel that takes its whole chunk. Edge and direction images
// are four bytes a pixel (format 0x412): byte 0 luma, byte 1 Cr, byte 2 Cb, byte 3 unused.
// Levels are working YCC images (0x3811); a pixel of alpha 0 never serves as a neighbour.
// Each body does nothing for another argument count, a row at or past its height or a
// row that a buffer lacks, and writes only its own row of its destination.
//
//   "process_EdgeDetectorMultiFace"  10: level, threshold table, edge, edge_2, level i,
//                                        outer-ring flag, chroma flag, width, height, shift s
//   "BlurEdges"                       5: edge_2 (read), edge (written), i, width, height
//   "process_GetGradientTempBuffer"   5: level, edge, gradtmp (written), width, height
//   "process_GradientCorrection"      4: grad (written), gradtmp (read), width, height
//   "process_GetGradBuffer"           6: destination, source, width, height, two ints unread
//   "process_SmoothEdges"             9: source level, destination, threshold table, grad,
//                                        reach, s, i, width, height
//
// Direction codes 1 to 8 name the offset pairs +-(2,0), (2,1), (2,2), (1,2), (0,2), (-1,2),
// (-2,2), (-2,1); 0 is no direction.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/KernelRet.h"
#include "compute/xcpu_device.h"

namespace vl {

struct DirectionOffset {
    int32_t dx;
    int32_t dy;
};

// The offset of codes 1 to 8 at index code - 1.
inline constexpr DirectionOffset kDirectionOffsets[8] = {{2, 0}, {2, 1},  {2, 2},  {1, 2},
                                                         {0, 2}, {-1, 2}, {-2, 2}, {-2, 1}};

// The strength (0..64) of a difference d >= 0 against a threshold t: the scaled square law
// for t > 0, else 40 when d exceeds t.
int32_t EdgeStrength(int64_t d, int32_t t);

void EdgeDetectorMultiFace(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
qv::parallel::KernelRet BlurEdges(const std::vector<qv::parallel::KernelArg>& args, int32_t first,
                                  int32_t end, qv::parallel::xcpu_device::KernelInfo info);
void GetGradientTempBuffer(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void GradientCorrection(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void GetGradBuffer(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void SmoothEdges(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

}  // namespace vl
