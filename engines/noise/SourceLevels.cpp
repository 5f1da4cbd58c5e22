/*
 * Derives a brightness stretch from an image's histogram and fills a tone curve table.
 * SourceLevels counts the pixels of every tile by channel average, then LevelsStretch finds the
 * dark and bright cut-offs and turns them into a gain and offset. FillToneCurve runs separately
 * and takes a levels gain as an argument.
 */
#include "engines/noise/SourceLevels.h"

#include <cmath>

#include "engines/noise/LevelsGain.h"

namespace qv::filter::dm {

namespace {

template <typename Sample>
void CountTile(const WorkingImageTile& tile, bool planar, int32_t divisor,
               std::vector<uint64_t>& histogram) {
    for (int32_t r = 0; r < tile.Height(); ++r) {
        if (planar) {
            const auto* p0 = reinterpret_cast<const Sample*>(tile.Row(0, r));
            const auto* p1 = reinterpret_cast<const Sample*>(tile.Row(1, r));
            const auto* p2 = reinterpret_cast<const Sample*>(tile.Row(2, r));
            for (int32_t x = 0; x < tile.Width(); ++x) {
                ++histogram[(int32_t{p0[x]} + p1[x] + p2[x]) / divisor];
            }
        } else {
            const auto* p = reinterpret_cast<const Sample*>(tile.Row(0, r));
            for (int32_t x = 0; x < tile.Width(); ++x) {
                ++histogram[(int32_t{p[3 * x]} + p[3 * x + 1] + p[3 * x + 2]) / divisor];
            }
        }
    }
}

}  // namespace

void BuildHistogram(const TiledWorkingImage& image, std::vector<uint64_t>& histogram) {
    histogram.assign(kHistogramBins, 0);
    const bool planar = IsPlanar(image.layout);
    for (const auto& tile : image.tiles) {
        // Both divisors average three channels onto 0 .. 255: 3 * 65535 / 768 and 3 * 255 / 3 each
        // give 255.
        if (Is16Bit(image.layout)) {
            CountTile<uint16_t>(*tile, planar, 768, histogram);
        } else {
            CountTile<uint8_t>(*tile, planar, 3, histogram);
        }
    }
}

LevelsResult LevelsStretch(const std::vector<uint64_t>& histogram) {
    if (histogram.size() != kHistogramBins) {
        return {};
    }
    uint64_t cumulative[kHistogramBins];
    uint64_t sum = 0;
    for (int k = 0; k < kHistogramBins; ++k) {
        sum += histogram[static_cast<size_t>(k)];
        cumulative[k] = sum;
    }
    const float n = static_cast<float>(sum);
    // 2.5 percent of the pixels is cut at each end: 1000 pixels give c = 25, so low stops at the
    // first bin whose running total reaches 25, high at the last one below 975.
    const float c = n / 100.0f * 5.0f * 0.5f;
    int low = 0;
    while (low < kHistogramBins - 1 && static_cast<float>(cumulative[low]) < c) {
        ++low;
    }
    int high = kHistogramBins - 1;
    while (high > 0 && static_cast<float>(cumulative[high]) >= n - c) {
        --high;
    }
    // Equal ends would divide by zero. An empty histogram lands here too, with both at 0.
    if (high == low) {
        return {};
    }
    const float gain = 255.0f / static_cast<float>(high - low);
    // Makes gain * bin + offset send low to 0 and high to 255: for 55 and 205, gain 1.7 and offset
    // -93.5.
    const auto offset = static_cast<float>(static_cast<double>(gain) * -static_cast<double>(low));
    return {offset, gain};
}

LevelsResult SourceLevels(const TiledWorkingImage& image) {
    if (image.tiles.empty()) {
        return {};
    }
    std::vector<uint64_t> histogram;
    BuildHistogram(image, histogram);
    return LevelsStretch(histogram);
}

void FillToneCurve(int32_t* table, int a, float levelsGain) {
    if (a == 0) {
        for (int32_t k = 0; k < kToneCurveEntries; ++k) {
            table[k] = k;
        }
        return;
    }
    const float f = ExposureGain(levelsGain, a) * -2.0f;
    const double fd = f;
    for (int32_t k = 0; k < kToneCurveEntries; ++k) {
        const double i = k + kToneCurveFirstInput;
        // Equals 43983 * tanh(g * i / 43983) for exposure gain g, truncated toward zero, so
        // results stay within 43983 either way; g = 1 and i = 43983 give 33497.
        table[k] = static_cast<int32_t>(43983.0 * (2.0 / (std::exp(i / 43983.0 * fd) + 1.0) - 1.0));
    }
}

}  // namespace qv::filter::dm
