#pragma once
// The image blur of a film-grain run: a separable integer-weighted Gaussian over working
// pixels (YccPixel.h), run as "kernel::kd::apply_KD_horizontal_blur" (along each row) and
// then "kernel::kd::apply_KD_vertical_blur" (along each column) by the filter stage, from
// scratch image A into B and back into A.
//
// Common rules: both kernels take 7 arguments: input image, output image (same format and
// size), the weights w[0], w[1], ... (signed 32-bit, a buffer read through its linear
// memory), the blur amount, the grain style (non-zero: the digital-noise style, which turns
// the blur off), width and height. They use R = trunc(amount / 20 + 1) + 5 taps on each side
// (single precision), clamped to the image, and divide by the sum of the weights used, so
// flat areas stay flat whatever the scale of the weights; taps whose weight is 0 are left out,
// as they add nothing to the sums or the total. Y is averaged with its sign and
// written back in sign-magnitude form; alpha is the centre pixel's. A wrong argument count,
// a row at or beyond the height, an inactive blur, a weight buffer shorter than R + 1
// entries, R of kBlurWeightCount or more and missing rows leave the output row unwritten.
// Rows are independent; input and output must be different images.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/KernelRet.h"
#include "compute/xcpu_device.h"

namespace qv::filter::processor::kd {

inline constexpr char kApplyKDHorizontalBlur[] = "kernel::kd::apply_KD_horizontal_blur";
inline constexpr char kApplyKDVerticalBlur[] = "kernel::kd::apply_KD_vertical_blur";

// Entries of the blur weights the filter stage hands to the kernels.
inline constexpr int kBlurWeightCount = 128;

// The Gaussian weights for variance x (the blur amount / 20): kBlurWeightCount entries,
// weight[j] = trunc(2.7183^(-j^2 / 2s^2) / (2 pi s^2) x 10000) for j = 0 .. trunc(x) + 4 (at
// most the last entry), zeros after, with s = x / sqrt(x) in single precision and the rest
// in double precision with the constants 6.283 and 2.7183 as written. False, leaving
// weights unchanged, when x is not greater than 0.
bool ComputeBlurWeights(float x, std::vector<int32_t>& weights);

// Taps on each side for a blur amount: trunc(amount / 20 + 1) + 5 in single precision.
int32_t BlurRadius(int32_t amount);

// Blurs a row of width working pixels along x with weights w[0 .. radius] (the row's ends
// repeat) into out. Nothing is written when the weights used sum to 0 or less.
void HorizontalBlurRow(const uint16_t* in, int32_t width, const int32_t* w, int32_t radius,
                       uint16_t* out);

// Blurs along y: rows[k] is the input row y - radius + k (clamped to the image by the
// caller), k = 0 .. 2 radius, rows[radius] the centre row.
void VerticalBlurRow(const uint16_t* const* rows, int32_t width, const int32_t* w, int32_t radius,
                     uint16_t* out);

// Row bodies of the two kernels.
void apply_KD_horizontal_blur(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void apply_KD_vertical_blur(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

// "kernel::kd::follow_horizontal_blur" lets one launch run the film look, both blur passes and
// the grain chunk by chunk, so that finished rows come while the launch runs: bound after the
// horizontal blur in each chunk, it records that the chunk's horizontal blur is done, waits
// until the chunks from two above to its own have recorded theirs (the vertical blur of a row
// reads rows up to its radius away, which must not exceed the chunk's rows), and hands on the
// rows of the chunk above for the vertical blur and the grain; the last chunk hands on its
// own rows as well, the first (unless it is the last) none. The waits only ever look up the
// rows, at chunks taken earlier and running, so the launch always ends. Arguments (3): the
// chunks' flags (a buffer of one byte a chunk, 0 before the launch, read through its linear
// memory and set atomically), the rows of a chunk and the height. A wrong argument count or a
// short flag buffer hands on no row; so does a wait that meets the cancel byte at 1.
inline constexpr char kFollowHorizontalBlur[] = "kernel::kd::follow_horizontal_blur";
qv::parallel::KernelRet follow_horizontal_blur(const std::vector<qv::parallel::KernelArg>& args,
                                               int32_t first, int32_t end,
                                               qv::parallel::xcpu_device::KernelInfo info);

}  // namespace qv::filter::processor::kd
