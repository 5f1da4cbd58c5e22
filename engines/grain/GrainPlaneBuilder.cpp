#include "engines/grain/GrainPlaneBuilder.h"

#include <algorithm>

#include "compute/RowPath.h"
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

// The draws of the n positions of one row, in the order red, blue, luma per position (one
// draw, luma only, for a monochrome source), each weighted by the balance of its sign and
// added to its block. Position i starts from `state` moved on by jumps[i].
template <bool Colour>
void NoiseRowLoop(const GrainPlaneBuilder::LayerNoise* noise, uint32_t state,
                  const GrainRandom::Jump* jumps, int n, int32_t* luma, int32_t* red,
                  int32_t* blue) {
    const GrainPlaneBuilder::LayerNoise c = *noise;
    for (int i = 0; i < n; ++i) {
        GrainRandom random(state);
        random.Skip(jumps[i]);
        if constexpr (Colour) {
            const int32_t x = ChromaNoise(random.Next(), c.redAmplitude, c.chromaShift);
            red[i] += Balanced(x, c.greenRedMinus, c.greenRedPlus);
            const int32_t y = ChromaNoise(random.Next(), c.blueAmplitude, c.chromaShift);
            blue[i] += Balanced(y, c.blueYellowPlus, c.blueYellowMinus);
        }
        const int32_t z = LumaNoise(random.Next(), c.lumaAmplitude, c.lumaShift);
        luma[i] += Balanced(z, c.darkLightMinus, c.darkLightPlus);
    }
}

// One axis of a resampling: the two source indexes and their weights for every target index,
// n each in one block.
struct Taps {
    qv::parallel::HostArray<int32_t> block;
    int32_t* i0 = nullptr;
    int32_t* i1 = nullptr;
    int32_t* w0 = nullptr;
    int32_t* w1 = nullptr;
};

// False when the taps' memory cannot be had.
bool TapsOf(int n, int num, int den, Taps& t) {
    if (!t.block.Allocate(size_t(4) * static_cast<size_t>(n))) {
        return false;
    }
    t.i0 = t.block.data();
    t.i1 = t.i0 + n;
    t.w0 = t.i1 + n;
    t.w1 = t.w0 + n;
    for (int i = 0; i < n; ++i) {
        const int32_t s = i * num;
        const int32_t i0 = s / den;
        t.i0[i] = i0;
        t.i1[i] = i == n - 1 ? 0 : i0 + 1;
        t.w1[i] = s % den;
        t.w0[i] = (i0 + 1) * den - s;
    }
    return true;
}

// a / den truncated toward zero (den > 0), divided in double precision: a quotient that is
// not an integer lies at least 1 / den from every integer, far more than a double's rounding
// near |a| < 2^31, so the result is the integer quotient, and the loops can vectorise it.
inline int32_t Quotient(int32_t a, double den) {
    return static_cast<int32_t>(a / den);
}

// Target row of a resampling from the source rows s0 (weight wy0) and s1 (weight wy1). The
// values go through a local tile, which the compiler knows the source rows do not overlap, so
// that the loop vectorises.
void ResampleRowLoop(const int32_t* s0, const int32_t* s1, const Taps* taps, int n, int32_t wy0,
                     int32_t wy1, int den, int32_t* out) {
    constexpr int kTile = 256;
    const double d = den;
    int32_t tile[kTile];
    for (int x0 = 0; x0 < n; x0 += kTile) {
        const int m = std::min(kTile, n - x0);
        const int32_t* i0 = taps->i0 + x0;
        const int32_t* i1 = taps->i1 + x0;
        const int32_t* w0 = taps->w0 + x0;
        const int32_t* w1 = taps->w1 + x0;
        for (int x = 0; x < m; ++x) {
            const int32_t lower = Quotient(w1[x] * s1[i1[x]] + w0[x] * s1[i0[x]], d);
            const int32_t upper = Quotient(w1[x] * s0[i1[x]] + w0[x] * s0[i0[x]], d);
            tile[x] = Quotient(lower * wy1 + upper * wy0, d);
        }
        std::copy_n(tile, m, out + x0);
    }
}

// One value of the softened block: the 3 x 3 neighbourhood of column x in the rows a (above),
// s and b (below), columns l and r beside x, mixed with the value o by k / 256.
inline int32_t Softened(const int32_t* a, const int32_t* s, const int32_t* b, int l, int x, int r,
                        int32_t k, int32_t o) {
    const int32_t sum = a[l] + a[r] + b[l] + b[r] + (a[x] >> 1) + (b[x] >> 1) + (s[l] >> 1) +
                        (s[r] >> 1) + (s[x] >> 2);
    return ((sum >> 4) * k + (256 - k) * o) >> 8;
}

