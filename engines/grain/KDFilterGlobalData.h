#pragma once
// The parameter block of one film-grain run: the scaled parameters, the values the filter
// kernels derive from them, and the grain the grain stage adds. The parameter stage makes
// it (BuildGlobalData); the look-up tables, the grain stage and the filter stage only read
// it, except that the grain stage fills grainAmounts, grainResponses and grainPlanes.

#include <array>
#include <cstdint>
#include "compute/HostArray.h"
#include "engines/grain/KDFilterParams.h"

namespace qv::filter::processor::kd {

// Grain amount of one grain size.
struct GrainAmount {
    int32_t luma = 0;
    int32_t chromaRed = 0;
    int32_t chromaBlue = 0;
};

// Grain strength at 11 tone points from dark to light, 128 meaning unity.
struct GrainResponse {
    std::array<int32_t, 11> luma{};
    std::array<int32_t, 11> chromaRed{};
    std::array<int32_t, 11> chromaBlue{};
};

// Grain planes are 1024 x 1024 and tile the picture.
inline constexpr int kGrainPlaneSide = 1024;
inline constexpr int64_t kGrainPlaneEntries = int64_t{kGrainPlaneSide} * kGrainPlaneSide;

class KDFilterGlobalData {
public:
    KDFilterGlobalData() = default;
    // Moved, never copied: a copy of the planes could not answer a failure.
    KDFilterGlobalData(KDFilterGlobalData&&) = default;
    KDFilterGlobalData& operator=(KDFilterGlobalData&&) = default;
    virtual ~KDFilterGlobalData() = default;

    std::array<GrainAmount, 3> grainAmounts{};  // fine, medium, large
    std::array<GrainResponse, 3> grainResponses{};
    KDFilterParams params{};
    uint8_t monochromeSource = 0;  // one channel, 8 or 16 bits
    uint8_t deepSource = 0;        // 16-bit channels
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t saturation = 0;
    int32_t hueShift = 0;
    int32_t filterDensity = 0;
    int32_t filterHueDegrees = 0;
    int32_t filterOn = 0;
    int32_t curveChannelShare = 0;         // 0 .. 512
    std::array<int32_t, 3> filterColor{};  // red, green, blue on the 16-bit scale
    int32_t filterHue = 0;                 // 0 .. 65535, or -1 when no colour filter applies
    int32_t monochrome = 0;
    float toningMix = 0.0f;
    // Luma, red-difference and blue-difference grain, kGrainPlaneEntries each once built
    // (memory that cannot be had fails the run instead of throwing).
    std::array<qv::parallel::HostArray<int32_t>, 3> grainPlanes;
};

}  // namespace qv::filter::processor::kd
