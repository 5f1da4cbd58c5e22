#pragma once
// The one rule for the source's levels gain wherever a run scales by it (the tone curve
// and the combining kernel): a gain that is not a finite number counts as 1.5, and a gain
// below 1.5 is raised to it.

#include <algorithm>
#include <cmath>

namespace qv::filter::dm {

inline constexpr float kMinLevelsGain = 1.5f;

inline float EffectiveLevelsGain(float gain) {
    return std::isfinite(gain) ? std::max(gain, kMinLevelsGain) : kMinLevelsGain;
}

// X = (gain' x a + (128 - a)) / 128 in single precision, gain' the effective levels gain
// and a the exposure parameter (0 .. 128).
inline float ExposureGain(float levelsGain, int a) {
    return (EffectiveLevelsGain(levelsGain) * static_cast<float>(a) + static_cast<float>(128 - a)) *
           0.0078125f;
}

}  // namespace qv::filter::dm
