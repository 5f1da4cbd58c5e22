#include "engines/grain/GrainPlaneBuilder.h"

#include <algorithm>

#include "engines/grain/GrainRandom.h"

namespace qv::filter::processor::kd {

namespace {

constexpr int64_t kBlockValues = kGrainPlaneEntries;
constexpr int kLastIndex = GrainPlaneBuilder::kSide - 1;
// The film's scan resolution (pixels per inch) at which the grain is stored unmagnified.
constexpr int32_t kBaseResolution = 1200;
// Draws are centred on this value.
constexpr int32_t kNoiseCentre = 16383;

// Cancel tests come after rows 0, 8, 16, ...
constexpr bool IsTestRow(int row) {
    return row % 8 == 0;
}

// A noise value weighted by the balance of its sign (weights in 1/128 units).
constexpr int32_t Balanced(int32_t v, int32_t negativeWeight, int32_t positiveWeight) {
    return (v * (v < 0 ? negativeWeight : positiveWeight)) >> 7;
}

constexpr int32_t ChromaNoise(int32_t r, int32_t amplitude, int shift) {
    return (((r - kNoiseCentre) * amplitude) >> shift) * 16859 >> 14;
}

constexpr int32_t LumaNoise(int32_t r, int32_t amplitude, int shift) {
    return (((r - kNoiseCentre) * amplitude) >> shift) * 32987 >> 14;
}

// The draws of one position, in the order red, blue, luma (one draw, luma only, for a
// monochrome source), each weighted by the balance of its sign and added to its block.
template <bool Colour>
inline void AddPosition(const GrainPlaneBuilder::LayerNoise& n, GrainRandom& random, int i,
                        int32_t* luma, int32_t* red, int32_t* blue) {
    if constexpr (Colour) {
        const int32_t x = ChromaNoise(random.Next(), n.redAmplitude, n.chromaShift);
        red[i] += Balanced(x, n.greenRedMinus, n.greenRedPlus);
        const int32_t y = ChromaNoise(random.Next(), n.blueAmplitude, n.chromaShift);
        blue[i] += Balanced(y, n.blueYellowPlus, n.blueYellowMinus);
    }
    const int32_t z = LumaNoise(random.Next(), n.lumaAmplitude, n.lumaShift);
    luma[i] += Balanced(z, n.darkLightMinus, n.darkLightPlus);
}

// One axis of a resampling: the two source indexes and their weights for every target index.
struct Taps {
    std::vector<int32_t> i0, i1, w0, w1;
};

Taps TapsOf(int n, int num, int den) {
    Taps t;
    t.i0.resize(n);
    t.i1.resize(n);
    t.w0.resize(n);
    t.w1.resize(n);
    for (int i = 0; i < n; ++i) {
        const int32_t s = i * num;
        const int32_t i0 = s / den;
        t.i0[i] = i0;
        t.i1[i] = i == n - 1 ? 0 : i0 + 1;
        t.w1[i] = s % den;
        t.w0[i] = (i0 + 1) * den - s;
    }
    return t;
}

}  // namespace

std::array<GrainAmount, 3> GrainAmountsOf(const KDFilterParams& params) {
    std::array<GrainAmount, 3> amounts{};
    for (int size = 0; size < 3; ++size) {
        const int32_t f = params.grainSizes[size];
        const int32_t chroma = (f * params.colorGrain) >> 7;
        amounts[size] = {(f * params.lumaGrain) >> 7, chroma, chroma};
    }
    return amounts;
}

GrainResponse GrainResponseOf(const KDFilterParams& params) {
    const int32_t s = params.grainShadows;
    const int32_t m = params.grainMidtones;
    const int32_t n = params.grainMidtones2;
    const int32_t h = params.grainHighlights;
    std::array<int32_t, 11> points = {s,
                                      (m + 3 * s) / 4,
                                      (m + s) / 2,
                                      (s + 3 * m) / 4,
                                      m,
                                      (m + n) / 2,
                                      n,
                                      (h + 2 * n) / 3,
                                      (n + 2 * h) / 3,
                                      h,
                                      h};
    for (int32_t& p : points) {
        p = std::min(p, 128);
    }
    return {points, points, points};
}

GrainPlaneBuilder::GrainPlaneBuilder() {
    for (std::vector<int32_t>& plane : planes_) {
        plane.assign(static_cast<size_t>(kBlocks * kBlockValues), 0);
    }
}

void GrainPlaneBuilder::Prepare(const KDFilterGlobalData& block) {
    params_ = block.params;
    monochromeSource_ = block.monochromeSource;
    grainAmounts_ = GrainAmountsOf(params_);
    grainResponses_.fill(GrainResponseOf(params_));
}

GrainPlaneBuilder::BlockSet GrainPlaneBuilder::Blocks(int q) {
    BlockSet set;
    for (int k = 0; k < kPlanes; ++k) {
        set.plane[k] = planes_[k].data() + q * kBlockValues;
    }
    return set;
}

const int32_t* GrainPlaneBuilder::Block(int plane, int q) const {
    return planes_[plane].data() + q * kBlockValues;
}

bool GrainPlaneBuilder::AddNoiseLayer(int n, int size, int b, int c, const BlockSet& target) {
    const GrainAmount& amount = grainAmounts_[size];
    const bool bw = params_.convertToBw == 1;
    const KDFilterParams& p = params_;
    const LayerNoise noise{(3 * amount.luma) / 2,
                           bw ? 0 : amount.chromaRed,
                           bw ? 0 : amount.chromaBlue,
                           size + b + 8,
                           p.grainStyle == 0 ? size + b + 7 : b - size + 9,
                           p.greenRedMinus,
                           p.greenRedPlus,
                           p.blueYellowPlus,
                           p.blueYellowMinus,
                           p.darkLightMinus,
                           p.darkLightPlus};
    const GrainRandom random(static_cast<uint32_t>(size + 5 * b + 4095 * c + 2));
    return monochromeSource_ == 0 ? AddLayerRows<true>(noise, random, n, target)
                                  : AddLayerRows<false>(noise, random, n, target);
}

template <bool Colour>
bool GrainPlaneBuilder::AddLayerRows(LayerNoise noise, GrainRandom random, int n,
                                     const BlockSet& target) {
    // The row is drawn as kLanes segments at once, each from its own generator started at
    // the segment's place in the sequence: the same values as one generator drawing them in
    // order, without waiting on one chain of multiplications. The rest of the row follows
    // from the last segment's generator.
    constexpr int kDraws = Colour ? 3 : 1;
    const int segment = n / kLanes;
    const GrainRandom::Jump skip = GrainRandom::JumpOf(uint64_t(segment) * kDraws);
    for (int j = 0; j < n; ++j) {
        const int64_t row = int64_t{j} * n;
        int32_t* luma = target.plane[0] + row;
        int32_t* red = Colour ? target.plane[1] + row : nullptr;
        int32_t* blue = Colour ? target.plane[2] + row : nullptr;
        std::array<GrainRandom, kLanes> lanes;
        lanes[0] = random;
        for (int l = 1; l < kLanes; ++l) {
            lanes[l] = lanes[l - 1];
            lanes[l].Skip(skip);
        }
        for (int k = 0; k < segment; ++k) {
            for (int l = 0; l < kLanes; ++l) {
                AddPosition<Colour>(noise, lanes[l], l * segment + k, luma, red, blue);
            }
        }
        random = lanes[kLanes - 1];
        for (int i = kLanes * segment; i < n; ++i) {
            AddPosition<Colour>(noise, random, i, luma, red, blue);
        }
        if (IsTestRow(j) && Cancelled()) {
            return false;
        }
    }
    return true;
}

bool GrainPlaneBuilder::Resample(int n, int num, int den, const BlockSet& source,
                                 const BlockSet& target) {
    // Both axes have the same taps.
    const Taps xs = TapsOf(n, num, den);
    const Taps& ys = xs;
    const int planes = PlaneCount();
    for (int y = 0; y < n; ++y) {
        const int32_t wy0 = ys.w0[y];
        const int32_t wy1 = ys.w1[y];
        for (int k = 0; k < planes; ++k) {
            const int32_t* s0 = source.plane[k] + int64_t{ys.i0[y]} * n;
            const int32_t* s1 = source.plane[k] + int64_t{ys.i1[y]} * n;
            int32_t* out = target.plane[k] + int64_t{y} * n;
            for (int x = 0; x < n; ++x) {
                const int32_t x0 = xs.i0[x];
                const int32_t x1 = xs.i1[x];
                const int32_t wx0 = xs.w0[x];
                const int32_t wx1 = xs.w1[x];
                const int32_t lower = (wx1 * s1[x1] + wx0 * s1[x0]) / den;
                const int32_t upper = (wx1 * s0[x1] + wx0 * s0[x0]) / den;
                out[x] = (lower * wy1 + upper * wy0) / den;
            }
        }
        if (IsTestRow(y) && Cancelled()) {
            return false;
        }
    }
    return true;
}

bool GrainPlaneBuilder::AddLayerSet(int size, const BlockSet& target) {
    switch (params_.grainDensity) {
        case 0:
            return AddNoiseLayer(kSide, size, 0, 0, target);
        case 1:
            for (int c = 0; c < 4; ++c) {
                if (!AddNoiseLayer(kSide, size, 1, c, target)) {
                    return false;
                }
            }
            return true;
        case 2:
            if (!AddNoiseLayer(kSide, size, 0, 0, target)) {
                return false;
            }
            for (int c = 1; c <= 9; ++c) {
                if (!AddNoiseLayer(kSide, size, 2, c, target)) {
                    return false;
                }
            }
            return true;
        default:
            return true;
    }
}

void GrainPlaneBuilder::Zero(int q) {
    for (std::vector<int32_t>& plane : planes_) {
        std::fill_n(plane.begin() + q * kBlockValues, kBlockValues, 0);
    }
}

void GrainPlaneBuilder::Copy(int from, int to) {
    for (std::vector<int32_t>& plane : planes_) {
        std::copy_n(plane.begin() + from * kBlockValues, kBlockValues,
                    plane.begin() + to * kBlockValues);
    }
}

// Q1 += Q2 + Q3 in all three planes.
bool GrainPlaneBuilder::AddBlocks() {
    const BlockSet q1 = Blocks(1), q2 = Blocks(2), q3 = Blocks(3);
    for (int y = 0; y < kSide; ++y) {
        const int64_t row = int64_t{y} * kSide;
        for (int k = 0; k < kPlanes; ++k) {
            int32_t* sum = q1.plane[k] + row;
            const int32_t* a = q2.plane[k] + row;
            const int32_t* b = q3.plane[k] + row;
            for (int x = 0; x < kSide; ++x) {
                sum[x] += a[x] + b[x];
            }
        }
        if (IsTestRow(y) && Cancelled()) {
            return false;
        }
    }
    return true;
}

// Evens out the seam of a magnified luma plane: the two rows (then columns) on each side of
// the wrap move towards their common mean.
bool GrainPlaneBuilder::BlendLumaSeam() {
    int32_t* q0 = Blocks(0).plane[0];
    const auto blend = [](int32_t& e0, int32_t& e1, int32_t& e1022, int32_t& e1023) {
        const int32_t m = (e0 + e1023 + e1 + e1022) >> 2;
        e0 = (e0 + 3 * m) >> 2;
        e1 = (m + e1) >> 1;
        e1022 = (m + e1022) >> 1;
        e1023 = (3 * m + e1023) >> 2;
    };
    const auto at = [q0](int y, int x) -> int32_t& { return q0[int64_t{y} * kSide + x]; };
    for (int x = 0; x < kSide; ++x) {
        blend(at(0, x), at(1, x), at(kLastIndex - 1, x), at(kLastIndex, x));
    }
    if (Cancelled()) {
        return false;
    }
    for (int y = 0; y < kSide; ++y) {
        blend(at(y, 0), at(y, 1), at(y, kLastIndex - 1), at(y, kLastIndex));
    }
    return !Cancelled();
}

// Q0 := a mix of Q0 and the 3 x 3 average of its copy in Q1, neighbours wrapping around the
// block, with a strength that follows the fine grain amounts.
bool GrainPlaneBuilder::Soften() {
    const GrainAmount& fine = grainAmounts_[kFineGrain];
    const int32_t k = ((std::max(fine.luma, fine.chromaRed) * 6 / 4) + 64) * 192 / 256;
    const BlockSet copy = Blocks(1), out = Blocks(0);
    for (int y = 0; y < kSide; ++y) {
        const int64_t up = int64_t{(y + kLastIndex) & kLastIndex} * kSide;
        const int64_t mid = int64_t{y} * kSide;
        const int64_t down = int64_t{(y + 1) & kLastIndex} * kSide;
        for (int plane = 0; plane < kPlanes; ++plane) {
            const int32_t* a = copy.plane[plane] + up;
            const int32_t* s = copy.plane[plane] + mid;
            const int32_t* b = copy.plane[plane] + down;
            int32_t* o = out.plane[plane] + mid;
            for (int x = 0; x < kSide; ++x) {
                const int l = (x + kLastIndex) & kLastIndex;
                const int r = (x + 1) & kLastIndex;
                const int32_t sum = a[l] + a[r] + b[l] + b[r] + (a[x] >> 1) + (b[x] >> 1) +
                                    (s[l] >> 1) + (s[r] >> 1) + (s[x] >> 2);
                o[x] = ((sum >> 4) * k + (256 - k) * o[x]) >> 8;
            }
        }
        if (IsTestRow(y) && Cancelled()) {
            return false;
        }
    }
    return true;
}

bool GrainPlaneBuilder::BuildPlanes(const qv::parallel::CancelByte* cancel) {
    cancel_ = cancel;
    if (Cancelled()) {
        return false;
    }
    for (int q = 0; q < kBlocks; ++q) {
        Zero(q);
    }
    const bool digital = params_.grainStyle == 1;
    if (digital) {
        // Medium and large grain: the layers magnified twice, into Q2 and Q3.
        for (int size = 1; size <= 2; ++size) {
            if (!AddLayerSet(size, Blocks(1)) ||
                !Resample(kSide, 1, 2, Blocks(1), Blocks(size + 1))) {
                return false;
            }
            Zero(1);
        }
    }
    if (!AddLayerSet(0, Blocks(1)) || !AddBlocks()) {
        return false;
    }
    const int32_t res = std::max(params_.resolution, kBaseResolution);
    if (digital) {
        return Resample(kSide, 1, 1, Blocks(1), Blocks(0));
    }
    // Film grain grows with the scan resolution, less at higher densities.
    const int32_t t = ((6 - params_.grainDensity) * (res - kBaseResolution)) / 6 + kBaseResolution;
    if (!Resample(kSide, kBaseResolution, t, Blocks(1), Blocks(0))) {
        return false;
    }
    if (res > kBaseResolution && !BlendLumaSeam()) {
        return false;
    }
    for (int c = 0; c < 2; ++c) {
        if (!AddNoiseLayer(kSide, 0, 2, c, Blocks(0))) {
            return false;
        }
    }
    Copy(0, 1);
    if (!Soften()) {
        return false;
    }
    const int32_t fineLuma = grainAmounts_[kFineGrain].luma;
    const int b = fineLuma >= 20 ? 5 : fineLuma / 4;
    for (int c = 0; c < 4; ++c) {
        if (!AddNoiseLayer(kSide, 0, b, c, Blocks(0))) {
            return false;
        }
    }
    return true;
}

void GrainPlaneBuilder::CopyResult(KDFilterGlobalData& block) const {
    for (int k = 0; k < kPlanes; ++k) {
        const int32_t* q0 = Block(k, 0);
        block.grainPlanes[k].assign(q0, q0 + kBlockValues);
    }
    block.grainAmounts = grainAmounts_;
    block.grainResponses = grainResponses_;
}

}  // namespace qv::filter::processor::kd
