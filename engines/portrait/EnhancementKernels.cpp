/*
 * Changes one row of an RGB picture at a time, in one pass for the luma (sharpen, then soften) and
 * another for hue, saturation and lightness, and queues both passes on a kernel object. A launch
 * function checks the images, picks the kernel name by sample depth and passes the arguments in
 * the order of the slot enum that the row body reads them back with. The row body fetches its
 * rows, and a visitor turns the format code into a layout type, so that one templated loop serves
 * all eight formats. Arithmetic runs on the 16-bit scale, and the result is mixed with the source
 * pixel by the mask's upper 12 bits. Source and destination may be the same image, because a pixel
 * is loaded before it is stored and no neighbour in the picture is read.
 */
#include "engines/portrait/EnhancementKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/NoThrow.h"
#include "compute/PixelFormat.h"
#include "compute/YccPixel.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "engines/portrait/CColorToneFilter.h"
#include "engines/portrait/PortraitColour.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/VLKernelNames.h"

namespace vl {

namespace {

using qv::filter::KernelSlots;
using qv::parallel::KernelArg;
using qv::parallel::xBuffer;

// One pixel on its own scale (8-bit formats 0..255, 16-bit 0..65535).
struct Samples {
    int32_t r, g, b, a;
};

// Interleaved pixels of N samples with red, green, blue and alpha at R, G, B, A (A < 0: none).
template <typename T, int N, int R, int G, int B, int A>
struct Interleaved {
    using Sample = T;
    // Points at pixel 0 of the row, so x counts pixels and x * N samples.
    T* p;
    // The plane distance has no meaning for interleaved pixels; the parameter is there so that the
    // row loops can call At alike for both layout kinds.
    static Interleaved At(uint8_t* row, int64_t) { return {reinterpret_cast<T*>(row)}; }
    Samples Load(int64_t x) const {
        const T* q = p + x * N;
        if constexpr (A < 0) {
            // A format without alpha loads 0, and Store drops the value again, so the row loops
            // can pass alpha through without asking whether it exists.
            return {q[R], q[G], q[B], 0};
        } else {
            return {q[R], q[G], q[B], q[A]};
        }
    }
    // The casts keep just the low bits of a value, so callers must bring it into the sample's
    // range first, as ToDepth, Blend and ToneSample do.
    void Store(int64_t x, int32_t r, int32_t g, int32_t b, int32_t a) const {
        T* q = p + x * N;
        q[R] = static_cast<T>(r);
        q[G] = static_cast<T>(g);
        q[B] = static_cast<T>(b);
        if constexpr (A >= 0) {
            q[A] = static_cast<T>(a);
        }
    }
};

// Planes red, green, blue (and alpha) of one row, planeBytes apart.
template <typename T, bool HasAlpha>
struct Planar {
    using Sample = T;
    T* r;
    T* g;
    T* b;
    T* a;
    // The row pointer addresses plane 0; the same row of plane k lies k * planeBytes further on.
    static Planar At(uint8_t* row, int64_t planeBytes) {
        const auto plane = [&](int k) { return reinterpret_cast<T*>(row + k * planeBytes); };
        // Without alpha the fourth pointer stays null, and Load and Store test HasAlpha before
        // they would touch it.
        return {plane(0), plane(1), plane(2), HasAlpha ? plane(3) : nullptr};
    }
    Samples Load(int64_t x) const { return {r[x], g[x], b[x], HasAlpha ? a[x] : 0}; }
    void Store(int64_t x, int32_t rv, int32_t gv, int32_t bv, int32_t av) const {
        r[x] = static_cast<T>(rv);
        g[x] = static_cast<T>(gv);
        b[x] = static_cast<T>(bv);
        if constexpr (HasAlpha) {
            a[x] = static_cast<T>(av);
        }
    }
};

// Calls fn(layout) with a value of the layout type of one of the eight RGB formats; false
// for any other code.
template <class Fn>
bool VisitRgbLayout(int32_t code, Fn&& fn) {
    // The choice is made once a row. The layout goes to fn as an empty value whose type alone
    // matters, so the pixel loop is compiled per format and holds no format test. Note the sample
    // order: the 8-bit interleaved formats store blue first, the 16-bit ones red first.
    switch (code) {
        case format::kBgr8:
            fn(Interleaved<uint8_t, 3, 2, 1, 0, -1>{});
            return true;
        case format::kBgra8:
            fn(Interleaved<uint8_t, 4, 2, 1, 0, 3>{});
            return true;
        case format::kRgb8Planar:
            fn(Planar<uint8_t, false>{});
            return true;
        case format::kRgba8Planar:
            fn(Planar<uint8_t, true>{});
            return true;
        case format::kRgb16:
            fn(Interleaved<uint16_t, 3, 0, 1, 2, -1>{});
            return true;
        case format::kRgba16:
            fn(Interleaved<uint16_t, 4, 0, 1, 2, 3>{});
            return true;
        case format::kRgb16Planar:
            fn(Planar<uint16_t, false>{});
            return true;
        case format::kRgba16Planar:
            fn(Planar<uint16_t, true>{});
            return true;
        default:
            return false;
    }
}

bool IsRgbKernelFormat(int32_t code) {
    return format::IsRgbKernel8(code) || format::IsRgbKernel16(code);
}

// Bytes of one row (of one plane for planar formats) of width pixels.
int64_t RowBytesOf(int32_t code, int32_t width) {
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(code);
    // A planar row holds one channel, an interleaved row all of them: 100 pixels of 16-bit RGB
    // need 200 bytes in a planar row and 600 in an interleaved one.
    const uint64_t perPixel =
        info.planar ? info.bytesPerChannel : info.channels * info.bytesPerChannel;
    return static_cast<int64_t>(perPixel) * width;
}

// The source and destination rows y of an RGB kernel in one layout, or {} when the call has
// nothing to do there: missing rows, rows too short for the width, or formats that differ.
struct RgbRows {
    // A null source marks the whole record as empty; the row bodies test this one field, so both
    // pointers must be set together or not at all.
    uint8_t* source = nullptr;
    int64_t sourcePlane = 0;
    uint8_t* destination = nullptr;
    int64_t destinationPlane = 0;
    int32_t format = -1;
};

// Both rows must have the same format, since one layout type is used to read and to write. The
// width comes from the call's arguments, not from the buffer, so it is checked against the real
// row length before a pointer is handed out.
RgbRows RgbRowsOf(const KernelArg& source, const KernelArg& destination, int32_t y, int32_t width) {
    if (source.buffer == nullptr || destination.buffer == nullptr) {
        return {};
    }
    const qv::parallel::ChunkInfo in = source.buffer->GetChunkInfo(y);
    const qv::parallel::ChunkInfo out = destination.buffer->GetChunkInfo(y);
    const int64_t bytes = RowBytesOf(in.format, width);
    if (in.format != out.format || !IsRgbKernelFormat(in.format) || bytes <= 0 ||
        static_cast<uint64_t>(bytes) > in.rowBytes) {
        return {};
    }
    uint8_t* dst = qv::filter::generic::WritableRow<uint8_t>(destination.buffer, y, bytes);
    uint8_t* src = source.buffer->RowPointer(y);
    if (src == nullptr || dst == nullptr) {
        return {};
    }
    // Planes follow one another within a chunk, so their distance is the chunk's row count times
    // its row length: with 100 rows of 400 bytes, green lies 40000 bytes after red. It is taken
    // separately for each buffer, as the two may be divided or padded differently.
    return {src, static_cast<int64_t>(in.rows * in.rowBytes), dst,
            static_cast<int64_t>(out.rows * out.rowBytes), in.format};
}

// Row y of a 16-bit single-channel image holding at least width values, else null.
const uint16_t* Row16(const KernelArg& arg, int32_t y, int32_t width) {
    // Null is a valid answer that the row loops understand: without a sharp or soft row that step
    // is skipped, and without a mask row the effect applies at full strength.
    if (arg.buffer == nullptr) {
        return nullptr;
    }
    const uint8_t* row = arg.buffer->RowPointer(y);
    return row != nullptr && arg.buffer->GetChunkInfo(y).rowBytes >= uint64_t{2} * width
               ? reinterpret_cast<const uint16_t*>(row)
               : nullptr;
}

template <typename T>
constexpr bool kIs8 = sizeof(T) == 1;

// A sample on the 16-bit scale.
template <typename T>
constexpr int32_t Scale16(int32_t v) {
    // An 8-bit 255 becomes 65280, not 65535. The factor 256 is what lets ToDepth return the same
    // byte for an unchanged value: (v * 256 + 128) >> 8 is v.
    return kIs8<T> ? v * 256 : v;
}

// A 16-bit channel value at the sample depth: 8-bit rounds to the nearest byte.
template <typename T>
constexpr int32_t ToDepth(int32_t v16) {
    // The limit matters at the top end: 65535 + 128 shifted by 8 gives 256, which would wrap to 0
    // in a byte.
    return kIs8<T> ? std::min((v16 + 128) >> 8, 255) : v16;
}

// The weights m and 4095 - m sum to 4095, so the sum is divided by 4095 (rounded): a
// division by 4096 would darken every 16-bit pixel by up to 16, inside and outside the mask.
template <typename T>
constexpr int32_t Blend(int32_t fresh, int32_t old, int32_t m) {
    // Needs m in 0..4095, a 16-bit mask value shifted right by 4. The largest sum, 65535 * 4095 +
    // 2047, still fits 32 bits. With m = 0 the old sample returns exactly and with m = 4095 the
    // fresh one; fresh 200, old 100 and m = 2048 give 616347 / 4095 = 150.
    const int32_t v = (fresh * m + old * (4095 - m) + 2047) / 4095;
    return std::min(v, kIs8<T> ? 255 : 65535);
}

// x for |d| below the table's end comes from the table, built once.
constexpr int32_t kLiftEntries = 65536;

int32_t ComputeLift(int64_t magnitude) {
    // A two-thirds power curve that meets the identity at 2000: smaller magnitudes are raised (250
    // becomes about 500) and larger ones held back (16000 becomes about 8000), so faint detail
    // gains more than strong edges.
    const float v = 2000.0f * std::pow(static_cast<float>(magnitude) / 2000.0f, 0.6666667f);
    return static_cast<int32_t>(std::min(std::trunc(v), 2147483647.0f));
}

const std::array<int32_t, kLiftEntries>& LiftTable() {
    // The language guarantees that a function-local static is initialised once even when several
    // threads arrive together, so rows running in parallel can share the table. It is not freed,
    // so references to it stay valid until the program ends.
    static const auto* table = [] {
        auto* t = new std::array<int32_t, kLiftEntries>();
        for (int32_t i = 0; i < kLiftEntries; ++i) {
            (*t)[i] = ComputeLift(i);
        }
        return t;
    }();
    return *table;
}

// The inputs of one row. A null sharp or soft pointer switches that step off, and a null mask
// means no blending; amount scales the difference from the blurred luma.
struct SharpSoft {
    const uint16_t* sharp;
    const uint16_t* soft;
    const uint16_t* mask;
    int32_t amount;
};

// Sharpens the luma by its distance from one blurred copy, then mixes the result with the other.
// Chroma is taken from the source pixel before the luma changes and put back unaltered, so these
// steps act on brightness alone.
template <class Layout>
void SharpSoftRow(const RgbRows& rows, const SharpSoft& s, int32_t width) {
    using T = typename Layout::Sample;
    const Layout src = Layout::At(rows.source, rows.sourcePlane);
    const Layout dst = Layout::At(rows.destination, rows.destinationPlane);
    const std::array<int32_t, kLiftEntries>& lift = LiftTable();
    for (int32_t x = 0; x < width; ++x) {
        const Samples p = src.Load(x);
        // The test uses the same shift as the blend, so mask values 1 to 15 also count as outside.
        // Skipping here also avoids the colour round trip, which can shift 16-bit samples
        // slightly.
        if (s.mask != nullptr && (s.mask[x] >> 4) == 0) {
            // Outside the mask the blend gives the source sample back exactly.
            dst.Store(x, p.r, p.g, p.b, p.a);
            continue;
        }
        const int32_t r = Scale16<T>(p.r), g = Scale16<T>(p.g), b = Scale16<T>(p.b);
        int64_t luma = qv::filter::generic::LumaOf(r, g, b);
        const int32_t cr = qv::filter::generic::CrOf(r, g, b);
        const int32_t cb = qv::filter::generic::CbOf(r, g, b);
        if (s.sharp != nullptr) {
            const int64_t diff = luma - s.sharp[x];
            // Multiplying by amount * 2 and shifting by 9 scales the difference by amount / 256.
            // For amount 75, a luma of 30000 over a blur of 28976 differs by 1024, which becomes
            // 300; the lift turns that into 564 and the luma ends at 30564.
            const int64_t d = (diff * s.amount * 2) >> 9;
            const int64_t magnitude = d < 0 ? -d : d;
            // The inline lookup saves a call per pixel. Magnitudes past the table need an amount
            // above 256 for 16-bit luma values, and those are computed directly.
            const int64_t lifted =
                magnitude < kLiftEntries ? lift[magnitude] : SharpenLift(magnitude);
            // The lift is a magnitude, so the direction comes from diff: pixels brighter than
            // their surroundings get brighter, darker ones darker. The clamp keeps the result on
            // the 16-bit scale for the steps below.
            luma = std::clamp<int64_t>(diff >= 0 ? luma + lifted : luma - lifted, 0, 65535);
        }
        if (s.soft != nullptr) {
            // Works on the luma as sharpening left it, so the order of the two steps matters. A
            // luma of 30000 and a soft value of 20000 give 6380000 >> 8 = 24921.
            luma = (128 * luma + 127 * int64_t{s.soft[x]}) >> 8;
        }
        const Rgb16 out = YccToRgb16(static_cast<int32_t>(luma), cr, cb);
        int32_t nr = ToDepth<T>(out.r);
        int32_t ng = ToDepth<T>(out.g);
        int32_t nb = ToDepth<T>(out.b);
        if (s.mask != nullptr) {
            // The blend runs at the sample's own depth against the untouched source values, after
            // the new ones were brought to that depth, so both sides share one scale.
            const int32_t m = s.mask[x] >> 4;
            nr = Blend<T>(nr, p.r, m);
            ng = Blend<T>(ng, p.g, m);
            nb = Blend<T>(nb, p.b, m);
        }
        // Alpha comes from the source pixel and takes no part in the blend.
        dst.Store(x, nr, ng, nb, p.a);
    }
}

// One channel of the HSL to RGB step. Both slopes are computed and the piece is chosen by
// selects rather than branches: hues vary from pixel to pixel, and the branches would be
// mispredicted; the values are the same.
inline double HueChannel(double p, double q, double t) {
    // Expects t in 0..1, which ToneOf ensures by wrapping. The channel climbs from p to q over the
    // first sixth, stays at q up to one half, falls back to p by two thirds and remains there.
    // With p = 0.2, q = 0.8 and t = 1/12 it is halfway up, at 0.5.
    const double rising = p + (q - p) * 6.0 * t;
    const double falling = p + (q - p) * 6.0 * (2.0 / 3.0 - t);
    // The selects are nested from the highest bound down, so the last one, for t below 1/6,
    // overrides the others.
    const double upper = t < 2.0 / 3.0 ? falling : p;
    const double middle = t < 0.5 ? q : upper;
    return t < 1.0 / 6.0 ? rising : middle;
}

// Takes a channel in 0..1 to the 16-bit scale and from there to the sample depth. The limit is
// needed for 8 bits, where 1.0 gives 65535 and rounds to 256.
template <typename T>
constexpr int32_t ToneSample(double c) {
    const auto v = static_cast<int32_t>(std::trunc(c * 65535.0));
    return kIs8<T> ? std::min((v + 128) >> 8, 255) : std::min(v, 65535);
}

// The pixel moved through the tone tables, at the sample depth, before the blend.
template <typename T>
Samples ToneOf(const Samples& p, const ToneTables& t) {
    // Hue, saturation and lightness are on the 16-bit scale, so hue and lightness index the tables
    // directly. The saturation factor and the hue shift are both looked up by the original hue,
    // before it is moved.
    const Hsl16 in = RgbToHsl16(Scale16<T>(p.r), Scale16<T>(p.g), Scale16<T>(p.b));
    const int32_t l = std::clamp(in.l + t.lightnessOffset[in.l], 0, 65535);
    // A table entry of 0 gives the factor 1024, which the shift by 10 below turns into exactly 1;
    // an entry of 8192 gives 2048 and doubles the saturation.
    const int64_t factor = (int64_t{t.saturationFactor[in.h]} >> 3) + 1024;
    const auto s =
        static_cast<int32_t>(std::clamp<int64_t>((std::min(in.s, 65535) * factor) >> 10, 0, 65535));
    int32_t h = in.h + t.hueShift[in.h];
    // Hue is a circle on which 65535 is a full turn, so 65000 shifted by 1000 becomes 465. A
    // single correction is enough for shifts of up to one turn in either direction.
    if (h > 65535) {
        h -= 65535;
    } else if (h < 0) {
        h += 65535;
    }
    const double ld = l / 65535.0;
    double rd = ld, gd = ld, bd = ld;
    // At zero saturation the pixel is grey: the three channels keep the lightness set above and
    // hue is irrelevant.
    if (s != 0) {
        const double sd = s / 65535.0;
        const double hd = h / 65535.0;
        // q is the highest and pp the lowest channel value for this lightness and saturation,
        // placed evenly about the lightness: 0.5 and 0.5 give q = 0.75 and pp = 0.25.
        const double q = ld < 0.5 ? ld * (1.0 + sd) : ld + sd - ld * sd;
        const double pp = 2.0 * ld - q;
        // Red and blue read the same curve a third of a turn ahead of and behind green; the wraps
        // keep t inside 0..1 as HueChannel requires.
        double tr = hd + 1.0 / 3.0;
        if (tr > 1.0) {
            tr -= 1.0;
        }
        double tb = hd - 1.0 / 3.0;
        if (tb < 0.0) {
            tb += 1.0;
        }
        rd = HueChannel(pp, q, tr);
        gd = HueChannel(pp, q, hd);
        bd = HueChannel(pp, q, tb);
    }
    return {ToneSample<T>(rd), ToneSample<T>(gd), ToneSample<T>(bd), p.a};
}

// Runs the tone tables over a row and blends by the mask. The remembered pixel lives within one
// call, so rows share no state and can run in any order.
template <class Layout>
void ToneRow(const RgbRows& rows, const ToneTables& t, const uint16_t* mask, int32_t width) {
    using T = typename Layout::Sample;
    const Layout src = Layout::At(rows.source, rows.sourcePlane);
    const Layout dst = Layout::At(rows.destination, rows.destinationPlane);
    // Neighbouring pixels are often equal (smoothed skin, enlarged pictures): the last
    // pixel's tones serve again.
    Samples last{-1, -1, -1, 0};
    // These zeros are not used as a result: samples are unsigned, so the -1 values in last cannot
    // match and the first pixel that needs a tone computes it.
    Samples tone{};
    for (int32_t x = 0; x < width; ++x) {
        const Samples p = src.Load(x);
        // Without a mask the weight is the full 4095, which also keeps the skip below from firing.
        const int32_t m = mask != nullptr ? mask[x] >> 4 : 4095;
        if (m == 0) {
            // Outside the mask the blend gives the source sample back exactly.
            dst.Store(x, p.r, p.g, p.b, p.a);
            continue;
        }
        // Alpha is left out of the comparison because the tones do not depend on it. For the same
        // reason the stores below take p.a: tone.a may belong to an earlier pixel.
        if (p.r != last.r || p.g != last.g || p.b != last.b) {
            tone = ToneOf<T>(p, t);
            last = p;
        }
        if (mask == nullptr) {
            dst.Store(x, tone.r, tone.g, tone.b, p.a);
        } else {
            dst.Store(x, Blend<T>(tone.r, p.r, m), Blend<T>(tone.g, p.g, m),
                      Blend<T>(tone.b, p.b, m), p.a);
        }
    }
}

// Height and width of an RGB kernel call, or {0, 0} for another argument count.
struct Extent {
    int32_t width = 0;
    int32_t height = 0;
};

// The default extent of 0 by 0 contains no row, and a width of zero or less is turned away before
// row lengths are computed from it.
bool InRows(const Extent& e, int32_t y) {
    return e.width > 0 && y >= 0 && y < e.height;
}

bool SameSize(const qv::filter::xImage* a, const qv::filter::xImage* b) {
    return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

// The common checks of both launches; the kernel name of the source's depth, else null.
const char* RgbKernelFor(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                         const qv::filter::xImage* destination, const qv::filter::xImage* mask,
                         const char* name8, const char* name16) {
    // The limit on width and height protects the callers, which narrow both to 32 bits for the
    // kernel arguments.
    if (kernel == nullptr || source == nullptr || destination == nullptr || mask == nullptr ||
        source->GetFormat() != destination->GetFormat() || !SameSize(source, destination) ||
        source->GetWidth() > INT32_MAX || source->GetHeight() > INT32_MAX) {
        return nullptr;
    }
    return format::IsRgbKernel8(source->GetFormat())    ? name8
           : format::IsRgbKernel16(source->GetFormat()) ? name16
                                                        : nullptr;
}

// Keeps the filter's tables alive for as long as the launch's copy of the pointers exists.
struct SharedToneTables {
    // The record holds bare pointers into the tables; the second member shares ownership of the
    // memory behind them, so the two must travel together.
    ToneTables record;
    std::shared_ptr<const void> tables;
};

}  // namespace

// The magnitude must not be negative, as it is used as an index without a lower check. Both
// branches rest on ComputeLift, so the curve has no step where the table ends.
int32_t SharpenLift(int64_t magnitude) {
    return magnitude < kLiftEntries ? LiftTable()[magnitude] : ComputeLift(magnitude);
}

// The enumerators are positions in the argument list, so their order must match the list that
// LaunchApplySharpAndSoft builds; a new argument has to be added in both places, before kCount.
enum class SharpSoftSlot : size_t {
    kSource,
    kDestination,
    kSharp,
    kSoft,
    kMask,
    kAmount,
    kWidth,
    kHeight,
    kSharpOn,
    kSoftOn,
    kCount
};

// Reads the arguments back, fetches the rows and hands them to the loop for their format. A call
// that fails a check leaves the row as it is, with no error reported, so the launch function has
// to refuse bad images beforehand.
void ApplySharpAndSoftImagesY(const std::vector<KernelArg>& args, int32_t y) {
    using enum SharpSoftSlot;
    const KernelSlots<SharpSoftSlot> arg(args);
    if (!arg) {
        return;
    }
    const Extent e{arg.Int(kWidth), arg.Int(kHeight)};
    if (!InRows(e, y)) {
        return;
    }
    const RgbRows rows = RgbRowsOf(arg[kSource], arg[kDestination], y, e.width);
    if (rows.source == nullptr) {
        return;
    }
    // A step that is switched off gets a null row without its buffer being looked at, so the
    // launch may pass no image for it.
    const SharpSoft s{arg.Int(kSharpOn) != 0 ? Row16(arg[kSharp], y, e.width) : nullptr,
                      arg.Int(kSoftOn) != 0 ? Row16(arg[kSoft], y, e.width) : nullptr,
                      Row16(arg[kMask], y, e.width), arg.Int(kAmount)};
    VisitRgbLayout(rows.format,
                   [&](auto layout) { SharpSoftRow<decltype(layout)>(rows, s, e.width); });
}

// Same rule as for the other slot enum: the order is that of the list in
// LaunchEnhancementProcessing.
enum class ToneSlot : size_t { kSource, kDestination, kMask, kToneTables, kWidth, kHeight, kCount };

void EnhancementProcessingMultiFace(const std::vector<KernelArg>& args, int32_t y) {
    using enum ToneSlot;
    const KernelSlots<ToneSlot> arg(args);
    if (!arg) {
        return;
    }
    const Extent e{arg.Int(kWidth), arg.Int(kHeight)};
    // The tables arrive as a block of bytes holding a ToneTables record, so its size is given for
    // the lookup, and the pointers inside are tested before the pixel loop relies on them.
    const auto* tables = static_cast<const ToneTables*>(
        qv::filter::generic::RecordOf(arg[kToneTables], sizeof(ToneTables)));
    if (!InRows(e, y) || tables == nullptr || tables->hueShift == nullptr ||
        tables->saturationFactor == nullptr || tables->lightnessOffset == nullptr) {
        return;
    }
    const RgbRows rows = RgbRowsOf(arg[kSource], arg[kDestination], y, e.width);
    if (rows.source == nullptr) {
        return;
    }
    const uint16_t* mask = Row16(arg[kMask], y, e.width);
    VisitRgbLayout(rows.format,
                   [&](auto layout) { ToneRow<decltype(layout)>(rows, *tables, mask, e.width); });
}

bool LaunchApplySharpAndSoft(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                             const qv::filter::xImage* destination, const qv::filter::xImage* sharp,
                             const qv::filter::xImage* soft, const qv::filter::xImage* mask,
                             int32_t amount, bool sharpOn, bool softOn) {
    const char* name =
        RgbKernelFor(kernel, source, destination, mask, kernel::kApplySharpAndSoftImagesY24,
                     kernel::kApplySharpAndSoftImagesY48);
    if (name == nullptr) {
        return false;
    }
    // An absent blurred image is passed on as a null buffer, which Row16 answers with a null row,
    // so that step is skipped.
    const auto bufferOf = [](const qv::filter::xImage* image) {
        return KernelArg(image != nullptr ? image->GetBuffer() : nullptr);
    };
    const auto width = static_cast<int32_t>(source->GetWidth());
    const auto height = static_cast<int32_t>(source->GetHeight());
    kernel->SetKernelName(name);
    kernel->Launch({bufferOf(source), bufferOf(destination), bufferOf(sharp), bufferOf(soft),
                    bufferOf(mask), KernelArg(amount), KernelArg(width), KernelArg(height),
                    KernelArg(int32_t{sharpOn}), KernelArg(int32_t{softOn})},
                   height);
    // True means that the launch was handed to the kernel object, not that the rows have been
    // processed.
    return true;
}

bool LaunchEnhancementProcessing(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                                 const qv::filter::xImage* destination,
                                 const qv::filter::xImage* mask, const CColorToneFilter* filter) {
    const char* name =
        RgbKernelFor(kernel, source, destination, mask, kernel::kEnhancementMultiFace24,
                     kernel::kEnhancementMultiFace48);
    // The mask may be larger than the picture, as pixels are matched from the top left corner, but
    // a smaller one would leave rows or columns without a weight.
    if (name == nullptr || filter == nullptr || mask->GetWidth() < source->GetWidth() ||
        mask->GetHeight() < source->GetHeight()) {
        return false;
    }
    const ToneTables record = filter->Record();
    if (record.hueShift == nullptr || record.saturationFactor == nullptr ||
        record.lightnessOffset == nullptr) {
        return false;
    }
    // Built from the record first to obtain an argument of the bytes kind and the right size; its
    // storage is exchanged further down.
    KernelArg tables(&record, sizeof(record));
    std::shared_ptr<SharedToneTables> held;
    // Making the shared holder can run out of memory; TryAllocate reports that as false, so the
    // function fails before anything is queued.
    if (!qv::parallel::TryAllocate([&] {
            held = std::make_shared<SharedToneTables>(
                SharedToneTables{record, filter->SharedTables()});
        })) {
        return false;
    }
    if (tables.kind != KernelArg::kBytes) {
        return false;
    }
    // This shared pointer points at the record but counts as an owner of held, and through it of
    // the tables. As long as a copy of the argument exists the tables do too, even if the filter
    // is destroyed before the launch runs.
    tables.bytes = std::shared_ptr<uint8_t[]>(held, reinterpret_cast<uint8_t*>(&held->record));
    const auto width = static_cast<int32_t>(source->GetWidth());
    const auto height = static_cast<int32_t>(source->GetHeight());
    kernel->SetKernelName(name);
    kernel->Launch({KernelArg(source->GetBuffer()), KernelArg(destination->GetBuffer()),
                    KernelArg(mask->GetBuffer()), tables, KernelArg(width), KernelArg(height)},
                   height);
    return true;
}

}  // namespace vl
