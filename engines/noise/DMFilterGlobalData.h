#pragma once
// What the parameter stage of a run derives from the ten values and the noise profile, for
// the later stages: the values the kernels take as arguments, and two tables of four int32
// per level and half-bin (23 per level; record L x 23 + j, j = working luma >> 11):
//   edge table     noise thresholds of Y, Cr, Cb (fourth value 0), which local contrast is
//                  compared against;
//   combine table  denoising strengths of Y, Cr, Cb (128 keeps the filtered detail, 0 gives
//                  the source's detail back).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "compute/xObject.h"
#include "engines/noise/NoiseProfile.h"

class CValueList;

namespace qv::filter::processor::dm {

inline constexpr int kHalfBins = 23;
inline constexpr int kMaxTableLevels = 10;

using TableRecord = std::array<int32_t, 4>;

class DMFilterGlobalData : public qv::filter::xObject {
public:
    std::unique_ptr<qv::filter::dm::NoiseProfile> noiseProfile;
    std::vector<TableRecord> edgeTable;
    std::vector<TableRecord> combineTable;

    // Level working area.
    int32_t levelStrength[kMaxTableLevels][3] = {};
    int32_t binStrength[kMaxTableLevels][3][qv::filter::dm::kNoiseBins] = {};
    int32_t threshold[kMaxTableLevels][3][qv::filter::dm::kNoiseBins] = {};
    int32_t smoothingMode[kMaxTableLevels] = {};

    int32_t recordCount = 0;
    int32_t lumaStrength = 0;    // trunc(sqrt(P2 / 128) x 128)
    int32_t chromaStrength = 0;  // trunc(sqrt(P3 / 128) x 128)
    int32_t lumaDetail = 0;      // P4
    int32_t chromaDetail = 0;    // P5
    int32_t sharpening = 0;      // P6
    int32_t contrast = 0;        // P7
    int32_t lumaGain = 0;        // P0
    int32_t chromaGain = 0;      // P1
    int32_t exposure = 0;        // P8
};

// The luma weight F[level] of parameter 9, for S[level][0] = (P2 x F) >> 7.
int32_t LumaLevelWeight(int level, int32_t p9);
// A threshold gain G (0 .. 200) as level `level` uses it: above 100 it is raised on levels
// 0 and 1 (200 becomes 300 and 250).
int32_t LevelGain(int32_t gain, int level);

// Fills data from the values (read at level -1) and data's noise profile. False without a
// profile (the plain values are set all the same).
bool BuildFilterParams(DMFilterGlobalData& data, const CValueList& values);

}  // namespace qv::filter::processor::dm