// One softened row of a block; the first and last columns take their neighbours across the
// wrap.
void SoftenRowLoop(const int32_t* a, const int32_t* s, const int32_t* b, int32_t k, int32_t* o) {
    o[0] = Softened(a, s, b, kLastIndex, 0, 1, k, o[0]);
    for (int x = 1; x < kLastIndex; ++x) {
        o[x] = Softened(a, s, b, x - 1, x, x + 1, k, o[x]);
    }
    o[kLastIndex] = Softened(a, s, b, kLastIndex - 1, kLastIndex, 0, k, o[kLastIndex]);
}

std::array<GrainAmount, 3> AmountsOf(int32_t lumaGrain, int32_t colorGrain,
                                     const std::array<int32_t, 3>& sizes) {
    std::array<GrainAmount, 3> amounts{};
    for (int size = 0; size < 3; ++size) {
        const int32_t f = sizes[size];
        const int32_t chroma = (f * colorGrain) >> 7;
        amounts[size] = {(f * lumaGrain) >> 7, chroma, chroma};
    }
    return amounts;
}

// What Block answers for a block that was never made: static zeros, which take memory only
// where they are read.
const int32_t* ZeroBlock() {
    static int32_t zeros[kBlockValues];
    return zeros;
}

}  // namespace

GrainPlaneInputs GrainPlaneInputsOf(const KDFilterGlobalData& block) {
    const KDFilterParams& p = block.params;
    return {p.lumaGrain,       p.colorGrain,          p.grainSizes,    p.grainStyle,
            p.grainDensity,    p.resolution,          p.convertToBw,   p.darkLightPlus,
            p.darkLightMinus,  p.greenRedPlus,        p.greenRedMinus, p.blueYellowPlus,
            p.blueYellowMinus, block.monochromeSource};
}

