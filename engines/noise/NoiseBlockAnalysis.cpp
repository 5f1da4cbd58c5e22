/*
 * Estimates the noise of one pyramid level per brightness bin and channel and adds it to running
 * sums in slots. The planes are cut into 8 x 8 blocks; MeasureBlock compares a few points of a
 * block with their neighbours, and blocks with even brightness and even differences are accepted.
 * Up to three passes loosen the limits for channels that have found no block yet. Finalise then
 * takes the weighted median of the accepted values in each bin, so that a few blocks with real
 * detail sway the estimate little.
 */
#include "engines/noise/NoiseBlockAnalysis.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qv::filter::dm {

namespace {

// Only the sum, spread and maximum over the neighbours are used, so the order of the directions
// has no effect.
constexpr int kDirections[8][2] = {{-1, -1}, {1, 1},  {-1, 1}, {1, -1},
                                   {0, 1},   {0, -1}, {1, 0},  {-1, 0}};
constexpr int kChromaDistance = 3;
// The most points a block can have: offsets 0, 3 and 6 in both directions. The arrays in
// MeasureBlock and the sorting helpers rely on it.
constexpr int kMaxSamples = 9;
// Right shifts of the base limits for levels 0 .. 5. On level 2 the first luma limit is 192 >> 3 =
// 24 and the first chroma limit 256 >> 1 = 128.
constexpr int kLumaShift[6] = {0, 2, 3, 3, 4, 5};
constexpr int kChromaShift[6] = {0, 0, 1, 2, 3, 4};
constexpr int32_t kLumaBase[3] = {192, 220, 256};
constexpr int32_t kChromaBase[3] = {256, 384, 512};

struct Planes {
    const int32_t* y;
    const int32_t* cr;
    const int32_t* cb;
    int32_t w;
    int32_t h;
    bool Inside(int32_t x, int32_t yy) const { return x >= 0 && yy >= 0 && x < w && yy < h; }
    int64_t At(int32_t x, int32_t yy) const { return int64_t{yy} * w + x; }
};

// Mean absolute deviation of n values from their truncated mean, truncated.
int32_t Spread(const int32_t* v, int n) {
    if (n == 0) {
        return 0;
    }
    int64_t sum = 0;
    for (int k = 0; k < n; ++k) {
        sum += v[k];
    }
    // Values 2, 4 and 9 have the mean 5 and the deviations 3, 1 and 4, so the result is 8 / 3 = 2.
    const auto mean = static_cast<int32_t>(sum / n);
    int64_t dev = 0;
    for (int k = 0; k < n; ++k) {
        dev += std::abs(v[k] - mean);
    }
    return static_cast<int32_t>(dev / n);
}

// Starts from 0, so it suits only values that are not negative, such as absolute differences.
int32_t Max(const int32_t* v, int n) {
    int32_t best = 0;
    for (int k = 0; k < n; ++k) {
        best = std::max(best, v[k]);
    }
    return best;
}

// What one block shows at one neighbour distance.
struct BlockStats {
    int samples = 0;
    // Spreads over the block's points: vLM that of their neighbours' mean brightness, the others
    // that of each point's own spread of differences.
    int32_t vLM = 0, vY = 0, vCr = 0, vCb = 0;
    int32_t peakY[kMaxSamples] = {};
    int32_t peakCr[kMaxSamples] = {};
    int32_t peakCb[kMaxSamples] = {};
};

// Differences of channel `plane` between P and its neighbours at distance `dist`.
int Differences(const Planes& p, const int32_t* plane, int32_t px, int32_t py, int dist,
                int32_t* out, int64_t* neighbourSum) {
    const int32_t centre = plane[p.At(px, py)];
    int n = 0;
    for (const auto& dir : kDirections) {
        const int32_t nx = px + dist * dir[0];
        const int32_t ny = py + dist * dir[1];
        // Points near the border have fewer neighbours, hence the returned count. The sum is added
        // to, so the caller has to zero it first.
        if (p.Inside(nx, ny)) {
            const int32_t v = plane[p.At(nx, ny)];
            if (neighbourSum != nullptr) {
                *neighbourSum += v;
            }
            out[n++] = std::abs(v - centre);
        }
    }
    return n;
}

// Luma is compared at distance dist, chroma at the fixed distance 3. The v values are spreads of
// spreads: they are low when the differences look alike all over the block, as even noise does,
// and rise when an edge crosses part of it.
void MeasureBlock(const Planes& p, const BlockRect& rect, int step, int dist, BlockStats& s) {
    int32_t lm[kMaxSamples], my[kMaxSamples], mcr[kMaxSamples], mcb[kMaxSamples];
    s.samples = 0;
    for (int32_t oy = 0; rect.top + oy < rect.bottom; oy += step) {
        for (int32_t ox = 0; rect.left + ox < rect.right; ox += step) {
            const int32_t px = rect.left + ox;
            const int32_t py = rect.top + oy;
            int32_t d[8];
            int64_t neighbourSum = 0;
            const int nY = Differences(p, p.y, px, py, dist, d, &neighbourSum);
            if (nY == 0) {
                continue;
            }
            const int k = s.samples++;
            my[k] = Spread(d, nY);
            s.peakY[k] = Max(d, nY);
            lm[k] = static_cast<int32_t>(neighbourSum / nY);
            // Cb is measured at the same points and distance as Cr, so nC counts its differences
            // as well.
            const int nC = Differences(p, p.cr, px, py, kChromaDistance, d, nullptr);
            mcr[k] = Spread(d, nC);
            s.peakCr[k] = Max(d, nC);
            Differences(p, p.cb, px, py, kChromaDistance, d, nullptr);
            mcb[k] = Spread(d, nC);
            s.peakCb[k] = Max(d, nC);
        }
    }
    s.vLM = Spread(lm, s.samples);
    s.vY = Spread(my, s.samples);
    s.vCr = Spread(mcr, s.samples);
    s.vCb = Spread(mcb, s.samples);
}

// The brightness bin of a block from the 3 x 3 neighbourhoods of its sample points; -1
// when nothing was summed.
int32_t BlockBin(const Planes& p, const BlockRect& rect, int step) {
    int64_t sum = 0;
    int64_t n = 0;
    for (int32_t py = rect.top; py < rect.bottom; py += step) {
        for (int32_t px = rect.left; px < rect.right; px += step) {
            for (int32_t yy = py - 1; yy <= py + 1; ++yy) {
                for (int32_t xx = px - 1; xx <= px + 1; ++xx) {
                    if (p.Inside(xx, yy)) {
                        sum += p.y[p.At(xx, yy)];
                        ++n;
                    }
                }
            }
        }
    }
    if (n == 0) {
        return -1;
    }
    // A bin spans 2048 brightness values: a mean of 5000 gives 2 before the clamp.
    return std::clamp(static_cast<int32_t>((sum / n) >> 11), 0, kNoiseBins - 1);
}

// n must not be 0; a block without points is skipped before this is called.
int32_t MeanOf(const int32_t* v, int n) {
    int64_t sum = 0;
    for (int k = 0; k < n; ++k) {
        sum += v[k];
    }
    return static_cast<int32_t>(sum / n);
}

// The n (at most 9) values in ascending order, by insertion.
void SortSmall(const int32_t* v, int n, int32_t* sorted) {
    for (int i = 0; i < n; ++i) {
        int j = i;
        for (; j > 0 && sorted[j - 1] > v[i]; --j) {
            sorted[j] = sorted[j - 1];
        }
        sorted[j] = v[i];
    }
}

// The k-th largest (from 0) of n values.
int32_t KthLargest(const int32_t* v, int n, int k) {
    int32_t sorted[kMaxSamples];
    SortSmall(v, n, sorted);
    return sorted[n - 1 - std::min(k, n - 1)];
}

// k must be below n, since it is not limited here as it is in KthLargest.
int32_t KthSmallest(const int32_t* v, int n, int k) {
    int32_t sorted[kMaxSamples];
    SortSmall(v, n, sorted);
    return sorted[k];
}

// One channel's arrays in the block level, and the ceiling of its count in slot 2.
struct Channel {
    int32_t* value;
    int32_t* bin;
    int32_t* weight;
    int32_t cap;
};

// Adds the weighted median of every bin's accepted values to the slots of channel c.
void Finalise(const Channel& ch, int64_t entries, int c, int32_t* slots,
              const int32_t (&totals)[kNoiseBins]) {
    struct Entry {
        int32_t value, weight, bin;
    };
    std::vector<Entry> sorted;
    sorted.reserve(static_cast<size_t>(entries));
    for (int64_t i = 0; i < entries; ++i) {
        // A bin of -1 marks a cell that was not listed, as most are on level 0.
        if (ch.bin[i] >= 0) {
            sorted.push_back({ch.value[i], ch.weight[i], ch.bin[i]});
        }
    }
    // Rejected blocks have a bin too, but value 0 and weight 0, so in descending order they come
    // last and do not move the median.
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry& a, const Entry& b) { return a.value > b.value; });
    for (int b = 0; b < kNoiseBins; ++b) {
        // Chroma weights of later passes can be shifted down to 0, so an accepted block may still
        // leave its bin without weight.
        if (totals[b] <= 0) {
            continue;
        }
        // A total of 1000 gives n = 3; a median of 40 then adds 120 to slot 0 and 3 to slot 1, so
        // that slot 0 / slot 1 is a weighted mean over the calls so far.
        const int32_t n = std::max(totals[b] >> 8, 1);
        int32_t& count = slots[SlotIndex(2, b, c)];
        count = std::min(count + n, ch.cap);
        int64_t tb = 0;
        for (const Entry& e : sorted) {
            tb += e.bin == b ? e.weight : 0;
        }
        int32_t median = 0;
        int64_t running = 0;
        for (const Entry& e : sorted) {
            if (e.bin != b) {
                continue;
            }
            running += e.weight;
            median = e.value;
            if (running >= (tb >> 1)) {
                break;
            }
        }
        slots[SlotIndex(0, b, c)] += median * n;
        slots[SlotIndex(1, b, c)] += n;
    }
}

}  // namespace

