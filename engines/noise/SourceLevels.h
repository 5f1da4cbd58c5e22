#pragma once
// The levels stretch of a source: a histogram of pixel channel means over the tiled copy,
// and the gain and offset that map its 2.5 % and 97.5 % points onto 0 .. 255; and the tone
// curve that softly compresses large luma values, built from the gain.

#include <cstdint>
#include <vector>

#include "engines/noise/TiledWorkingImage.h"

namespace qv::filter::dm {

struct LevelsResult {
    float offset = 0.0f;
    float gain = 1.0f;
};

inline constexpr int kHistogramBins = 256;
inline constexpr int32_t kToneCurveFirstInput = -49151;
inline constexpr int32_t kToneCurveEntries = 114686;  // inputs -49151 .. 65534

// Replaces histogram by 256 counts: per pixel of every tile, bin (c0 + c1 + c2) / 3 for 8-bit
// layouts and / 768 for 16-bit layouts.
void BuildHistogram(const TiledWorkingImage& image, std::vector<uint64_t>& histogram);

// {offset, gain} of a 256-bin histogram. A histogram with no spread (every pixel in one bin,
// a black image, or no pixels) gives {0, 1}: no stretch rather than an unbounded gain.
LevelsResult LevelsStretch(const std::vector<uint64_t>& histogram);

// {0, 1} for an image without tiles, else the stretch of its histogram.
LevelsResult SourceLevels(const TiledWorkingImage& image);

// Fills table (kToneCurveEntries values) for tone parameter a and the levels gain: the
// identity of the index for a = 0, else 43983 x tanh(X x i / 43983) for input i, with X the
// exposure gain of LevelsGain.h.
void FillToneCurve(int32_t* table, int a, float levelsGain);

}  // namespace qv::filter::dm
