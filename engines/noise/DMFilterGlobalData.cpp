/*
 * Turns the ten parameter values and the measured noise profile into the numbers the later stages
 * of a run work with. BuildFilterParams first copies the plain values, then goes through the
 * profile's levels to set strengths and thresholds per channel and noise bin, and last spreads
 * those bins over half-bin records for the edge and combine tables. The table loop reads what the
 * level loop has left in data, so the two cannot change places.
 */
#include "engines/noise/DMFilterGlobalData.h"

#include <algorithm>
#include <cmath>

#include "engines/noise/DMParameterTable.h"

namespace qv::filter::processor::dm {

namespace {

using qv::filter::dm::kNoiseBins;

// The square root lifts the middle of the range and keeps both ends: 0 stays 0, 32 gives 64, 64
// gives 90 and 128 stays 128.
int32_t SquareRootStrength(int32_t p) {
    return static_cast<int32_t>(std::sqrt(p * 0.0078125) * 128.0);
}

// One edge-table value: the thresholds of bins b1 and b2 scaled by factor / 4 and mixed by
// the half-bin's position between them.
int32_t MixThreshold(int32_t t1, int32_t t2, float factor, int32_t v, int32_t w1) {
    // Each threshold is cut to an integer before the mixing; a factor of 14 multiplies it by 3.5.
    const auto s2 = static_cast<int32_t>(static_cast<float>(t2) * factor * 0.25f);
    const auto s1 = static_cast<int32_t>(static_cast<float>(t1) * factor * 0.25f);
    // With v = 0 and w1 = 2 this is s1 itself; with both 1 it is the mean rounded up, so 10 and 13
    // give 12.
    return static_cast<int32_t>((static_cast<double>(s2) * v + static_cast<double>(s1) * w1) * 0.5 +
                                0.5);
}

int32_t MixStrength(int32_t s1, int32_t s2, int32_t v, int32_t w1) {
    return static_cast<int32_t>((static_cast<double>(s2) * v + static_cast<double>(s1) * w1) * 0.5 +
                                0.5);
}

}  // namespace

// At p9 = 128 levels 0 and 1 weigh 124 and 128; at p9 = 0 they drop to 64 and 96, so the parameter
// never switches the finest levels off.
int32_t LumaLevelWeight(int level, int32_t p9) {
    switch (level) {
        case 0:
            return ((p9 * 120) >> 7) / 2 + 64;
        case 1:
            return (128 - (128 - p9) / 2) / 2 + 64;
        case 2:
        case 3:
        case 4:
            return 128;
        case 5:
            return 85;
        default:
            return 0;
    }
}

// The raised part is negative, so subtracting it adds. A gain of 150 gives (150 + 225) / 2 = 187
// on level 0, (150 + 187) / 2 = 168 on level 1 and 150 again from level 2 on.
int32_t LevelGain(int32_t gain, int level) {
    if (gain <= 100) {
        return gain;
    }
    const int t = std::min(level, 2);
    const float ratio = static_cast<float>(gain) / 100.0f;
    const float raised =
        (ratio * ratio * 100.0f * static_cast<float>(2 - t) + static_cast<float>(t * gain)) * -0.5f;
    return (gain - static_cast<int32_t>(raised)) / 2;
}

bool BuildFilterParams(DMFilterGlobalData& data, const CValueList& values) {
    int32_t p[kDMParameterCount];
    for (int32_t id = 0; id < kDMParameterCount; ++id) {
        p[id] = ScaledParameter(values, id);
    }
    data.lumaStrength = SquareRootStrength(p[kLuminanceReduction]);
    data.chromaStrength = SquareRootStrength(p[kColorReduction]);
    data.lumaDetail = p[kLuminanceDetailProtection];
    data.chromaDetail = p[kColorDetailProtection];
    data.sharpening = p[kSharpening];
    data.contrast = p[kContrast];
    data.lumaGain = p[kLuminanceAdjustment];
    data.chromaGain = p[kColorAdjustment];
    data.exposure = p[kExposure];
    if (data.noiseProfile == nullptr) {
        return false;
    }
    const qv::filter::dm::NoiseProfile& profile = *data.noiseProfile;
    // The working arrays in data have kMaxTableLevels rows, so a profile with more levels is cut
    // here.
    const int levels = std::clamp(profile.LevelCount(), 0, kMaxTableLevels);
    const int32_t gy = p[kLuminanceAdjustment] + 100;
    const int32_t gc = p[kColorAdjustment] + 100;
    constexpr int32_t n = kNoiseBins;
    for (int level = 0; level < levels; ++level) {
        // With both parameters at 128, level 0 gets 128 x 124 / 128 = 124 and level 5 gets 85.
        data.levelStrength[level][0] =
            (p[kLuminanceReduction] * LumaLevelWeight(level, p[kHighFreqReduction])) >> 7;
        data.levelStrength[level][1] = p[kColorReduction];
        data.levelStrength[level][2] = p[kColorReduction];
        const int32_t gyL = LevelGain(gy, level);
        const int32_t gcL = LevelGain(gc, level);
        for (int b = 0; b < n; ++b) {
            for (int c = 0; c < 3; ++c) {
                data.binStrength[level][c][b] = data.levelStrength[level][c];
            }
            // The division by 100 truncates before the scaling by 64, so each value is a multiple
            // of 64: gain 50 and noise 5 give 2 x 64 = 128.
            int32_t t[3] = {((gyL * profile.Noise(level, b, 0)) / 100) * 64,
                            ((gcL * profile.Noise(level, b, 1)) / 100) * 64,
                            ((gcL * profile.Noise(level, b, 2)) / 100) * 64};
            if (level >= 3) {
                // Chroma thresholds of the coarse levels fall toward the bright bins.
                for (int c = 1; c < 3; ++c) {
                    // Bins 0 and 1 only lose the tenth, 640 becoming 576, since b / 2 is 0 for
                    // both.
                    t[c] = (((n - b / 2) * t[c]) / n * 9) / 10;
                }
            }
            for (int c = 0; c < 3; ++c) {
                data.threshold[level][c][b] = t[c];
            }
        }
        data.smoothingMode[level] = level < 8 ? 2 : 0;
    }
    std::vector<TableRecord> edge(static_cast<size_t>(kHalfBins * levels));
    std::vector<TableRecord> combine(edge.size());
    for (int level = 0; level < levels; ++level) {
        for (int j = 0; j < kHalfBins; ++j) {
            // Even j falls on bin j / 2 and odd j halfway to the next one: j = 5 mixes bins 2 and
            // 3 equally. The clamps keep both indices inside the bins.
            const int b1 = std::min(j / 2, n - 1);
            const int32_t v = j - 2 * b1;
            const int32_t w1 = 2 - v;
            const int b2 = std::min(b1 + 1, n - 1);
            float f = std::max(4.0f, static_cast<float>((23 - j) * (10 + level) + 8 * j) / 23.0f);
            if (level == 0) {
                f += 4.0f;
            }
            const float g = static_cast<float>((23 - j) * (8 + 2 * level) + 6 * j) / 23.0f;
            TableRecord& e = edge[static_cast<size_t>(level * kHalfBins + j)];
            TableRecord& s = combine[static_cast<size_t>(level * kHalfBins + j)];
            for (int c = 0; c < 3; ++c) {
                e[static_cast<size_t>(c)] =
                    MixThreshold(data.threshold[level][c][b1], data.threshold[level][c][b2],
                                 c == 0 ? f : g, v, w1);
                s[static_cast<size_t>(c)] = MixStrength(data.binStrength[level][c][b1],
                                                        data.binStrength[level][c][b2], v, w1);
            }
            e[3] = 0;
            s[3] = 0;
        }
    }
    // A profile without levels gives empty tables and still returns true; EdgeDetectionProcessor
    // refuses such tables.
    data.edgeTable = std::move(edge);
    data.combineTable = std::move(combine);
    data.recordCount = kHalfBins * levels;
    return true;
}

}  // namespace qv::filter::processor::dm