std::array<GrainAmount, 3> GrainAmountsOf(const KDFilterParams& params) {
    return AmountsOf(params.lumaGrain, params.colorGrain, params.grainSizes);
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

void GrainPlaneBuilder::Prepare(const KDFilterGlobalData& block) {
    SetInputs(GrainPlaneInputsOf(block));
    grainResponses_.fill(GrainResponseOf(block.params));
}

void GrainPlaneBuilder::SetInputs(const GrainPlaneInputs& inputs) {
    inputs_ = inputs;
    grainAmounts_ = AmountsOf(inputs.lumaGrain, inputs.colorGrain, inputs.grainSizes);
}

GrainPlaneBuilder::BlockSet GrainPlaneBuilder::Blocks(int q) {
    BlockSet set{};
    for (int k = 0; k < PlaneCount(); ++k) {
        qv::parallel::HostArray<int32_t>& block = blocks_[k][q];
        if (block.empty() && !block.Allocate(static_cast<size_t>(kBlockValues))) {
            set.plane[k] = nullptr;
            continue;
        }
        zero_[k][q] = false;  // the caller may write the block
        set.plane[k] = block.data();
    }
    return set;
}

bool GrainPlaneBuilder::MakeBlocks() {
    const int used = inputs_.grainStyle == 1 ? kBlocks : 2;  // digital noise: Q0 .. Q3
    for (int k = 0; k < PlaneCount(); ++k) {
        for (int q = 0; q < used; ++q) {
            qv::parallel::HostArray<int32_t>& block = blocks_[k][q];
            if (!block.empty()) {
                continue;
            }
            if (!block.Allocate(static_cast<size_t>(kBlockValues))) {
                return false;
            }
            zero_[k][q] = true;
        }
    }
    return true;
}

GrainPlaneBuilder::BlockSet GrainPlaneBuilder::Cleared(int q) {
    for (int k = 0; k < PlaneCount(); ++k) {
        qv::parallel::HostArray<int32_t>& block = blocks_[k][q];
        if (!block.empty() && !zero_[k][q]) {
            std::fill(block.begin(), block.end(), 0);
        }
    }
    return Blocks(q);
}

const int32_t* GrainPlaneBuilder::Block(int plane, int q) const {
    const qv::parallel::HostArray<int32_t>& block = blocks_[plane][q];
    return block.empty() ? ZeroBlock() : block.data();
}

bool GrainPlaneBuilder::AddNoiseLayer(int n, int size, int b, int c, const BlockSet& target) {
    const GrainAmount& amount = grainAmounts_[size];
    const GrainPlaneInputs& p = inputs_;
    const bool bw = p.convertToBw == 1;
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
    return p.monochromeSource == 0 ? AddLayerRows<true>(noise, random, n, target)
                                   : AddLayerRows<false>(noise, random, n, target);
}

template <bool Colour>
bool GrainPlaneBuilder::AddLayerRows(LayerNoise noise, GrainRandom random, int n,
                                     const BlockSet& target) {
    // Every position of a row starts its draws from the row's first state moved on by a jump
    // of its own, so the positions of a row do not wait on each other (the loop vectorises)
    // and still see exactly the values one generator drawing in order gives.
    constexpr int kDraws = Colour ? 3 : 1;
    if (jumps_.size() != static_cast<size_t>(n) && !jumps_.Allocate(static_cast<size_t>(n))) {
        return false;
    }
    const GrainRandom::Jump step = GrainRandom::JumpOf(kDraws);
    GrainRandom::Jump at;  // the identity for position 0
    for (GrainRandom::Jump& jump : jumps_) {
        jump = at;
        at = {step.a * at.a, step.a * at.c + step.c};
    }
    const GrainRandom::Jump wholeRow = GrainRandom::JumpOf(uint64_t(n) * kDraws);
    for (int j = 0; j < n; ++j) {
        const int64_t row = int64_t{j} * n;
        generic::RunRow<NoiseRowLoop<Colour>>(
            &noise, random.State(), jumps_.data(), n, target.plane[0] + row,
            Colour ? target.plane[1] + row : nullptr, Colour ? target.plane[2] + row : nullptr);
        random.Skip(wholeRow);
        if (IsTestRow(j) && Cancelled()) {
            return false;
        }
    }
    return true;
}

bool GrainPlaneBuilder::Resample(int n, int num, int den, const BlockSet& source,
                                 const BlockSet& target) {
    // Both axes have the same taps.
    Taps taps;
    if (!TapsOf(n, num, den, taps)) {
        return false;
    }
    const int planes = PlaneCount();
    for (int y = 0; y < n; ++y) {
        for (int k = 0; k < planes; ++k) {
            generic::RunRow<ResampleRowLoop>(source.plane[k] + int64_t{taps.i0[y]} * n,
                                             source.plane[k] + int64_t{taps.i1[y]} * n, &taps, n,
                                             taps.w0[y], taps.w1[y], den,
                                             target.plane[k] + int64_t{y} * n);
        }
        if (IsTestRow(y) && Cancelled()) {
            return false;
        }
    }
    return true;
}

bool GrainPlaneBuilder::AddLayerSet(int size, const BlockSet& target) {
    switch (inputs_.grainDensity) {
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

void GrainPlaneBuilder::Copy(int from, int to) {
    const BlockSet source = Blocks(from);
    const BlockSet target = Blocks(to);
    for (int k = 0; k < PlaneCount(); ++k) {
        std::copy_n(source.plane[k], kBlockValues, target.plane[k]);
    }
}

// Q1 += Q2 + Q3 in the planes in use.
bool GrainPlaneBuilder::AddBlocks() {
    const BlockSet q1 = Blocks(1), q2 = Blocks(2), q3 = Blocks(3);
    for (int y = 0; y < kSide; ++y) {
        const int64_t row = int64_t{y} * kSide;
        for (int k = 0; k < PlaneCount(); ++k) {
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
        for (int plane = 0; plane < PlaneCount(); ++plane) {
            generic::RunRow<SoftenRowLoop>(copy.plane[plane] + up, copy.plane[plane] + mid,
                                           copy.plane[plane] + down, k, out.plane[plane] + mid);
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
    // A monochrome source's chroma planes stay zero: blocks of an earlier colour build go.
    for (int k = PlaneCount(); k < kPlanes; ++k) {
        for (qv::parallel::HostArray<int32_t>& block : blocks_[k]) {
            block.Release();
        }
    }
    if (!MakeBlocks()) {
        return false;
    }
    // Layers add into Q1, which is cleared each time; every resampling and copy overwrites
    // its whole target.
    const bool digital = inputs_.grainStyle == 1;
    if (digital) {
        // Medium and large grain: the layers magnified twice, into Q2 and Q3.
        for (int size = 1; size <= 2; ++size) {
            if (!AddLayerSet(size, Cleared(1)) ||
                !Resample(kSide, 1, 2, Blocks(1), Blocks(size + 1))) {
                return false;
            }
        }
    }
    // Film grain has no Q2 and Q3 to add: the design's sum with their zeros changes nothing.
    if (!AddLayerSet(0, Cleared(1)) || (digital && !AddBlocks())) {
        return false;
    }
    const int32_t res = std::max(inputs_.resolution, kBaseResolution);
    if (digital) {
        return Resample(kSide, 1, 1, Blocks(1), Blocks(0));
    }
    // Film grain grows with the scan resolution, less at higher densities.
    const int32_t t = ((6 - inputs_.grainDensity) * (res - kBaseResolution)) / 6 + kBaseResolution;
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

bool GrainPlaneBuilder::CopyResult(KDFilterGlobalData& block) const {
    std::array<qv::parallel::HostArray<int32_t>, kPlanes> planes;
    for (int k = 0; k < kPlanes; ++k) {
        if (!planes[k].Assign(Block(k, 0), static_cast<size_t>(kBlockValues))) {
            return false;
        }
    }
    for (int k = 0; k < kPlanes; ++k) {
        block.grainPlanes[k].Swap(planes[k]);
    }
    block.grainAmounts = grainAmounts_;
    block.grainResponses = grainResponses_;
    return true;
}

}  // namespace qv::filter::processor::kd
