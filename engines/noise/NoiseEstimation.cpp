/*
 * Turns per-tile block statistics into noise curves over brightness bins, one curve per level and
 * channel. Worker threads take tiles from a shared counter and add each tile's sums, weights and
 * counts to slots that belong to that tile alone; afterwards the slots are merged and the curves
 * reshaped in sequence. The order of those steps matters: a count of zero marks an unmeasured bin
 * while gaps are filled and the level-0 curve is fitted, and only then is it raised to 1. All of
 * it happens on a copy of the record, which replaces the caller's record only on success.
 */
#include "engines/noise/NoiseEstimation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "engines/noise/NoiseBlockAnalysis.h"
#include "engines/noise/TiledImage.h"

namespace qv::filter::dm {

namespace {

// Limits the smoothing only: AdjustNoiseByCounts runs after it and can still double a value, up to
// 43812.
constexpr int32_t kMaxNoise = 21906;
constexpr int32_t kAnalysisThreads = 8;

// Clamps to the int32 range first, because converting a double outside it is undefined, then keeps
// the low 16 bits. Values beyond int16 therefore wrap instead of saturating: 40000 becomes -25536.
int16_t ToInt16(double v) {
    return static_cast<int16_t>(static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Interpolates every bin without a count between its nearest counted neighbours. Counts stay
// untouched here, so a filled bin never serves as a source for the next one.
void FillGaps(NoiseProfile& record, int level) {
    for (int c = 0; c < kNoiseChannels; ++c) {
        int32_t copy[kNoiseBins];
        for (int b = 0; b < kNoiseBins; ++b) {
            copy[b] = record.Noise(level, b, c);
        }
        for (int b = 0; b < kNoiseBins; ++b) {
            if (record.Count(level, b, c) > 0) {
                continue;
            }
            // Without a counted bin above, the distance runs to an imaginary bin 11 just past the
            // end; the search downwards likewise falls back to an imaginary bin -1.
            int32_t up = 0, g = kNoiseBins - b;
            for (int k = b + 1; k < kNoiseBins; ++k) {
                if (record.Count(level, k, c) > 0) {
                    up = copy[k];
                    g = k - b;
                    break;
                }
            }
            int32_t down = 0, j = b + 1;
            for (int k = b - 1; k >= 0; --k) {
                if (record.Count(level, k, c) > 0) {
                    down = copy[k];
                    j = b - k;
                    break;
                }
            }
            // A missing side, or one whose noise is 0, gets a fraction of the other side that
            // shrinks with distance. For b = 9 with only bin 7 measured at 300, g = 2 and j = 2,
            // so up = 300 / 3 = 100 and the bin receives (2 * 100 + 2 * 300) / 4 = 200.
            if (up == 0) {
                up = down / (g + 1);
            }
            if (down == 0) {
                down = up / (j + 1);
            }
            // Each neighbour is weighted by the distance to the other one, so the nearer counts
            // more: 100 one bin below and 400 two bins above give (1 * 400 + 2 * 100) / 3 = 200.
            // The result is added to what the merge left in the bin.
            record.SetNoise(level, b, c, record.Noise(level, b, c) + (j * up + g * down) / (j + g));
        }
        // A channel without any counted bin has nothing to interpolate from and would stay at 0.
        for (int b = 0; b < kNoiseBins; ++b) {
            if (record.Noise(level, b, c) == 0) {
                record.SetNoise(level, b, c, 1);
            }
        }
    }
}

// Straightens the level-0 luma curve toward a line (or a curve of constant negative
// curvature), tilted to keep bins 0 and 9, then blends each bin back toward its measured
// value by how well it is supported.
void FitLuma(NoiseProfile& record) {
    constexpr int n = kNoiseBins;
    int32_t values[n];
    for (int k = 0; k < n; ++k) {
        values[k] = record.Noise(0, k, 0);
    }
    double diff[n] = {};
    double sum = 0.0;
    for (int k = 1; k < n; ++k) {
        diff[k] = static_cast<double>(values[k]) - values[k - 1];
        sum += diff[k];
    }
    int32_t dd[n - 1];
    for (int k = 1; k < n - 1; ++k) {
        dd[k] = ToInt16(diff[k] - diff[k - 1]);
    }
    // diff[0] is 0, so dd[1] is simply the first step, and dd[0] repeats it.
    dd[0] = dd[1];
    int32_t ddSum = 0;
    for (int k = 0; k < n - 1; ++k) {
        ddSum += dd[k];
    }
    // Unless a term wrapped in ToInt16, the sum collapses to diff[1] + diff[9]. The division
    // truncates toward zero, so a ddSum of -9 to -1 gives 0 and selects the straight line.
    const int32_t a = ddSum / 10;
    if (a < 0) {
        // The first step stays as measured and each later one changes by a: 40 with a = -5 runs
        // 40, 35, 30 down to 0 at k = 9. Step 10 lies outside the loop and keeps its measured
        // size.
        for (int k = 2; k < n - 1; ++k) {
            diff[k] = diff[k - 1] + a;
        }
    } else {
        for (int k = 1; k < n; ++k) {
            diff[k] = sum / 10.0;
        }
    }
    const int32_t* pre = values;
    int32_t fit[n];
    fit[0] = values[0];
    for (int k = 1; k < n; ++k) {
        fit[k] = ToInt16(fit[k - 1] + diff[k]);
    }
    // Spreads the error at bin 9 linearly over the curve, including the drift from cutting
    // fractions at each step. A tilt of 18 takes 6 from bin 3, all 18 from bin 9 and 20 from bin
    // 10.
    const int32_t tilt = fit[9] - pre[9];
    for (int k = 1; k < n; ++k) {
        fit[k] -= (k * tilt) / 9;
    }
    double countMean = 0.0, preMean = 0.0;
    for (int k = 0; k < n; ++k) {
        countMean += record.Count(0, k, 0);
        preMean += pre[k];
    }
    countMean /= n;
    preMean /= n;
    // With no counts at all, both w and countMean would be 0 and the blend would divide by zero.
    if (countMean == 0.0) {
        countMean = 1.0;
    }
    for (int k = 1; k < n; ++k) {
        const int32_t ck = record.Count(0, k, 0);
        int32_t v = fit[k];
        if (v != pre[k]) {
            const double distance = std::fabs(v - preMean);
            if (distance == 0.0) {
                // The weight of the measured value is unbounded here (or 0 without
                // support): its limit is the measured value, or the fit.
                v = ck != 0 ? pre[k] : v;
            } else {
                // The measured value weighs more with a higher count and with a fit closer to the
                // mean of the curve. With preMean 200, fit 150, measured 180, count 50 and
                // countMean 100, w = 200 / 50 * 50 = 200 and the blend is (180 * 200 + 150 * 100)
                // / 300 = 170.
                const double w = preMean / distance * ck;
                v = ToInt16((pre[k] * w + v * countMean) / (w + countMean));
            }
            v = std::max(v, 1);
            // A measured bin can only be lowered by the fit; an unmeasured one may also rise.
            if (ck != 0) {
                v = std::min(v, pre[k]);
            }
        }
        record.SetNoise(0, k, 0, v);
    }
}

}  // namespace

void MergeNoiseProfile(const int32_t* slots, int32_t tileCount, NoiseProfile& record,
                       uint8_t mode) {
    record.InitLevels(true);
    record.SetMergeMode(mode);
    for (int level = 0; level < kProfileLevels; ++level) {
        for (int c = 0; c < kNoiseChannels; ++c) {
            for (int b = 0; b < kNoiseBins; ++b) {
                // Summed in 64 bits, since each slot is an int32 and many tiles together could
                // exceed that range.
                int64_t sum = 0, weight = 0, count = 0;
                for (int32_t t = 0; t < tileCount; ++t) {
                    const int32_t* s = slots + int64_t{t} * kSlotsPerTile + level * kSlotsPerLevel;
                    sum += s[SlotIndex(0, b, c)];
                    weight += s[SlotIndex(1, b, c)];
                    count += s[SlotIndex(2, b, c)];
                }
                // A sum of 4800 with weight 100 gives 48, and 48 >> 4 = 3.
                const int64_t noise = (weight > 0 ? sum / weight : sum) >> 4;
                record.SetCount(level, b, c,
                                static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
                record.SetNoise(level, b, c, static_cast<int32_t>(noise));
            }
        }
        // Both steps tell measured from unmeasured bins by the count, so they must run before the
        // loop below raises zero counts to 1.
        FillGaps(record, level);
        if (level == 0) {
            FitLuma(record);
        }
        for (int c = 0; c < kNoiseChannels; ++c) {
            for (int b = 0; b < kNoiseBins; ++b) {
                if (record.Count(level, b, c) <= 0) {
                    record.SetCount(level, b, c, 1);
                }
            }
        }
    }
}

void SmoothNoiseCurves(NoiseProfile& record, int passes) {
    const int levels = std::clamp(record.LevelCount(), 0, kProfileLevelSlots);
    for (int level = 0; level < levels; ++level) {
        for (int c = 0; c < kNoiseChannels; ++c) {
            for (int pass = 0; pass < passes; ++pass) {
                // Snapshot of the curve before this pass, so that a bin never mixes in a neighbour
                // already smoothed in the same pass.
                int64_t s[kNoiseBins];
                for (int b = 0; b < kNoiseBins; ++b) {
                    s[b] = record.Noise(level, b, c);
                }
                const auto put = [&](int b, int64_t v) {
                    record.SetNoise(level, b, c,
                                    static_cast<int32_t>(std::min<int64_t>(v, kMaxNoise)));
                };
                put(0, ((s[0] + s[1]) * 8) >> 4);
                put(kNoiseBins - 1, ((s[9] + s[10]) * 8) >> 4);
                for (int k = 1; k < kNoiseBins - 1; ++k) {
                    // Each neighbour is weighted by the sum on the opposite side, which damps the
                    // larger one. For 100, 100, 300 the middle bin has u = 400, v = 200, m = 400
                    // and becomes 140000 / 1000 = 140, where a plain mean would give 166.
                    const int64_t u = std::llabs(s[k] + s[k + 1]);
                    const int64_t v = std::llabs(s[k - 1] + s[k]);
                    const int64_t m = std::max(u, v);
                    // Both sums are 0 here, so the divisor below would be 0 as well; the bin keeps
                    // its value.
                    if (m <= 0) {
                        continue;
                    }
                    const int64_t q = 16 * (m * s[k] + v * s[k + 1] + u * s[k - 1]) / (m + u + v);
                    // q carries four fraction bits; exactly one half (8) rounds down and anything
                    // above it rounds up.
                    put(k, (q >> 4) + ((q & 15) > 8 ? 1 : 0));
                }
            }
        }
    }
}

void AdjustNoiseByCounts(NoiseProfile& record) {
    int64_t a = 0, b1 = 0;
    // The average support comes from bins 0 to 7 only: channel 0 at level 0, and channels 1 and 2
    // together at level 1. The same counts steer every level below.
    for (int b = 0; b < 8; ++b) {
        a += record.Count(0, b, 0);
        b1 += int64_t{record.Count(1, b, 1)} + record.Count(1, b, 2);
    }
    a /= 8;
    b1 /= 8;
    // Both averages are divisors below; a total under 8 already truncates to 0.
    if (a <= 0 || b1 <= 0) {
        return;
    }
    const int levels = std::clamp(record.LevelCount(), 0, kProfileLevelSlots);
    for (int level = 0; level < levels; ++level) {
        for (int b = 0; b < kNoiseBins; ++b) {
            const int64_t g = record.Noise(level, b, 0);
            const int64_t t = record.Noise(level, b, 1);
            const int64_t u = record.Noise(level, b, 2);
            const int64_t c0 = record.Count(0, b, 0);
            const int64_t c1 = int64_t{record.Count(1, b, 1)} + record.Count(1, b, 2);
            // The correction fades toward brighter bins and higher levels. For g = 100, c0 = 2 * a
            // and c1 = b1, bin 0 at level 0 has 22 / 22, so k = 100 and y = 150; at level 2 it has
            // 22 / 44, giving 125.
            const int64_t span = (kNoiseBins - b) * 2;
            const int64_t divisor = 11 * (level + 2);
            const int64_t k =
                ((c1 * g / b1 - g) * span) / divisor + ((c0 * g / a - g) * span) / divisor;
            const int64_t h = k / 2;
            int64_t y = std::min(2 * g, std::max(g, g + h));
            int64_t cr = std::min(2 * t, std::max(t, t * c1 / b1));
            int64_t cb = std::min(2 * u, std::max(u, u * c1 / b1));
            // Applied after the raise, so in the two darkest bins these two channels can end below
            // their input: without a raise, 100 becomes 50 in bin 0 and 75 in bin 1.
            if (level > 0 && b == 0) {
                cr /= 2;
                cb /= 2;
            } else if (level > 0 && b == 1) {
                cr = cr * 3 / 4;
                cb = cb * 3 / 4;
            }
            // Later stages divide by these values: keep every noise value at least 1.
            record.SetNoise(level, b, 0, static_cast<int32_t>(std::max<int64_t>(y, 1)));
            record.SetNoise(level, b, 1, static_cast<int32_t>(std::max<int64_t>(cr, 1)));
            record.SetNoise(level, b, 2, static_cast<int32_t>(std::max<int64_t>(cb, 1)));
        }
    }
}

void AnalyzeTileNoise(int32_t* tileSlots, const NoiseTileRecord& tile, const NoiseProfile& record,
                      NoisePlaneSet& planes, NoiseBlockSet& blocks) {
    // A rejected tile leaves its slots as they are; being zero from the allocation, they add
    // nothing to the merge.
    if (!ConvertTileToYCC(tile, planes)) {
        return;
    }
    const int levels = std::clamp(record.LevelCount(), 0, kProfileLevels);
    BuildHalfLevels(planes, levels);
    for (int level = 0; level < levels; ++level) {
        AnalyzeNoiseBlocks(planes.levels[level], blocks.levels[level], level,
                           tileSlots + level * kSlotsPerLevel);
    }
}

bool EstimateNoiseProfile(const TiledWorkingImage& image, NoiseProfile& record) {
    const auto tileCount = static_cast<int32_t>(image.tiles.size());
    if (tileCount == 0) {
        return false;
    }
    // The threads share this copy read-only, taking the level count from it, so its levels must be
    // set up before they start.
    NoiseProfile result = record;
    InitNoiseProfileLevels(result);
    const std::unique_ptr<int32_t[]> slots = AllocateTileSlots(tileCount);
    if (slots == nullptr) {
        return false;
    }
    // Sets sized for the largest width and height can hold each tile in turn; ConvertTileToYCC
    // refuses a tile larger than its set.
    const int32_t maxWidth = MaxTileWidth(image);
    const int32_t maxHeight = MaxTileHeight(image);
    std::atomic<bool> failed{false};
    std::atomic<int32_t> next{0};
    // Tiles are analysed on parallel threads, each with its own working sets (about 35 MB
    // for a tile of 1024 x 1024), so fewer of them run at once than copy threads. Each
    // thread makes its sets once and takes tile after tile; every tile writes only its own
    // slots, so the order does not matter.
    const int32_t threads = std::min({CopyThreadLimit(), kAnalysisThreads, tileCount});
    RunInThreadBatches(threads, threads, [&](int32_t) {
        NoisePlaneSet planes;
        NoiseBlockSet blocks;
        if (!AllocatePlaneSet(planes, maxWidth, maxHeight) ||
            !AllocateBlockSet(blocks, maxWidth, maxHeight)) {
            failed = true;
            return;
        }
        // The atomic increment hands each index to one thread only. A failed allocation in one
        // thread keeps the others from taking further tiles, since the whole result is discarded
        // anyway.
        for (int32_t t = next++; t < tileCount && !failed; t = next++) {
            const WorkingImageTile& tile = *image.tiles[static_cast<size_t>(t)];
            const NoiseTileRecord rec{tile.Width(), tile.Height(), &tile, !IsPlanar(image.layout),
                                      Is16Bit(image.layout) ? 48 : 24};
            AnalyzeTileNoise(slots.get() + int64_t{t} * kSlotsPerTile, rec, result, planes, blocks);
        }
    });
    if (failed) {
        return false;
    }
    MergeNoiseProfile(slots.get(), tileCount, result, 0);
    SmoothNoiseCurves(result, 2);
    AdjustNoiseByCounts(result);
    record = result;
    return true;
}

}  // namespace qv::filter::dm
