#include "engines/noise/CombineLevelsKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

#include "compute/KernelSlots.h"
#include "engines/noise/DestinationLayout.h"
#include "engines/noise/EnlargedRows.h"
#include "engines/noise/LevelsGain.h"
#include "engines/noise/SourceLevels.h"
#include "engines/noise/TableArg.h"
#include "engines/noise/WorkingPixel.h"

namespace qv::filter::processor::dm {

namespace {

constexpr int32_t kMaxLuma = 43983;
constexpr int32_t kChromaLow = -22472;
constexpr int32_t kChromaHigh = 22479;

const uint16_t* Words(const uint8_t* row) {
    return reinterpret_cast<const uint16_t*>(row);
}

using EdgeScale = std::array<uint8_t, 256>;

// The scaled edge strengths min(e x 128 / divisor, 255) of e = 0 .. 255 for a detail
// setting p (divisor 128 - min(p, 128) x 15 / 16, so 8 .. 128): one table per divisor, made
// once for the process instead of for every row.
const EdgeScale& EdgeScaleFor(int32_t detail) {
    constexpr int32_t kMinDivisor = 8;
    static const std::array<EdgeScale, 128 - kMinDivisor + 1> tables = [] {
        std::array<EdgeScale, 128 - kMinDivisor + 1> t{};
        for (int32_t divisor = kMinDivisor; divisor <= 128; ++divisor) {
            for (int32_t e = 0; e < 256; ++e) {
                t[static_cast<size_t>(divisor - kMinDivisor)][static_cast<size_t>(e)] =
                    static_cast<uint8_t>(std::min(e * 128 / divisor, 255));
            }
        }
        return t;
    }();
    const int32_t divisor = 128 - std::clamp(detail, 0, 128) * 15 / 16;
    return tables[static_cast<size_t>(divisor - kMinDivisor)];
}

struct CombineRow {
    const uint8_t* source;        // 0
    const uint8_t* coarseSource;  // 1
    const uint8_t* coarseResult;  // 3
    const uint8_t* edge;          // 9
    const uint8_t* coarserEdge;   // 10, may be null
    const uint16_t* blurred;      // 20, may be null
    const int32_t* tone;          // 24, may be null
    TableView table;
    int32_t level, tableLevel;
    int32_t lumaStrength, chromaStrength;
    int32_t sharpening, contrast;
    int32_t cap, lumaEdge, chromaEdge;
    float exposureGain;
    float exposureGain22479;  // exposureGain x 22479
    bool tonesOutput;         // a tone curve, and a gain above 1
    // Whether luma is sharpened against the blurred luma, and by what amount.
    bool sharpens;
    int32_t sharpenAmount;
    int32_t coarserEdgeDivisor;  // level / 2 + 2
    // min(e x 128 / divisor, 255) of every edge strength e, luma's and chroma's divisor.
    const EdgeScale* lumaEdgeOf;
    const EdgeScale* chromaEdgeOf;
};

// (w x d x k^p) / n^p in 64 bits for p = 3 or 4; the power and n are fixed for a level, so
// that the division is by a constant.
template <int Power, int64_t N>
int64_t Pull(int64_t w, int64_t d, int64_t k) {
    static_assert(Power == 3 || Power == 4);
    int64_t kp = k * k * k;
    if constexpr (Power == 4) {
        kp *= k;
    }
    constexpr int64_t np = Power == 4 ? N * N * N * N : N * N * N;
    return w * d * kp / np;
}

// The pull of a chroma value toward the coarse one; N is 127 on levels 0 and 1, else 255.
template <int64_t N>
int32_t PullChroma(int32_t value, int32_t coarse, int32_t e, int32_t e0, const CombineRow& r) {
    if (e <= r.chromaEdge) {
        return coarse;
    }
    const int64_t k = std::max<int64_t>(N - e, 0);
    // e0 x 128 <= 32640 and e > chromaEdge >= 3: the quotient of 32-bit values is the same.
    const int64_t wc = std::min<int64_t>({(e0 * 128) / e, 128, r.cap});
    const int64_t d = int64_t{coarse} - value;
    return static_cast<int32_t>(value + (Pull<3, N>(wc, d, k) + (128 - wc) * d * k / N) / 128);
}

int32_t Restore(int32_t value, int32_t source, int32_t coarseSource, int32_t coarseResult,
                int32_t strength) {
    const int64_t detail = (int64_t{source} - coarseSource) - (int64_t{value} - coarseResult);
    return static_cast<int32_t>(value - detail * (strength - 128) / 128);
}

// Steps up to the detail restore and the level-0 blend: {Y, Cr, Cb, A} before the store.
// Level is the row's level, or 2 for every level above 1 (they differ only by the
// coarser edge's divisor, read from the row).
template <int Level>
[[gnu::always_inline]] inline Int4 CombinePixel(const CombineRow& r, int32_t x, Int4 v) {
    const uint8_t* e = r.edge + 4 * x;
    const int32_t e0 = e[0], e1 = e[1], e2 = e[2];
    const Int4 h = UnpackPackedPixel(Words(r.coarseResult) + 4 * x);
    int32_t rY = 0, rCr = 0, rCb = 0;
    if (r.level <= 5) {
        const TableRecord& t = *r.table.At(r.tableLevel, h.y);
        rY = t[0];
        rCr = t[1];
        rCb = t[2];
    }
    const Int4 f = UnpackPackedPixel(Words(r.coarseSource) + 4 * x);
    const Int4 s = UnpackPackedPixel(Words(r.source) + 4 * x);
    if (r.sharpens) {
        v.y = SharpenValue(v.y, r.blurred[x], r.sharpenAmount);
    }
    const int32_t eY = (*r.lumaEdgeOf)[static_cast<size_t>(e0)];
    const int32_t eCr = (*r.chromaEdgeOf)[static_cast<size_t>(e1)];
    const int32_t eCb = (*r.chromaEdgeOf)[static_cast<size_t>(e2)];
    if (eY > r.lumaEdge) {
        const int64_t k = 255 - eY;
        int64_t w = r.cap;
        if (r.coarserEdge != nullptr) {
            // The edge (<= 255) times the cap (<= 128) and the divisor (> 0, at most 255 x
            // (level / 2 + 2)) fit 32 bits: the quotient is the same as in 64.
            w = std::min<int32_t>(
                r.cap, int32_t{r.coarserEdge[4 * (x / 2)]} * r.cap / (r.coarserEdgeDivisor * eY));
        }
        const int64_t d = int64_t{h.y} - v.y;
        const int64_t first = Pull < Level >= 1 ? 4 : 3, 255 > (w, d, k);
        const int64_t second = (128 - w) * d * k / 255;
        v.y = static_cast<int32_t>(v.y + (first + second) / 128);
    } else {
        v.y = h.y;
    }
    constexpr int64_t kChromaN = Level <= 1 ? 127 : 255;
    v.cr = PullChroma<kChromaN>(v.cr, h.cr, eCr, e0, r);
    v.cb = PullChroma<kChromaN>(v.cb, h.cb, eCb, e0, r);
    v.y = Restore(v.y, s.y, f.y, h.y, rY);
    v.cr = Restore(v.cr, s.cr, f.cr, h.cr, rCr);
    v.cb = Restore(v.cb, s.cb, f.cb, h.cb, rCb);
    v.alpha = h.alpha + (s.alpha - f.alpha);
    if constexpr (Level == 0) {
        const auto blend = [](int32_t value, int32_t source, int32_t a) {
            return static_cast<int32_t>((int64_t{value} * a - int64_t{source} * (a - 128)) / 128);
        };
        v.y = blend(v.y, s.y, r.lumaStrength);
        v.cr = blend(v.cr, s.cr, r.chromaStrength);
        v.cb = blend(v.cb, s.cb, r.chromaStrength);
        v.alpha = s.alpha;
    }
    return v;
}

// The tone curve's value of input i, i limited to the table's inputs.
int32_t Tone(const int32_t* tone, int64_t i) {
    const int64_t last =
        qv::filter::dm::kToneCurveFirstInput + qv::filter::dm::kToneCurveEntries - 1;
    return tone[std::clamp<int64_t>(i, qv::filter::dm::kToneCurveFirstInput, last) -
                qv::filter::dm::kToneCurveFirstInput];
}

// x22479 is x x 22479, made once for the row.
int32_t ToneChroma(const int32_t* tone, int32_t c, float x, float x22479) {
    const auto i = static_cast<int64_t>((static_cast<float>(c) * x * 43983.0f) / x22479);
    return std::clamp(Tone(tone, i) * 22479 / 43983, kChromaLow, kChromaHigh);
}

[[gnu::always_inline]] inline Rgb16 OutputRgb(const CombineRow& r, const Int4& v) {
    if (r.tonesOutput) {
        const int32_t yi = std::clamp(v.y, 0, kMaxLuma);
        const int32_t y = std::min(std::max(Tone(r.tone, yi), yi), kMaxLuma);
        return YccToRgb16(y, ToneChroma(r.tone, v.cr, r.exposureGain, r.exposureGain22479),
                          ToneChroma(r.tone, v.cb, r.exposureGain, r.exposureGain22479));
    }
    return YccToRgb16(v.y, v.cr, v.cb);
}

}  // namespace

int64_t SharpenMagnitude(int64_t magnitude) {
    const float ratio = static_cast<float>(magnitude) / 2000.0f;
    return static_cast<int64_t>(2000.0f * std::pow(ratio, 0.6666667f));
}

int32_t SharpenValue(int32_t v, int32_t b, int32_t t) {
    // Most magnitudes are small: theirs are computed once, by the same float steps.
    constexpr int64_t kKnown = 4096;
    static const std::vector<int32_t> known = [] {
        std::vector<int32_t> m(kKnown);
        for (int64_t i = 0; i < kKnown; ++i) {
            m[static_cast<size_t>(i)] = static_cast<int32_t>(SharpenMagnitude(i));
        }
        return m;
    }();
    const int64_t d = int64_t{v} - b;
    const int64_t u = (d * t * 2) >> 9;
    const int64_t magnitude = u < 0 ? -u : u;
    const int64_t m =
        magnitude < kKnown ? known[static_cast<size_t>(magnitude)] : SharpenMagnitude(magnitude);
    return static_cast<int32_t>(std::min<int64_t>(d >= 0 ? v + m : v - m, 65535));
}

namespace {

// One row of the combination, with the enlarged coarse source and result rows given: both
// kernels' slots share the names of the first 29.
template <typename Slot>
void CombineRowFrom(const KernelSlots<Slot>& a, int32_t y, const uint8_t* coarseSource,
                    const uint8_t* coarseResult) {
    const int32_t width = a.Int(Slot::kWidth);
    const int32_t height = a.Int(Slot::kHeight);
    if (y >= height || width < 1) {
        return;
    }
    CombineRow r{};
    r.source = a.Row(Slot::kSource, y);
    r.coarseSource = coarseSource;
    const uint8_t* smoothed = a.Row(Slot::kSmoothed, y);
    r.coarseResult = coarseResult;
    uint8_t* out = a.Row(Slot::kDest, y);
    r.edge = a.Row(Slot::kEdge, y);
    r.coarserEdge = a.Row(Slot::kCoarserEdge, y / 2);
    r.blurred = reinterpret_cast<const uint16_t*>(a.Row(Slot::kBlurredLuma, y));
    r.tone = a[Slot::kToneCurve].kind == qv::parallel::KernelArg::kBuffer
                 ? static_cast<const int32_t*>(a[Slot::kToneCurve].Data())
                 : nullptr;
    r.table = ViewTable(a[Slot::kCombineTable]);
    r.level = a.Int(Slot::kLevel);
    r.tableLevel = a.Int(Slot::kTableLevelOffset) + r.level;
    // The smoothed level is read from the destination itself (arguments 2 and 4 are one
    // image); any other pairing is refused.
    if (r.source == nullptr || r.coarseSource == nullptr || smoothed != out ||
        r.coarseResult == nullptr || out == nullptr || r.edge == nullptr || r.level < 0 ||
        (r.level <= 5 && !r.table.Covers(r.tableLevel))) {
        return;
    }
    r.lumaStrength = a.Int(Slot::kLumaStrength);
    r.chromaStrength = a.Int(Slot::kChromaStrength);
    r.sharpening = a.Int(Slot::kSharpening);
    r.contrast = a.Int(Slot::kContrast);
    const int32_t exposure = a.Int(Slot::kExposure);
    // The level-0 cap with sharpening is set once per row: every pixel of the row gets the
    // same weight, whatever its position.
    r.cap = r.level == 0 ? 64 : 128;
    if (r.level == 0 && r.sharpening > 0) {
        r.cap = (131 - r.sharpening) * r.cap / 512;
    }
    r.lumaEdge = r.level == 0 ? 5 : 3;
    r.chromaEdge = r.level == 0 ? 7 : 3;
    r.lumaEdgeOf = &EdgeScaleFor(a.Int(Slot::kLumaDetail));
    r.chromaEdgeOf = &EdgeScaleFor(a.Int(Slot::kChromaDetail));
    r.exposureGain = qv::filter::dm::ExposureGain(a.Float(Slot::kLevelsGain), exposure);
    r.exposureGain22479 = r.exposureGain * 22479.0f;
    r.tonesOutput = r.tone != nullptr && r.exposureGain > 1.0f;
    const float sharpenGain = std::sqrt(std::max(r.exposureGain, 1.0f));
    if (r.blurred != nullptr && r.level >= 1 && (r.sharpening > 0 || r.contrast > 0)) {
        const int32_t amount = r.level == 1 ? 2 * (3 * r.contrast + r.sharpening)
                                            : (2048 * r.contrast) / (256 * r.level - 255);
        r.sharpens = true;
        r.sharpenAmount = static_cast<int32_t>(static_cast<float>(amount) * sharpenGain);
    } else if (r.blurred != nullptr && r.level == 0 && r.sharpening > 0) {
        r.sharpens = true;
        r.sharpenAmount = static_cast<int32_t>(static_cast<float>(16 * r.sharpening) * sharpenGain);
    }
    r.coarserEdgeDivisor = r.level / 2 + 2;
    const qv::parallel::ChunkInfo info = a[Slot::kDest].GetChunkInfo(y);
    const auto planeBytes = static_cast<int64_t>(info.rows * info.rowBytes);
    // Each pixel is read before it is overwritten, through the destination's layout.
    const auto combine = [&]<int Level>(std::integral_constant<int, Level>) {
        VisitDestinationLayout(info.format, out, planeBytes, [&](const auto& dst) {
            for (int32_t x = 0; x < width; ++x) {
                if constexpr (std::decay_t<decltype(dst)>::kYcc) {
                    Int4 v = CombinePixel<Level>(r, x, UnpackPackedPixel(dst.p + 4 * x));
                    PackPixel(dst.p + 4 * x, std::max(v.y, 0), v.cr, v.cb, v.alpha);
                } else {
                    const Rgb16 c = dst.Get(x);
                    const Int4 smoothedValue{generic::LumaOf(c.r, c.g, c.b),
                                             generic::CrOf(c.r, c.g, c.b),
                                             generic::CbOf(c.r, c.g, c.b), 0};
                    dst.Put(x, OutputRgb(r, CombinePixel<Level>(r, x, smoothedValue)));
                }
            }
        });
    };
    if (r.level == 0) {
        combine(std::integral_constant<int, 0>{});
    } else if (r.level == 1) {
        combine(std::integral_constant<int, 1>{});
    } else {
        combine(std::integral_constant<int, 2>{});
    }
}

}  // namespace

void CombineLevels(const Args& args, int32_t y) {
    const KernelSlots<CombineSlot> a(args);
    if (a) {
        CombineRowFrom(a, y, a.Row(CombineSlot::kCoarseSource, y),
                       a.Row(CombineSlot::kCoarseResult, y));
    }
}

void CombineLevelsEnlarged(const Args& args, int32_t y) {
    using enum CombineEnlargedSlot;
    const KernelSlots<CombineEnlargedSlot> a(args);
    if (!a) {
        return;
    }
    thread_local EnlargedRows coarseSource, coarseResult;
    const auto enlarged = [&](EnlargedRows& rows, CombineEnlargedSlot slot) {
        return reinterpret_cast<const uint8_t*>(rows.Row(a.Buffer(slot), a.Int(kCoarseWidth),
                                                         a.Int(kCoarseHeight), a.Int(kWidth),
                                                         a.Int(kHeight), y, a.Int(kLaunch)));
    };
    CombineRowFrom(a, y, enlarged(coarseSource, kCoarseSource),
                   enlarged(coarseResult, kCoarseResult));
}

}  // namespace qv::filter::processor::dm
