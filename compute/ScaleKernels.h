#pragma once
// Halving and doubling of images, as plain row functions over host memory; the
// `ScaleDown2Average2x` and `ScaleUp2BicubicYCC` kernels are thin row bodies around them.
//
// Both are two stages, because the second stage needs rows that other chunks make in the
// first. Scratch rows hold entries of four signed 32-bit values per column.
//
// Halving: stage 1 sums three neighbouring source pixels along a row (ReduceRowSums);
// stage 2 adds three scratch rows and turns each 9-pixel mean into a working pixel
// (ReduceRowsToYcc), so each destination pixel is the mean of the 3 x 3 block centred on
// source pixel (2x, 2y).
// Doubling (working pixels only): stage 1 copies the even columns and interpolates the odd
// ones of an even destination row, keeping 64 x each value in the scratch row
// (EnlargeRow); stage 2 interpolates an odd destination row from the scratch rows around it
// (EnlargeRowsBetween). The cubic taps are (-1, 9, 9, -1) / 16; values are not clamped.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/KernelRet.h"
#include "compute/xcpu_device.h"

namespace qv::filter::generic {

inline constexpr int kScratchValues = 4;

// How a halving stage 2 turns its means into a working pixel.
enum class ReduceSource {
    kRgb8,   // means are 8-bit R, G, B, A
    kRgb16,  // means are 16-bit R, G, B, A
    kYcc,    // means are Y, Cr, Cb and twice the alpha
};

// Stage 1 of the halving: `entries` scratch entries from a source row of srcWidth pixels of
// any source layout. Entry k sums columns left, m = min(2k, W - 1) and r = min(m + 1, W - 1),
// where left is entry k - 1's right column (0 for k = 0): 2 p0 + p1 at the left edge and
// p(W - 2) + 2 p(W - 1) centred on the last column of an odd width. The sums are R, G, B and
// the raw alpha of SourceLayout.h (full scale for layouts without alpha, twice the alpha for
// working pixels). False, writing nothing, for a code that is not a source layout.
bool ReduceRowSums(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t srcWidth,
                   int32_t entries, int32_t* sums);

// The three scratch rows whose sum is destination row a of the halving, given the source
// height (rows at or past it do not exist) and the destination height.
struct ReduceRows {
    int32_t first, second, third;
};
ReduceRows ReduceRowsFor(int32_t a, int32_t srcHeight, int32_t dstHeight);

// Stage 2 of the halving: `width` working pixels from the sums of three scratch rows.
void ReduceRowsToYcc(ReduceSource source, const int32_t* s0, const int32_t* s1, const int32_t* s2,
                     int32_t width, uint16_t* dst);

// Stage 1 of the doubling for one source row of working pixels: fills `scratch` with
// dstWidth entries and, when `dst` is not null, the even destination row.
// Linear interpolation when `linear`, else cubic wherever four source columns exist.
void EnlargeRow(const uint16_t* src, int32_t srcWidth, bool linear, int32_t dstWidth,
                int32_t* scratch, uint16_t* dst);

// How stage 2 of the doubling makes an odd row from the even scratch rows around it.
enum class EnlargeTaps {
    kCubic,   // (9 (R0 + R2) - Rm2 - R4) / 16
    kLinear,  // (R0 + R2) / 2
    kCopy,    // R0: the last destination row
};

// Stage 2 of the doubling: `width` working pixels of an odd destination row from the scratch
// rows two above (rm2), just above (r0), just below (r2) and two below (r4) it.
void EnlargeRowsBetween(EnlargeTaps taps, const int32_t* rm2, const int32_t* r0, const int32_t* r2,
                        const int32_t* r4, int32_t width, uint16_t* dst);

// Row bodies. Arguments (E = 1 when the source width is twice the destination width, else
// 0; mode 1 = linear, anything else cubic):
//   ScaleDown2Average2x_RGB2YCC_Stage1   source, scratch, source H, source W, dest W, E
//   ScaleDown2Average2x_YCC2YCC_Stage1   source, scratch, source W, source H, dest W, E
//   ScaleDown2Average2x_RGB242YCC_Stage2, _RGB482YCC_Stage2
//                                        dest, scratch, source H, dest W, dest H, (unused)
//   ScaleDown2Average2x_YCC2YCC_Stage2   dest, scratch, source H, dest W, dest H
//   ScaleUp2BicubicYCC_Stage1            source, dest, scratch, mode, source W, source H,
//                                        dest W, dest H
//   ScaleUp2BicubicYCC_Stage2            dest, scratch, mode, (unused), source H, dest W,
//                                        dest H
// Stage 1 of the halving runs on source row y and writes scratch row y (dest W entries, one
// more when E is 0); both RGB stage-1 kernels run the same body, the depth is applied in
// stage 2. Stage 2 runs on destination row a. Stage 1 of the doubling runs on source row a
// (0 <= a <= source H) and writes destination and scratch row 2a; stage 2 writes
// destination row 2a + 1. The reduction scratch has one row per source row; the doubling
// scratch at least as many rows as the destination. Wrong argument counts, rows outside
// these ranges, missing or too short rows and codes that are not source layouts do nothing.
void ScaleDown2Average2x_RGB2YCC_Stage1(const std::vector<qv::parallel::KernelArg>& args,
                                        int32_t y);
void ScaleDown2Average2x_YCC2YCC_Stage1(const std::vector<qv::parallel::KernelArg>& args,
                                        int32_t y);
void ScaleDown2Average2x_RGB242YCC_Stage2(const std::vector<qv::parallel::KernelArg>& args,
                                          int32_t a);
void ScaleDown2Average2x_RGB482YCC_Stage2(const std::vector<qv::parallel::KernelArg>& args,
                                          int32_t a);
void ScaleDown2Average2x_YCC2YCC_Stage2(const std::vector<qv::parallel::KernelArg>& args,
                                        int32_t a);
void ScaleUp2BicubicYCC_Stage1(const std::vector<qv::parallel::KernelArg>& args, int32_t a);
void ScaleUp2BicubicYCC_Stage2(const std::vector<qv::parallel::KernelArg>& args, int32_t a);

// The whole halving in one launch over destination rows [first, end) of a chunk, the same
// pixels as the two stages: each worker keeps the sums of the three source rows a
// destination row reads in scratch rows 3 t .. 3 t + 2 of its own (t its thread index), and
// sums a source row only when the row before did not already (the rows 2a - 1, 2a, 2a + 1
// of row a share one row with the next), so no scratch row per source row is written.
// Arguments: source, dest, scratch, source W, source H, dest W, dest H, E, the ReduceSource
// of the source's layout. Rows are tested for the cancel byte as RowKernel does; a chunk with
// wrong arguments, a missing scratch row or a source layout the halving cannot read does
// nothing.
qv::parallel::KernelRet ScaleDown2Average2x_Rows(const std::vector<qv::parallel::KernelArg>& args,
                                                 int32_t first, int32_t end,
                                                 qv::parallel::xcpu_device::KernelInfo info);

}  // namespace qv::filter::generic
