#pragma once
// The enhancement's two RGB row kernels and their launch operations. Both read the eight RGB
// formats (8-bit: 0x501, 0x1507, 0x603, 0x1608; 16-bit: 0x90A, 0x190D, 0xA0B, 0x1A10) on the
// 16-bit scale (an 8-bit sample v as v x 256), write the destination in the same layout, blend
// with their own source pixel by a 16-bit mask (m = mask >> 4, out = (new m + old (4095 - m)
// + 2047) / 4095, 8-bit formats blending 8-bit values, so m = 0 keeps the source and 4095
// takes the new value) and copy the source's fourth sample.
// Source and destination may be the same image: each pixel is read whole before it is
// written. A row at or past the height, another argument count, or a row whose source or
// destination is missing, too short or of another format changes nothing.
//
// "process__ApplySharpAndSoftImagesY24" / "...Y48" (source, destination, sharp image, soft
// image, mask, amount, width, height, sharp on, soft on): the luma Y of each pixel is pulled
// away from the sharp image's value S by the power curve x = trunc(2000 (|d| / 2000)^0.6666667)
// of d = ((Y - S) x amount x 2) >> 9 (single precision), then mixed with the soft image's
// value F as (128 Y + 127 F) >> 8; the chroma is kept. A missing sharp or soft row counts as a
// switch that is off, a missing mask row stores the new pixel unblended.
//
// "processEnhancementProcessingMultiFace24" / "...48" (source, destination, mask, tone tables,
// width, height): each pixel to hue, saturation and lightness (integer, 16-bit scale), moved
// through the three tables of ToneTables (by-value bytes), back to RGB in double precision.
//
// 8-bit results are the 16-bit result rounded to the nearest byte ((v + 128) >> 8, at most
// 255), so that a pixel both kernels leave alone keeps its value: dropping the low byte
// would turn grey 128 into 127 and white into 254.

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

class CColorToneFilter;

// The power curve of the sharpening for a difference |d| (0 for d = 0).
int32_t SharpenLift(int64_t magnitude);

void ApplySharpAndSoftImagesY(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void EnhancementProcessingMultiFace(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

// Queues the sharp/soft kernel of the source's depth over the source's height. False,
// queuing nothing, for a missing kernel object, source, destination or mask, a source format
// outside the eight, or a destination of another format or size. The sharp and soft images
// may be null.
bool LaunchApplySharpAndSoft(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                             const qv::filter::xImage* destination, const qv::filter::xImage* sharp,
                             const qv::filter::xImage* soft, const qv::filter::xImage* mask,
                             int32_t amount, bool sharpOn, bool softOn);

// Queues the tone kernel of the source's depth over the source's height with the filter's
// table pointers; the launch holds a share of the filter's tables, so they stay readable
// until the launch is gone even when the filter is deleted first. False, queuing nothing,
// for a missing kernel object, image or filter, a filter without its three tables, a source
// format outside the eight, a destination of another format or size, or a mask smaller than
// the source.
bool LaunchEnhancementProcessing(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                                 const qv::filter::xImage* destination,
                                 const qv::filter::xImage* mask, const CColorToneFilter* filter);

}  // namespace vl
