#pragma once
// Box blur along one direction with a window of odd length, as row bodies:
//   "process_hMotionBlur"         16-bit values, along each row; the call's row is image row y
//   "process_vMotionBlur"         16-bit values, along each column; the call's row is column x
//   "process_MotionBlurPixel24H"  3-byte pixels, each byte alone, along each row
//   "process_MotionBlurPixel24V"  3-byte pixels, each byte alone, along each column
// Exactly five arguments: source buffer, destination buffer (same size and layout), int
// width (values or pixels per row), int height, int requested length. A call beyond the
// image (y >= height, x >= width), another argument count, or rows too short for the width
// change nothing. A call writes only its own row or column of the destination.
//
// Window: the requested length made odd and at least 3 (0, 1 and negative lengths give 3,
// an even n gives n + 1). A window that does not fit the line (the extent: width along a
// row, height along a column) becomes the longest odd window that does, so a line shorter
// than 3 is copied. With r = L / 2, output i is the truncated mean of [i - r, i + r], the
// first r + 1 outputs the mean of the first window and the last r the mean of the last.
// The column kernels reach the 16-bit value (x, y) as element (row of y within its chunk) x
// width + x of the chunk's data, so both buffers need rows of exactly width values in the
// same chunk layout; the 24-bit kernels reach pixel x of row y at byte 3x of that row.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace vl {

// The window length for a requested length and the extent of the line (at least 1).
int32_t MotionBlurWindow(int32_t requested, int32_t extent);

void hMotionBlur(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void vMotionBlur(const std::vector<qv::parallel::KernelArg>& args, int32_t x);
void MotionBlurPixel24H(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void MotionBlurPixel24V(const std::vector<qv::parallel::KernelArg>& args, int32_t x);

}  // namespace vl
