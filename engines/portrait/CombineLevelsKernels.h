#pragma once
// The level recombination kernels of the filter stage, as row bodies of the portrait row
// wrapper. Each output pixel depends only on the inputs at its own position (and at the
// matching positions of the half-size masks and the 1/8-size image), so there is no border
// rule, and a row writes only its own destination row.
//
// "process_CombineLevelsMultiFaceX", exactly 17 arguments: 0 level N of the source (P0),
// 1 level N + 1 of the source enlarged to level N (P1), 2 level N smoothed (P2), 3 the
// result of level N + 1 enlarged (P3), 4 destination (may be argument 2), 5 the 16-bit
// half-size skin mask or none, 6 the gain table, 7 and 8 unread, 9 the edge weights of
// level N, 10 the 32-byte face data, 11 N, 12 level offset, 13 smoothing strength 0..128,
// 14 unread, 15 and 16 width and height of level N. It adds level N's detail band (P0 - P1)
// back onto P3 blended with P2 by the edge weights, with per-level gains; at level 1 the
// result is stored as the correction from P0, scaled by the smoothing strength and the skin
// mask (lowered by face masks 6, 8 and 3), exactly 0 where the strength or the skin mask is
// 0. Level 0 writes nothing. Packed values saturate:
// |Y| at 65535, Cr and Cb at the int16 limits, so a large chroma correction keeps its sign
// instead of wrapping round.
//
// "CombineLevel0_RGB24" / "CombineLevel0_RGB48", exactly 12 arguments: 0 source (level
// 0), 1 the full-size correction (working pixels), 2 a 1/8-size working image (its chroma),
// 3 destination, 4 the 32-byte face data, 5 ten ShineRecords (320 bytes), 6 LightSpread,
// 7 LightIntensity, 8 LightHarshness, 9 Reduce Shine, 10 and 11 width and height. The
// source pixel in YCC plus the correction, then per face Reduce Shine and FaceLighting, back to the
// source's RGB layout (8-bit 0x501, 0x1507, 0x603, 0x1608 / 16-bit 0x90A, 0x190D, 0xA0B,
// 0x1A10; another format leaves the row alone). The alpha, plane or fourth sample, is copied
// from the source. A pixel that no correction and no face effect changes is copied from the
// source sample for sample.
//
// Face data: every face-map entry has one mask record, the whole-image entry's holding
// person masks 13 and 15 and each face's masks 7, 5, 2 and 9, so a missing mask only reads
// as 0 and never moves a face onto another face's masks. A mask that is missing, holds no
// pixels or is read outside its size reads 0; a missing light curve skips the lighting of
// its entry; a light-curve index is clamped to the curve.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

// One face's highlight curve for Reduce Shine, as the level-0 kernels receive ten of them:
// C(Y) = 43983 (1 / (1 + exp(c - b Y / 43983)) + a), knee e x 43983, ceiling d.
struct ShineRecord {
    int64_t key = 0;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.3f;
    float e = 0.5f;
    uint8_t zero[4] = {0, 0, 0, 0};
};

static_assert(sizeof(ShineRecord) == 32);

namespace vl {

inline constexpr int kShineRecords = 10;

void CombineLevelsMultiFaceX(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void CombineLevel0_RGB24(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void CombineLevel0_RGB48(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

}  // namespace vl