// Returns with slots untouched for a plane under 8 pixels either way, a level outside the shift
// tables, missing luma or rectangles, or too little block capacity. Otherwise it adds to slots, so
// they must hold valid sums on entry.
void AnalyzeNoiseBlocks(const NoisePlaneLevel& planes, NoiseBlockLevel& blocks, int level,
                        int32_t* slots) {
    const int32_t w = planes.width;
    const int32_t h = planes.height;
    if (w < 8 || h < 8 || level < 0 || level > 5 || planes.y == nullptr ||
        blocks.rects == nullptr) {
        return;
    }
    const Planes p{planes.y.get(), planes.cr.get(), planes.cb.get(), w, h};
    const int64_t nb = int64_t{h >> 3} * (w >> 3);
    if (nb > blocks.capacity) {
        return;
    }
    // All nb cells are reset, not just the listed ones, because Finalise goes through all of them.
    std::fill_n(blocks.valueY.get(), nb, 0);
    std::fill_n(blocks.valueCr.get(), nb, 0);
    std::fill_n(blocks.valueCb.get(), nb, 0);
    std::fill_n(blocks.binY.get(), nb, -1);
    std::fill_n(blocks.binCr.get(), nb, -1);
    std::fill_n(blocks.binCb.get(), nb, -1);
    std::fill_n(blocks.weightY.get(), nb, 0);
    std::fill_n(blocks.weightCr.get(), nb, 0);
    std::fill_n(blocks.weightCb.get(), nb, 0);

    // Block list: every cell, or at level 0 every second cell in both directions.
    const int32_t stride = level == 0 ? 2 : 1;
    int64_t listed = 0;
    for (int32_t by = 0; by < (h >> 3); by += stride) {
        for (int32_t bx = 0; bx < (w >> 3); bx += stride) {
            blocks.rects[listed++] = {bx * 8, by * 8, bx * 8 + 8, by * 8 + 8};
        }
    }

    // Step 4 gives 4 points in a block, step 3 gives 9.
    const int step = level == 0 ? 4 : 3;
    int32_t totalY[kNoiseBins] = {}, totalCr[kNoiseBins] = {}, totalCb[kNoiseBins] = {};
    bool acceptedY = false, acceptedCr = false, acceptedCb = false;
    for (int pass = 1; pass <= 3; ++pass) {
        const int dist = (level == 0 || pass > 1) ? 2 : 1;
        const int32_t lumaLimit = kLumaBase[pass - 1] >> kLumaShift[level];
        const int32_t chromaLimit = kChromaBase[pass - 1] >> kChromaShift[level];
        // With each level the brightness limit halves for luma and doubles for chroma; each pass
        // doubles both. On level 2, pass 1 has 1 << 7 = 128 for luma and 1 << 11 = 2048 for
        // chroma.
        const int64_t lumaFlat = int64_t{1} << (pass - level + 8);
        const int64_t chromaFlat = int64_t{1} << (level + 8 + pass);
        for (int64_t i = 0; i < listed; ++i) {
            const BlockRect& rect = blocks.rects[i];
            const int32_t bin = BlockBin(p, rect, step);
            if (bin < 0) {
                continue;
            }
            blocks.binY[i] = blocks.binCr[i] = blocks.binCb[i] = bin;
            // Pass 1 tests every binned block for all three channels. A later pass tests a channel
            // only until one block is accepted for it, so it adds at most one block per channel.
            const bool testCr = pass == 1 || !acceptedCr;
            const bool testCb = pass == 1 || !acceptedCb;
            const bool testY = pass == 1 || !acceptedY;
            if (!testCr && !testCb && !testY) {
                continue;
            }
            BlockStats s;
            MeasureBlock(p, rect, step, dist, s);
            if (s.samples == 0) {
                continue;
            }
            if (testCr && s.vLM < chromaFlat && s.vCr < chromaLimit) {
                acceptedCr = true;
                blocks.valueCr[i] = MeanOf(s.peakCr, s.samples);
                // Evener blocks weigh more, and each later pass halves the weight: with limit 256
                // and vCr 56 in pass 1 it is 200 >> 4 = 12.
                const int32_t weight = std::max((chromaLimit - s.vCr) >> 4, 1) >> (pass - 1);
                blocks.weightCr[i] = weight;
                totalCr[bin] += weight;
            }
            if (testCb && s.vLM < chromaFlat && s.vCb < chromaLimit) {
                acceptedCb = true;
                int32_t value = MeanOf(s.peakCb, s.samples);
                // In the two darkest bins a high peak replaces the mean (bin 0) or is averaged
                // with it (bin 1). With 9 points it is the third largest: in bin 1, a mean of 40
                // and a peak of 60 give 50.
                if (level > 0 && bin < 2) {
                    const int k = s.samples <= 3 ? 0 : s.samples <= 8 ? 1 : 2;
                    const int32_t x = KthLargest(s.peakCb, s.samples, k);
                    value = (value * bin + (2 - bin) * x) >> 1;
                }
                blocks.valueCb[i] = value;
                const int32_t weight = std::max((chromaLimit - s.vCb) >> 4, 1) >> (pass - 1);
                blocks.weightCb[i] = weight;
                totalCb[bin] += weight;
            }
            if (testY && s.vLM < lumaFlat && s.vY < lumaLimit) {
                acceptedY = true;
                // The lower median of the peaks: index 4 of 9 points, index 1 of 4.
                blocks.valueY[i] = KthSmallest(s.peakY, s.samples, (s.samples - 1) >> 1);
                const int32_t weight = std::clamp(((lumaLimit - s.vY) * 4) >> (pass - 1), 1, 2048);
                blocks.weightY[i] = weight;
                totalY[bin] += weight;
            }
        }
        // A further pass is needed only while some channel has no accepted block.
        if (acceptedY && acceptedCr && acceptedCb) {
            break;
        }
    }
    // nb rather than listed is passed, since the block arrays are reset for all cells; unlisted
    // ones drop out by their bin of -1.
    Finalise({blocks.valueY.get(), blocks.binY.get(), blocks.weightY.get(), 16383}, nb, 0, slots,
             totalY);
    Finalise({blocks.valueCr.get(), blocks.binCr.get(), blocks.weightCr.get(), 32767}, nb, 1, slots,
             totalCr);
    Finalise({blocks.valueCb.get(), blocks.binCb.get(), blocks.weightCb.get(), 32767}, nb, 2, slots,
             totalCb);
}

}  // namespace qv::filter::dm
