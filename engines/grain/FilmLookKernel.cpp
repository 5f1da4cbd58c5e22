#include "engines/grain/FilmLookKernel.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/RowKernel.h"
#include "compute/RowPath.h"
#include "compute/SourceLayout.h"
#include "compute/YccPixel.h"
#include "engines/grain/KDLUT.h"

namespace qv::filter::processor::kd {

namespace {

using generic::InterleavedLayout;
using generic::PlanarLayout;
using generic::SampleDepth;

constexpr int32_t kLightnessMax = KDLUT::kLightnessMax;  // 43983
constexpr int32_t kChromaMin = -22472;
constexpr int32_t kChromaMax = 22479;
constexpr int32_t kWordMax = 65535;
constexpr int32_t kCentre = 32767;
// Tables 7 and 8 take a chroma coordinate around 32767, tables 10 and 11 a working chroma
// value around 22472.
constexpr int32_t kCoordinateOffset = 32767;
constexpr int32_t kChromaOffset = 22472;
constexpr int32_t kTrigScale = 16777215;
// The largest sum of two squared chroma coordinates: 2 x 32768^2.
constexpr uint32_t kLargestRootInput = 2147483648u;

// The fourteen tables of the block. Every index below is clamped to its table's range, so a
// value outside the domains the tables were made for reads an end entry instead of memory
// past the block: by the reader, or (At) by the step that made the index, which spares the
// second clamp.
// The launch's tables (BuildFilmLookLaunchTables): the tone curve of a channel by sample;
// then by lightness l2 of step 6 a line of kLightnessFields entries (step 9's final
// lightness, then step 8's two toner values as the low and high halves of one entry); then by
// toned hue h1 a line of kHueFields entries (step 6's lightness change and step 7's saturation
// factor as the halves of one entry, the shifted hue, and step 8's cosine and sine at that
// hue); then one entry that is 1 when every value the halves hold fits in 16 signed bits and
// every tone value lies within 0 .. 65535 (as the rows' 32-bit steps need), and 0 when the
// lines are not to be read. Each line holds the results of several tables of the
// block at one index, so a pixel reads one line where it read up to five tables, and the
// halves keep the lines within 3 MiB, more of which stays in the processor's cache.
constexpr int64_t kLightnessFields = 2;
constexpr int64_t kHueFields = 4;
constexpr int64_t kLightnessLinesAt = kFilmLookToneEntries;
constexpr int64_t kHueLinesAt = kLightnessLinesAt + kLightnessFields * KDLUT::kTableEntries;
constexpr int64_t kLinesUsableAt = kHueLinesAt + kHueFields * KDLUT::kTableEntries;
static_assert(kLinesUsableAt + 1 == kFilmLookLaunchEntries);

// Two values of 16 signed bits in one entry, and back.
constexpr bool FitsHalf(int32_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}
constexpr int32_t Halves(int32_t low, int32_t high) {
    return static_cast<int32_t>(static_cast<uint32_t>(low & 0xFFFF) | static_cast<uint32_t>(high)
                                                                          << 16);
}
constexpr int32_t LowHalf(int32_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
constexpr int32_t HighHalf(int32_t v) {
    return v >> 16;
}

class Tables {
public:
    // launch, when given, holds the launch's tables (above).
    explicit Tables(const int32_t* block, const int32_t* launch = nullptr)
        : block_(block), tone_(launch) {}

    bool HasTone() const { return tone_ != nullptr; }
    // The tone curve of a channel through the tone table; only with one.
    int32_t Tone(int32_t c) const { return tone_[std::clamp(c, 0, kWordMax)]; }
    // The launch's lines by lightness and by hue, or null without them or when they are not
    // to be read.
    const int32_t* LightnessLines() const {
        return LinesUsable() ? tone_ + kLightnessLinesAt : nullptr;
    }
    const int32_t* HueLines() const { return LinesUsable() ? tone_ + kHueLinesAt : nullptr; }

    int32_t operator()(KDTable k, int32_t i) const { return At(k, std::clamp(i, 0, kWordMax)); }
    // Table k itself, for loops that read one table at many indices.
    const int32_t* Of(KDTable k) const { return block_ + int64_t{k} * KDLUT::kTableEntries; }
    const int32_t* ToneTable() const { return tone_; }
    // For an index the step has just clamped into the table itself.
    int32_t At(KDTable k, int32_t i) const {
        assert(i >= 0 && i <= kWordMax);
        return block_[int64_t{k} * KDLUT::kTableEntries + i];
    }

private:
    bool LinesUsable() const { return tone_ != nullptr && tone_[kLinesUsableAt] == 1; }

    const int32_t* block_;
    const int32_t* tone_;
};

constexpr int32_t Tent(int32_t v) {
    return kCentre - std::abs(kCentre - v);
}

int32_t ToneChannel(const FilmLookSettings& s, const Tables& t, int32_t c) {
    int32_t v = t(kWordToLumaTable, c);
    v += (s.curveChannelShare * t(kToneOffsetTable, v)) >> 9;
    return t.At(kLumaToWordTable, std::clamp(v, 0, kLightnessMax));
}

// The black-and-white colour filter: mixes the filter colour in and keeps the brightness of
// the unfiltered colour.
void MixFilterColour(const FilmLookSettings& s, int32_t& r, int32_t& g, int32_t& b) {
    const auto luma = [](int64_t r, int64_t g, int64_t b) {
        return (1645 * r + 3226 * g + 627 * b) >> 13;
    };
    const int64_t lum0 = luma(r, g, b);
    int64_t rr = r + (((s.filterColor[0] - int64_t{r}) * s.filterDensity) >> 8);
    int64_t gg = g + (((s.filterColor[1] - int64_t{g}) * s.filterDensity) >> 8);
    int64_t bb = b + (((s.filterColor[2] - int64_t{b}) * s.filterDensity) >> 8);
    const auto lum1 = static_cast<int32_t>(luma(rr, gg, bb));
    if (lum1 > 0) {
        rr = lum0 * rr / lum1;
        gg = lum0 * gg / lum1;
        bb = lum0 * bb / lum1;
    } else {
        rr = gg = bb = 0;
    }
    r = static_cast<int32_t>(std::clamp<int64_t>(rr, 0, kWordMax));
    g = static_cast<int32_t>(std::clamp<int64_t>(gg, 0, kWordMax));
    b = static_cast<int32_t>(std::clamp<int64_t>(bb, 0, kWordMax));
}

// Hues far from the filter's hue get darker, the more so the more saturated the source
// colour and the nearer the lightness is to mid-grey.
int32_t FilterDarkening(const FilmLookSettings& s, int32_t h0, int32_t s0, int32_t l1) {
    const int32_t d = std::abs(h0 - s.filterHue);
    const int32_t dist = std::min(d, kWordMax - d);
    const int64_t k = (((int64_t{Tent(l1)} * (dist * 1024 / kWordMax)) / kCentre) * s0) / kWordMax *
                      s.filterDensity;
    return static_cast<int32_t>((int64_t{l1} * std::max<int64_t>(0, 1024 - (k >> 6))) >> 10);
}

int32_t LightnessByHue(const Tables& t, const FilmLookHsl& toned) {
    const int64_t change =
        (int64_t{Tent(toned.l)} * t(kBrightnessTable, toned.h) / kCentre) * toned.s / 524280;
    return static_cast<int32_t>(
        std::clamp<int64_t>((toned.l * (1024 + change)) >> 10, 0, kWordMax));
}

// The hue circle wraps at 65535, not 65536, once in each direction.
int32_t ShiftedHue(const FilmLookSettings& s, const Tables& t, int32_t h) {
    int32_t h2 =
        h + ((t(kHueShiftTable, h) * kWordMax / 360) >> 7) + ((s.hueShift * kWordMax) >> 11);
    if (h2 > kWordMax) {
        h2 -= kWordMax;
    }
    if (h2 < 0) {
        h2 += kWordMax;
    }
    return std::clamp(h2, 0, kWordMax);
}

int32_t ShiftedSaturation(const FilmLookSettings& s, const Tables& t, const FilmLookHsl& toned) {
    const int64_t factor = ((s.saturation + t(kSaturationTable, toned.h)) >> 3) + 1024;
    return static_cast<int32_t>(std::clamp<int64_t>((toned.s * factor) >> 10, 0, kWordMax));
}

// The colour part of the toning: the chroma coordinate of the hue and saturation on one
// axis, faded by the toning mix. h2 is the shifted hue, already within 0 .. 65535.
int32_t ToningAxis(const FilmLookSettings& s, const Tables& t, KDTable axis, KDTable trig,
                   int32_t s2, int32_t h2) {
    const auto v = static_cast<int32_t>(int64_t{s2} * t.At(trig, h2) / kTrigScale);
    const auto f = static_cast<float>(t(axis, v + kCoordinateOffset));
    const float faded = f - f * s.toningMix;
    return static_cast<int32_t>(faded);
}

// The hue of the chroma coordinates (u, v) around their centre.
int32_t HueOfCoordinates(int32_t u, int32_t v) {
    if (u == kCentre) {
        return v > kCentre ? 16383 : 49150;
    }
    const double ratio = static_cast<double>(v - kCentre) / static_cast<double>(u - kCentre);
    const auto h = static_cast<int32_t>(std::atan(std::fabs(ratio)) * 32767.0 / 3.1415926535);
    if (u > kCentre) {
        return v >= kCentre ? h : kWordMax - h;
    }
    return v > kCentre ? kCentre - h : kCentre + h;
}

double HueToChannel(double p, double q, double t) {
    if (t < 1.0 / 6.0) {
        return p + (q - p) * 6.0 * t;
    }
    if (t < 0.5) {
        return q;
    }
    if (t < 2.0 / 3.0) {
        return p + (q - p) * 6.0 * (2.0 / 3.0 - t);
    }
    return p;
}

struct Rgb16 {
    int32_t r, g, b;
};

Rgb16 HslToRgb(int32_t h3, int32_t s3, int32_t lf) {
    const double h = h3 / 65535.0;
    const double s = s3 / 65535.0;
    const double l = lf / 65535.0;
    double red = l;
    double green = l;
    double blue = l;
    if (s3 != 0) {
        const double lower = (s + 1.0) * l;
        const double upper = (s + l) - s * l;
        const double q = l < 0.5 ? lower : upper;
        const double p = 2.0 * l - q;
        double tr = h + 1.0 / 3.0;
        if (tr > 1.0) {
            tr -= 1.0;
        }
        double tb = h - 1.0 / 3.0;
        if (tb < 0.0) {
            tb += 1.0;
        }
        red = HueToChannel(p, q, tr);
        green = HueToChannel(p, q, h);
        blue = HueToChannel(p, q, tb);
    }
    return {static_cast<int32_t>(red * 65535.0), static_cast<int32_t>(green * 65535.0),
            static_cast<int32_t>(blue * 65535.0)};
}

template <class Layout>
inline constexpr bool kLayoutHasAlpha = false;
template <class T, int N, int R, int G, int B, int A>
inline constexpr bool kLayoutHasAlpha<InterleavedLayout<T, N, R, G, B, A>> = A >= 0;
template <class T>
inline constexpr bool kLayoutHasAlpha<PlanarLayout<T, true>> = true;

// The alpha word this kernel gives a reader's raw alpha: none for layouts without alpha
// (grey included), unlike the generic conversion.
template <class Layout>
constexpr int32_t FilmLookAlpha(int32_t a) {
    if constexpr (Layout::kDepth == SampleDepth::kYcc) {
        return a >> 1;  // the reader gives twice the 15-bit alpha
    } else if constexpr (!kLayoutHasAlpha<Layout>) {
        return 0;
    } else if constexpr (Layout::kDepth == SampleDepth::k8) {
        return a * 128;
    } else {
        return a >> 1;
    }
}

// Working pixels as a source hold signed words; components outside 0 .. 65535 are clamped
// to it before the tables see them.
template <SampleDepth D>
constexpr int32_t SampleOf(int32_t v) {
    if constexpr (D == SampleDepth::k8) {
        return v * 256;
    } else if constexpr (D == SampleDepth::kYcc) {
        return std::clamp(v, 0, kWordMax);
    } else {
        return v;
    }
}

}  // namespace

FilmLookHsl FilmLookHueSaturation(int32_t r, int32_t g, int32_t b) {
    const int32_t mx = std::max({r, g, b});
    const int32_t mn = std::min({r, g, b});
    const int32_t l = (mx + mn) >> 1;
    const int32_t diff = mx - mn;
    if (diff == 0) {
        return {0, 0, l};
    }
    int32_t s = 0;
    if (l >= 1 && l <= 32767) {
        s = diff * 32768 / l;
    } else if (l >= 32768) {
        s = diff * 32768 / (kWordMax - l);
    }
    int32_t h;
    if (r == mx) {
        h = (g - b) * 10922 / diff + (g < b ? kWordMax : 0);
    } else if (g == mx) {
        h = (b - r) * 10922 / diff + 21845;
    } else {
        h = (r - g) * 10922 / diff + 43690;
    }
    return {std::min(h, kWordMax), std::min(s, kWordMax), l};
}

uint32_t FilmLookRoot(uint32_t n) {
    // Every n the look makes (at most 2^31) was run through the iteration below: it ends at
    // floor(sqrt(n)) except for some n = s^2 + 2s, where it may stop one above. So only those
    // n take the iteration, the rest the correctly rounded square root.
    if (n <= kLargestRootInput) {
        const auto s = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
        if (uint64_t{s} * s + 2 * uint64_t{s} != n) {
            return s;
        }
    }
    if ((n >> 1) == 0) {
        return n;
    }
    uint32_t x = n >> 1;
    uint32_t next = x;
    for (int step = 0; step < 26; ++step) {
        next = (x + n / x) >> 1;
        if ((x > next ? x - next : next - x) <= 1) {
            break;
        }
        x = next;
    }
    return next;
}

namespace {

// One pixel on its way through the look. The single pixel takes it through the steps below
// one after the other; the row takes a block of pixels through each step before the next,
// so that the table reads of many pixels are under way at once instead of one pixel's chain
// of dependent reads at a time.
struct PixelWork {
    int32_t r, g, b;  // samples on the 16-bit scale, then the toned channels
    int32_t alphaWord;
    FilmLookHsl source;  // hue and saturation of the source (filter darkening only)
    int32_t l2, s2, h2;  // lightness by hue, shifted saturation and hue
    int32_t lc;          // l2 in the curve domain
    int32_t toneOffset;  // the tone curve's offset at lc
    int32_t ca, cb;      // the toner values, then the working chroma
    int32_t u, v;        // chroma coordinates around 32767
    int32_t lf;          // final lightness
};

// Steps 1 and 2.
void SourceStep(const FilmLookSettings& s, PixelWork& w) {
    if (s.filterHue >= 0) {
        w.source = FilmLookHueSaturation(w.r, w.g, w.b);
    }
    if (s.monochrome == 1 && s.filterOn == 1) {
        MixFilterColour(s, w.r, w.g, w.b);
    }
}

// Step 3.
void ToneStep(const FilmLookSettings& s, const Tables& t, PixelWork& w) {
    if (t.HasTone()) {
        w.r = t.Tone(w.r);
        w.g = t.Tone(w.g);
        w.b = t.Tone(w.b);
        return;
    }
    w.r = ToneChannel(s, t, w.r);
    w.g = ToneChannel(s, t, w.g);
    w.b = ToneChannel(s, t, w.b);
}

// Steps 4 to 7.
void HueStep(const FilmLookSettings& s, const Tables& t, PixelWork& w) {
    FilmLookHsl toned = FilmLookHueSaturation(w.r, w.g, w.b);
    if (s.filterHue >= 0) {
        toned.l = FilterDarkening(s, w.source.h, w.source.s, toned.l);
    }
    const bool blackAndWhite = s.monochrome == 1;
    w.l2 = LightnessByHue(t, toned);
    w.s2 = blackAndWhite ? toned.s : ShiftedSaturation(s, t, toned);
    w.h2 = blackAndWhite ? toned.h : ShiftedHue(s, t, toned.h);
}

// The tables step 8 reads at the lightness.
void LightnessStep(const Tables& t, PixelWork& w) {
    w.lc = t.At(kWordToLumaTable, w.l2);
    w.ca = t(kGreenRedToningTable, w.lc);
    w.cb = t(kBlueYellowToningTable, w.lc);
    w.toneOffset = t(kToneOffsetTable, w.lc);
}

// The rest of step 8, and step 9: the rest of the tone curve goes to the lightness.
void ToningStep(const FilmLookSettings& s, const Tables& t, PixelWork& w) {
    if (s.monochrome != 1) {
        const int32_t tnt = Tent(w.l2);
        w.ca =
            ToningAxis(s, t, kWordToChromaTable, kCosineTable, w.s2, w.h2) + ((w.ca * tnt) >> 15);
        w.cb =
            ToningAxis(s, t, kWordToNegChromaTable, kSineTable, w.s2, w.h2) + ((w.cb * tnt) >> 15);
    }
    w.ca = std::clamp(w.ca, kChromaMin, kChromaMax);
    w.cb = std::clamp(w.cb, kChromaMin, kChromaMax);
    const int32_t lt = w.lc + (((512 - s.curveChannelShare) * w.toneOffset) >> 9);
    w.lf = std::clamp(t.At(kLumaToWordTable, std::clamp(lt, 0, kLightnessMax)), 0, kWordMax);
}

// The chroma coordinates of step 10.
void CoordinateStep(const Tables& t, PixelWork& w) {
    w.u = t.At(kChromaToWordTable, w.ca + kChromaOffset);
    w.v = t.At(kNegChromaToWordTable, w.cb + kChromaOffset);
}

// Steps 10 to 12: hue and saturation of the chroma coordinates, back to RGB and into the
// working pixel.
void StoreStep(const PixelWork& w, uint16_t* out) {
    const int32_t h3 = std::clamp(HueOfCoordinates(w.u, w.v), 0, kWordMax);
    const int32_t du = w.u - kCentre;
    const int32_t dv = w.v - kCentre;
    const uint32_t n = static_cast<uint32_t>(dv * dv) + static_cast<uint32_t>(du * du);
    const auto s3 = static_cast<int32_t>(std::min<uint32_t>(2 * FilmLookRoot(n), kWordMax));

    const Rgb16 c = HslToRgb(h3, s3, w.lf);
    generic::StoreYcc(out, generic::LumaOf(c.r, c.g, c.b), generic::CrOf(c.r, c.g, c.b),
                      generic::CbOf(c.r, c.g, c.b), w.alphaWord);
}

// Pixels a row takes through each step before the next: enough for many table reads to be
// under way together and for the arithmetic to run several pixels to a vector register, few
// enough for the block's work to stay in the first-level cache.
constexpr int kBlockPixels = 64;

// The pixels of a block on their way through the look, one array per quantity, so that each
// step is a plain loop over the block that the wide build (RowPath.h) vectorises. The steps
// below give the single pixel's results (PixelWork above) on other routes: integer divisions
// as divisions of doubles (exact: both operands lie below 2^52, so the rounded quotient
// never reaches the next integer), conditions as selections, and the arc tangent and the
// square root from a quick form that hands the few pixels it cannot settle to the single
// pixel's own functions.
struct LookBlock {
    int32_t r[kBlockPixels], g[kBlockPixels], b[kBlockPixels];  // samples, then toned channels
    int32_t alphaWord[kBlockPixels];
    int32_t h0[kBlockPixels], s0[kBlockPixels];  // source hue, saturation (filter darkening)
    int32_t h1[kBlockPixels], s1[kBlockPixels], l1[kBlockPixels];  // toned hue, sat., lightness
    int32_t brightness[kBlockPixels], factor[kBlockPixels];        // the hue's lightness change and
    int32_t cosine[kBlockPixels], sine[kBlockPixels];              // saturation factor; trig at h2
    int32_t l2[kBlockPixels], s2[kBlockPixels], h2[kBlockPixels];
    int32_t ca[kBlockPixels], cb[kBlockPixels];
    int32_t u[kBlockPixels], v[kBlockPixels];
    int32_t lf[kBlockPixels];
    int32_t h3[kBlockPixels], s3[kBlockPixels];
    int32_t unsettled[kBlockPixels];  // bit 0: the hue is the single pixel's; bit 1: the root
};

// a / b truncated toward zero, for |a| < 2^52, b != 0 and a quotient within 32 bits.
inline int32_t Quotient(double a, double b) {
    return static_cast<int32_t>(a / b);
}

// a / b truncated, for 0 <= a < 2^31 and 0 < b < 2^24, in 32-bit lanes (8 to a vector
// register where doubles go 4): the float quotient lies within 2^-22 of a / b relatively, so
// below 2^22 its truncation is at most one off, and the remainder shows which way. A quotient
// above 65535 comes back as 65535 or more (callers clamp): the float quotient is capped at
// 65536 first, which keeps q * b within 32 bits for b below 32768.
inline int32_t NarrowQuotient(int32_t a, int32_t b) {
    const auto q =
        static_cast<int32_t>(std::min(static_cast<float>(a) / static_cast<float>(b), 65536.0f));
    const int32_t r = a - q * b;
    return q - static_cast<int32_t>(r < 0) + static_cast<int32_t>(r >= b);
}

// The same truncated toward zero for -2^31 < a < 2^31 and a quotient within 65535.
inline int32_t SignedNarrowQuotient(int32_t a, int32_t b) {
    const int32_t q = NarrowQuotient(std::abs(a), b);
    return a < 0 ? -q : q;
}

// a when c holds, else b, chosen bit by bit: the compiler keeps a choice between doubles or
// floats out of vector loops when it is written as a condition, since it moves the arithmetic
// of its arms into branches (each may raise a floating-point exception).
template <class F>
inline F Pick(bool c, F a, F b) {
    using Bits = std::conditional_t<sizeof(F) == 8, uint64_t, uint32_t>;
    const Bits mask = 0 - static_cast<Bits>(c);
    return std::bit_cast<F>((std::bit_cast<Bits>(a) & mask) | (std::bit_cast<Bits>(b) & ~mask));
}

// Entry i of a table, i clamped into it.
inline int32_t Entry(const int32_t* table, int32_t i) {
    return table[std::clamp(i, 0, kWordMax)];
}

// FilmLookHueSaturation without branches: in doubles, or with kNarrow in 32-bit lanes for
// channels within 0 .. 65535 (the products then stay within 2^31: diff x 32768 < 2^31 with a
// divisor below 32768, |num| x 10922 <= diff x 10922).
template <bool kNarrow>
inline void BlockHueSaturation(int32_t r, int32_t g, int32_t b, int32_t& h, int32_t& s,
                               int32_t& l) {
    const int32_t mx = std::max(std::max(r, g), b);
    const int32_t mn = std::min(std::min(r, g), b);
    const int32_t diff = mx - mn;
    l = (mx + mn) >> 1;
    const int32_t den = std::max(l <= 32767 ? l : kWordMax - l, 1);
    const int32_t num = r == mx ? g - b : g == mx ? b - r : r - g;
    const int32_t base = r == mx ? (g < b ? kWordMax : 0) : g == mx ? 21845 : 43690;
    int32_t sat = 0;
    int32_t hue = 0;
    if constexpr (kNarrow) {
        sat = NarrowQuotient(diff * 32768, den);
        hue = SignedNarrowQuotient(num * 10922, std::max(diff, 1)) + base;
    } else {
        sat = Quotient(diff * 32768.0, den);
        hue = Quotient(num * 10922.0, std::max(diff, 1)) + base;
    }
    // Products with the conditions rather than selections, so that the compiler keeps the
    // divisions out of branches (it does not move a division of doubles into a vector).
    s = std::min(sat, kWordMax) * static_cast<int32_t>(diff != 0 && l != 0);
    h = std::min(hue, kWordMax) * static_cast<int32_t>(diff != 0);
}

// Steps 1 and 2, which only black and white with its colour filter takes.
void BlockSource(const FilmLookSettings& s, LookBlock& k, int n) {
    if (s.filterHue >= 0) {
        for (int i = 0; i < n; ++i) {
            const FilmLookHsl hs = FilmLookHueSaturation(k.r[i], k.g[i], k.b[i]);
            k.h0[i] = hs.h;
            k.s0[i] = hs.s;
        }
    }
    if (s.monochrome == 1 && s.filterOn == 1) {
        for (int i = 0; i < n; ++i) {
            MixFilterColour(s, k.r[i], k.g[i], k.b[i]);
        }
    }
}

// Step 3.
void BlockTone(const FilmLookSettings& s, const Tables& t, LookBlock& k, int n) {
    if (const int32_t* tone = t.ToneTable(); tone != nullptr) {
        for (int i = 0; i < n; ++i) {
            k.r[i] = Entry(tone, k.r[i]);
            k.g[i] = Entry(tone, k.g[i]);
            k.b[i] = Entry(tone, k.b[i]);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        k.r[i] = ToneChannel(s, t, k.r[i]);
        k.g[i] = ToneChannel(s, t, k.g[i]);
        k.b[i] = ToneChannel(s, t, k.b[i]);
    }
}

// Step 6's lightness change and step 7's saturation factor and shifted hue at a toned hue h
// (0 .. 65535), and step 8's cosine and sine at the shifted hue. In black and white the hue
// is not shifted and the factor is not used.
struct HueTerms {
    int32_t brightness, factor, h2, cosine, sine;
};
HueTerms HueTermsAt(const FilmLookSettings& s, const Tables& t, int32_t h) {
    const int32_t h2 = s.monochrome == 1 ? h : ShiftedHue(s, t, h);
    return {t.At(kBrightnessTable, h), ((s.saturation + t.At(kSaturationTable, h)) >> 3) + 1024, h2,
            t.At(kCosineTable, h2), t.At(kSineTable, h2)};
}

// The same for the block's pixels: from the launch's lines when there are, else from the
// block's tables.
void BlockHueTerms(const FilmLookSettings& s, const Tables& t, LookBlock& k, int n) {
    if (const int32_t* lines = t.HueLines(); lines != nullptr) {
        for (int i = 0; i < n; ++i) {
            const int32_t* line = lines + std::clamp(k.h1[i], 0, kWordMax) * kHueFields;
            k.brightness[i] = LowHalf(line[0]);
            k.factor[i] = HighHalf(line[0]);
            k.h2[i] = line[1];
            k.cosine[i] = line[2];
            k.sine[i] = line[3];
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const HueTerms terms = HueTermsAt(s, t, std::clamp(k.h1[i], 0, kWordMax));
        k.brightness[i] = terms.brightness;
        k.factor[i] = terms.factor;
        k.h2[i] = terms.h2;
        k.cosine[i] = terms.cosine;
        k.sine[i] = terms.sine;
    }
}

// Steps 6 and 7's changes in 32-bit lanes, for the launch's lines (lightness changes and
// saturation factors within 16 signed bits): |Tent x change| <= 32767 x 32768, |scaled x s1|
// <= 32768 x 65535, and the shifts by 10 of products within 2^31 are the quotients by 1024
// wherever the clamp does not take them to 0.
void NarrowHueChanges(const FilmLookSettings& s, LookBlock& k, int n) {
    for (int i = 0; i < n; ++i) {
        const int32_t l = k.l1[i];
        const int32_t scaled = SignedNarrowQuotient(Tent(l) * k.brightness[i], kCentre);
        const int32_t change = SignedNarrowQuotient(scaled * k.s1[i], 524280);
        k.l2[i] = std::min(std::max(l * (1024 + change), 0) >> 10, kWordMax);
    }
    if (s.monochrome == 1) {
        for (int i = 0; i < n; ++i) {
            k.s2[i] = k.s1[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        k.s2[i] = std::min(std::max(k.s1[i] * k.factor[i], 0) >> 10, kWordMax);
    }
}

// Steps 4 to 7: in 32-bit lanes when the launch's lines are read (which also vouches for
// toned channels within 0 .. 65535), else in doubles.
void BlockHue(const FilmLookSettings& s, const Tables& t, LookBlock& k, int n) {
    const bool narrow = t.HueLines() != nullptr;
    if (narrow) {
        for (int i = 0; i < n; ++i) {
            BlockHueSaturation<true>(k.r[i], k.g[i], k.b[i], k.h1[i], k.s1[i], k.l1[i]);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            BlockHueSaturation<false>(k.r[i], k.g[i], k.b[i], k.h1[i], k.s1[i], k.l1[i]);
        }
    }
    if (s.filterHue >= 0) {
        for (int i = 0; i < n; ++i) {
            k.l1[i] = FilterDarkening(s, k.h0[i], k.s0[i], k.l1[i]);
        }
    }
    BlockHueTerms(s, t, k, n);
    if (narrow) {
        NarrowHueChanges(s, k, n);
        return;
    }
    // The arithmetic shifts by 10 of exact products are their quotients by 1024, truncated
    // instead of rounded down: the two differ only below 0, which the clamp takes to 0.
    for (int i = 0; i < n; ++i) {
        const int32_t l = k.l1[i];
        const int32_t scaled = Quotient(static_cast<double>(Tent(l)) * k.brightness[i], kCentre);
        const int32_t change = Quotient(static_cast<double>(scaled) * k.s1[i], 524280);
        const double shifted = static_cast<double>(l) * (1024.0 + change) / 1024.0;
        k.l2[i] = static_cast<int32_t>(std::clamp(shifted, 0.0, double{kWordMax}));
    }
    if (s.monochrome == 1) {
        for (int i = 0; i < n; ++i) {
            k.s2[i] = k.s1[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const double shifted = static_cast<double>(k.s1[i]) * k.factor[i] / 1024.0;
        k.s2[i] = static_cast<int32_t>(std::clamp(shifted, 0.0, double{kWordMax}));
    }
}

// ToningAxis, with the division of a double, from the trig value at the shifted hue.
inline int32_t BlockToningAxis(const FilmLookSettings& s, const int32_t* axis, int32_t trig,
                               int32_t s2) {
    const int32_t v = Quotient(static_cast<double>(s2) * trig, double{kTrigScale});
    const auto f = static_cast<float>(Entry(axis, v + kCoordinateOffset));
    const float faded = f - f * s.toningMix;
    return static_cast<int32_t>(faded);
}

// Step 9's final lightness and step 8's two toner values at a lightness l2 (0 .. 65535).
struct LightnessTerms {
    int32_t lf, ca, cb;
};
LightnessTerms LightnessTermsAt(const FilmLookSettings& s, const Tables& t, int32_t l2) {
    const int32_t lc = t.At(kWordToLumaTable, l2);
    const int32_t lt = lc + (((512 - s.curveChannelShare) * t(kToneOffsetTable, lc)) >> 9);
    return {std::clamp(t.At(kLumaToWordTable, std::clamp(lt, 0, kLightnessMax)), 0, kWordMax),
            t(kGreenRedToningTable, lc), t(kBlueYellowToningTable, lc)};
}

// Steps 8 and 9 and the chroma coordinates of step 10.
void BlockToning(const FilmLookSettings& s, const Tables& t, LookBlock& k, int n) {
    if (const int32_t* lines = t.LightnessLines(); lines != nullptr) {
        for (int i = 0; i < n; ++i) {
            const int32_t* line = lines + k.l2[i] * kLightnessFields;
            k.lf[i] = line[0];
            k.ca[i] = LowHalf(line[1]);
            k.cb[i] = HighHalf(line[1]);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const LightnessTerms terms = LightnessTermsAt(s, t, k.l2[i]);
            k.lf[i] = terms.lf;
            k.ca[i] = terms.ca;
            k.cb[i] = terms.cb;
        }
    }
    if (s.monochrome != 1) {
        const int32_t* wordToChroma = t.Of(kWordToChromaTable);
        const int32_t* wordToNegChroma = t.Of(kWordToNegChromaTable);
        for (int i = 0; i < n; ++i) {
            const int32_t tnt = Tent(k.l2[i]);
            k.ca[i] =
                BlockToningAxis(s, wordToChroma, k.cosine[i], k.s2[i]) + ((k.ca[i] * tnt) >> 15);
            k.cb[i] =
                BlockToningAxis(s, wordToNegChroma, k.sine[i], k.s2[i]) + ((k.cb[i] * tnt) >> 15);
        }
    }
    const int32_t* chromaToWord = t.Of(kChromaToWordTable);
    const int32_t* negChromaToWord = t.Of(kNegChromaToWordTable);
    for (int i = 0; i < n; ++i) {
        const int32_t ca = std::clamp(k.ca[i], kChromaMin, kChromaMax);
        const int32_t cb = std::clamp(k.cb[i], kChromaMin, kChromaMax);
        k.u[i] = Entry(chromaToWord, ca + kChromaOffset);
        k.v[i] = Entry(negChromaToWord, cb + kChromaOffset);
    }
}

// The arc tangent of mn / mx for 0 <= mn <= mx, mx > 0, in floats (8 to a vector register):
// a ratio above tan(pi/8) is turned into pi/4 + atan((mn - mx) / (mn + mx)), then the series
// to z^17. Both numerators and denominators are picked before the one division, which keeps
// the loop free of branches.
inline float QuickArcTangent(float mn, float mx) {
    const bool upper = mn > 0.41421356f * mx;
    const float z = Pick(upper, mn - mx, mn) / Pick(upper, mn + mx, mx);
    const float z2 = z * z;
    float series = 1.0f / 17.0f;
    series = -1.0f / 15.0f + z2 * series;
    series = 1.0f / 13.0f + z2 * series;
    series = -1.0f / 11.0f + z2 * series;
    series = 1.0f / 9.0f + z2 * series;
    series = -1.0f / 7.0f + z2 * series;
    series = 1.0f / 5.0f + z2 * series;
    series = -1.0f / 3.0f + z2 * series;
    series = 1.0f + z2 * series;
    return Pick(upper, 0.78539816f, 0.0f) + z * series;
}

// How near to an integer the quick hue may come and still be truncated as the exact one: over
// every pair of coordinate distances 1 .. 32768 the quick hue lies within 0.0031 of the exact
// one (the float's rounding on the hue's scale), and where it lies farther than this from an
// integer the two truncate alike. About one pixel in 80 comes nearer.
constexpr float kHueMargin = 0.006f;
// The hue scale of an angle: the exact hue multiplies by 32767 and divides by this pi.
constexpr float kHuePerRadian = static_cast<float>(32767.0 / 3.1415926535);

// floor(sqrt(n)) for n = du^2 + dv^2 <= 2^31 on float multiplications alone, so that the loop
// vectorises (the library's square root keeps the loop scalar, since it may set errno): a
// first reciprocal square root from the bits of the sum, three Newton steps, and the
// truncated root moved by one where it is off. sum is n as the float sum of the two squares,
// which the caller makes from its coordinates (an unsigned conversion would keep the loop
// scalar); over every such pair the root before the move lies within 0.009 of the exact one.
inline int32_t QuickRoot(uint32_t n, float sum) {
    const float d = std::max(sum, 1.0f);  // 0 would overflow the steps
    float y = std::bit_cast<float>(0x5F375A86u - (std::bit_cast<uint32_t>(d) >> 1));
    y = y * (1.5f - 0.5f * d * y * y);
    y = y * (1.5f - 0.5f * d * y * y);
    y = y * (1.5f - 0.5f * d * y * y);
    const auto s = static_cast<uint32_t>(static_cast<int32_t>(d * y));
    const uint32_t up = s + static_cast<uint32_t>((s + 1) * (s + 1) <= n);
    return static_cast<int32_t>(up - static_cast<uint32_t>(up * up > n));
}

// Steps 10 and 11's inputs: the hue and saturation of the chroma coordinates. A pixel whose
// quick hue lies within kHueMargin of an integer takes the single pixel's function for it, and
// one whose sum of squares is r^2 + 2r, where Newton's root may stop one above, FilmLookRoot.
void BlockCoordinates(LookBlock& k, int n) {
    int32_t sums[kBlockPixels];
    int32_t unsettled = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t du = k.u[i] - kCentre;
        const int32_t dv = k.v[i] - kCentre;
        // Both 0: du = 0 takes its own hue below.
        const int32_t mn = std::min(std::abs(dv), std::abs(du));
        const int32_t mx = std::max(std::max(std::abs(dv), std::abs(du)), 1);
        const float angle = QuickArcTangent(mn, mx);
        const float quick =
            Pick(std::abs(dv) > std::abs(du), 1.5707963f - angle, angle) * kHuePerRadian;
        const auto h = static_cast<int32_t>(quick);
        const float fraction = quick - h;
        const bool nearInteger = (fraction < kHueMargin) | (fraction > 1 - kHueMargin);
        const int32_t right = dv >= 0 ? h : kWordMax - h;
        const int32_t left = dv > 0 ? kCentre - h : kCentre + h;
        const int32_t upright = dv > 0 ? 16383 : 49150;
        k.h3[i] = du == 0 ? upright : du > 0 ? right : left;
        const uint32_t sum = static_cast<uint32_t>(dv * dv) + static_cast<uint32_t>(du * du);
        const int32_t root =
            QuickRoot(sum, static_cast<float>(du * du) + static_cast<float>(dv * dv));
        k.s3[i] = std::min(2 * root, kWordMax);
        sums[i] = static_cast<int32_t>(sum);
        const auto r = static_cast<uint32_t>(root);
        const auto odd = static_cast<int32_t>(sum == r * (r + 2));
        k.unsettled[i] = ((du != 0) & (dv != 0) & nearInteger) | odd << 1;
        unsettled |= k.unsettled[i];
    }
    if (unsettled == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        if ((k.unsettled[i] & 1) != 0) {
            k.h3[i] = std::clamp(HueOfCoordinates(k.u[i], k.v[i]), 0, kWordMax);
        }
        if ((k.unsettled[i] & 2) != 0) {
            const uint32_t root = FilmLookRoot(static_cast<uint32_t>(sums[i]));
            k.s3[i] = static_cast<int32_t>(std::min<uint32_t>(2 * root, kWordMax));
        }
    }
}

// HueToChannel without branches: the same expressions, picked.
inline double BlockHueToChannel(double p, double q, double t) {
    const double rising = p + (q - p) * 6.0 * t;
    const double falling = p + (q - p) * 6.0 * (2.0 / 3.0 - t);
    return Pick(t < 1.0 / 6.0, rising, Pick(t < 0.5, q, Pick(t < 2.0 / 3.0, falling, p)));
}

// Steps 11 and 12 into the working pixels at dst + at[i] pixels: made side by side in the
// block, then copied where they go, in one piece when they lie side by side there too.
void BlockStore(LookBlock& k, const int* at, int n, uint16_t* dst) {
    constexpr int kWords = generic::kYccWords;
    uint16_t made[kBlockPixels * kWords];
    for (int i = 0; i < n; ++i) {
        const double h = k.h3[i] / 65535.0;
        const double s = k.s3[i] / 65535.0;
        const double l = k.lf[i] / 65535.0;
        const double q = Pick(l < 0.5, (s + 1.0) * l, (s + l) - s * l);
        const double p = 2.0 * l - q;
        const double tr = h + 1.0 / 3.0;
        const double tb = h - 1.0 / 3.0;
        const bool grey = k.s3[i] == 0;
        const double red = Pick(grey, l, BlockHueToChannel(p, q, Pick(tr > 1.0, tr - 1.0, tr)));
        const double green = Pick(grey, l, BlockHueToChannel(p, q, h));
        const double blue = Pick(grey, l, BlockHueToChannel(p, q, Pick(tb < 0.0, tb + 1.0, tb)));
        const auto r = static_cast<int32_t>(red * 65535.0);
        const auto g = static_cast<int32_t>(green * 65535.0);
        const auto b = static_cast<int32_t>(blue * 65535.0);
        generic::StoreYcc(made + i * kWords, generic::LumaOf(r, g, b), generic::CrOf(r, g, b),
                          generic::CbOf(r, g, b), k.alphaWord[i]);
    }
    if (n > 0 && at[n - 1] - at[0] == n - 1) {  // at rises
        std::memcpy(dst + int64_t{at[0]} * kWords, made, sizeof(uint16_t) * kWords * n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        std::memcpy(dst + int64_t{at[i]} * kWords, made + i * kWords, sizeof(uint16_t) * kWords);
    }
}

// Steps 1 to 12 of the block's n pixels into the working pixels at dst + at[i] pixels.
void LookBlockSteps(const FilmLookSettings& s, const Tables& t, LookBlock& k, const int* at, int n,
                    uint16_t* dst) {
    BlockSource(s, k, n);
    BlockTone(s, t, k, n);
    BlockHue(s, t, k, n);
    BlockToning(s, t, k, n);
    BlockCoordinates(k, n);
    BlockStore(k, at, n, dst);
}

// A source pixel as the look takes it in, as the block's pixel i.
template <class Layout>
void LoadPixel(const generic::Rgba& c, LookBlock& k, int i) {
    constexpr SampleDepth kDepth = Layout::kDepth;
    k.r[i] = SampleOf<kDepth>(c.r);
    k.g[i] = SampleOf<kDepth>(c.g);
    k.b[i] = SampleOf<kDepth>(c.b);
    k.alphaWord[i] = FilmLookAlpha<Layout>(c.a);
}

// 0, 1, ..., kBlockPixels - 1: the block's pixels where they lie.
constexpr std::array<int, kBlockPixels> kInPlace = [] {
    std::array<int, kBlockPixels> at{};
    for (int i = 0; i < kBlockPixels; ++i) {
        at[i] = i;
    }
    return at;
}();

template <class Layout>
void FilmLookBlock(const FilmLookSettings& s, const Tables& t, const Layout& in, int64_t x0, int n,
                   uint16_t* dst) {
    LookBlock k;
    for (int i = 0; i < n; ++i) {
        LoadPixel<Layout>(in[x0 + i], k, i);
    }
    LookBlockSteps(s, t, k, kInPlace.data(), n, dst + x0 * generic::kYccWords);
}

// The same block through a worker's colour cache (Cache: the cache of the layout's depth): a
// pixel whose colour the cache holds takes the cached working pixel with its own alpha; the
// others go through the steps together, as above, and into the cache. The block's entries
// are all read before any is looked at, so that their reads, which mostly miss the
// processor's caches, overlap. The answer: the pixels that did not go through the steps.
template <class Layout, class Cache>
int CachedLookBlock(const FilmLookSettings& s, const Tables& t, const Layout& in, int64_t x0, int n,
                    const Cache& cache, uint16_t* dst) {
    using Entry = typename Cache::Entry;
    typename Cache::Slot slots[kBlockPixels];
    Entry entries[kBlockPixels];
    for (int i = 0; i < n; ++i) {
        const generic::Rgba c = in[x0 + i];
        slots[i] = cache.Find(static_cast<uint32_t>(c.r), static_cast<uint32_t>(c.g),
                              static_cast<uint32_t>(c.b));
        entries[i] = *slots[i].entry;
    }
    uint16_t* out = dst + x0 * generic::kYccWords;
    // Runs of one colour are common (flat areas, enlarged pictures): a pixel of the colour of
    // the miss before it takes that miss's result instead of going through the steps again.
    LookBlock k;
    int at[kBlockPixels];  // the pixel of each miss
    int repeats[kBlockPixels];
    int repeated[kBlockPixels];  // the miss each repeat takes
    int misses = 0;
    int copies = 0;
    for (int i = 0; i < n; ++i) {
        const generic::Rgba c = in[x0 + i];
        const typename Cache::Slot& slot = slots[i];
        if (Cache::Holds(entries[i], slot.mark)) {
            Cache::Store(entries[i], FilmLookAlpha<Layout>(c.a), out + i * generic::kYccWords);
            continue;
        }
        if (misses > 0 && slot.entry == slots[at[misses - 1]].entry &&
            slot.mark == slots[at[misses - 1]].mark) {
            repeats[copies] = i;
            repeated[copies] = misses - 1;
            ++copies;
            continue;
        }
        LoadPixel<Layout>(c, k, misses);
        at[misses] = i;
        ++misses;
    }
    LookBlockSteps(s, t, k, at, misses, out);
    Entry made[kBlockPixels];
    for (int m = 0; m < misses; ++m) {
        const typename Cache::Slot& slot = slots[at[m]];
        made[m] = Cache::EntryOf(slot.mark, out + at[m] * generic::kYccWords);
        *slot.entry = made[m];
    }
    for (int c = 0; c < copies; ++c) {
        const int i = repeats[c];
        Cache::Store(made[repeated[c]], FilmLookAlpha<Layout>(in[x0 + i].a),
                     out + i * generic::kYccWords);
    }
    return n - misses;
}

// What a worker's rows go through besides the look's tables: its colour caches and the
// launch's tone table, any of which may be missing.
struct LookAids {
    const FilmLookColourCache* narrow = nullptr;
    const FilmLookWideColourCache* wide = nullptr;
    const int32_t* tone = nullptr;
};

// A 16-bit row through the wide cache finding fewer than one pixel in kWideFoundShare of it
// there sends the worker's next kWidePlainRows rows by the plain path, after which the cache
// is tried again; each further try that finds too few makes the rest after it twice as long
// and one row more, up to kWideLongestRest rows, and a try that finds enough keeps the cache
// in use again. Photos whose colours seldom repeat pay the cache's reads on one row in 16 and
// then in 256.
constexpr int64_t kWideFoundShare = 8;
constexpr uint64_t kWidePlainRows = 15;
constexpr uint64_t kWideLongestRest = 255;

template <class Layout>
void PlainLookRow(const FilmLookSettings& s, const Tables& t, const Layout& in, int32_t width,
                  uint16_t* dst) {
    for (int64_t x = 0; x < width; x += kBlockPixels) {
        const int n = static_cast<int>(std::min<int64_t>(kBlockPixels, width - x));
        FilmLookBlock(s, t, in, x, n, dst);
    }
}

template <class Layout, class Cache>
int64_t CachedLookRow(const FilmLookSettings& s, const Tables& t, const Layout& in, int32_t width,
                      const Cache& cache, uint16_t* dst) {
    int64_t found = 0;
    for (int64_t x = 0; x < width; x += kBlockPixels) {
        const int n = static_cast<int>(std::min<int64_t>(kBlockPixels, width - x));
        found += CachedLookBlock(s, t, in, x, n, cache, dst);
    }
    return found;
}

// A row in blocks, through the cache of the layout's depth and the tone table when they are
// given.
bool LookRowLoop(const FilmLookSettings* s, const int32_t* tables, int32_t format,
                 const uint8_t* src, int64_t planeBytes, int32_t width, const LookAids* aids,
                 uint16_t* dst) {
    const FilmLookSettings& settings = *s;
    const LookAids& caches = *aids;
    const Tables t(tables, caches.tone);
    return generic::VisitSourceLayout(format, src, planeBytes, [&](auto in) {
        using Layout = decltype(in);
        if constexpr (Layout::kDepth == SampleDepth::k8) {
            if (caches.narrow != nullptr) {
                CachedLookRow(settings, t, in, width, *caches.narrow, dst);
                return;
            }
        } else if constexpr (Layout::kDepth == SampleDepth::k16) {
            if (caches.wide != nullptr) {
                uint64_t& plainRows = caches.wide->PlainRows();
                if (plainRows > 0) {
                    --plainRows;
                } else {
                    const int64_t found = CachedLookRow(settings, t, in, width, *caches.wide, dst);
                    uint64_t& rest = caches.wide->RestRows();
                    if (found * kWideFoundShare < width) {
                        rest =
                            rest == 0 ? kWidePlainRows : std::min(2 * rest + 1, kWideLongestRest);
                        plainRows = rest;
                    } else {
                        rest = 0;
                    }
                    return;
                }
            }
        }
        PlainLookRow(settings, t, in, width, dst);
    });
}

// The row loop, built for the baseline processor and for AVX2 (RowPath.h).
bool LookRow(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
             const uint8_t* src, int64_t planeBytes, int32_t width, LookAids aids, uint16_t* dst) {
    return generic::RunRow<LookRowLoop>(&settings, tables, format, src, planeBytes, width, &aids,
                                        dst);
}

enum class ColorSlot : size_t {
    kSource,
    kDestination,
    kTables,
    kFilterRed,
    kFilterGreen,
    kFilterBlue,
    kMonochrome,
    kFilterDensity,
    kFilterOn,
    kCurveChannelShare,
    kSaturation,
    kHueShift,
    kFilterHue,
    kToningMix,
    kWidth,
    kHeight,
    kCaches,     // optional
    kToneTable,  // optional, after the caches
    kCount,
};
using ColorSlots = KernelSlots<ColorSlot, ColorSlot::kCaches>;

// The launch's row y, through the aids that are given; nothing for a row at or beyond the
// height, a missing row or table buffer.
void LaunchRow(const ColorSlots& a, int32_t y, LookAids caches) {
    using enum ColorSlot;
    const int32_t width = a.Int(kWidth);
    if (width <= 0 || y < 0 || y >= a.Int(kHeight)) {
        return;
    }
    const generic::SourceRow in = generic::SourceRowOf(a.Buffer(kSource), y);
    auto* out = generic::WritableRow<uint16_t>(a.Buffer(kDestination), y,
                                               int64_t{width} * generic::kYccWords * 2);
    const auto* tables = static_cast<const int32_t*>(
        generic::RecordOf(a[kTables], uint64_t{KDLUT::kEntryCount} * sizeof(int32_t)));
    if (in.data == nullptr || out == nullptr || tables == nullptr) {
        return;
    }
    const FilmLookSettings settings{
        {a.Int(kFilterRed), a.Int(kFilterGreen), a.Int(kFilterBlue)},
        a.Int(kMonochrome),
        a.Int(kFilterDensity),
        a.Int(kFilterOn),
        a.Int(kCurveChannelShare),
        a.Int(kSaturation),
        a.Int(kHueShift),
        a.Int(kFilterHue),
        a.Float(kToningMix),
    };
    LookRow(settings, tables, in.format, in.data, in.planeBytes, width, caches, out);
}

}  // namespace

void FilmLookPixel(const FilmLookSettings& s, const int32_t* block, int32_t r, int32_t g, int32_t b,
                   int32_t alphaWord, uint16_t* out) {
    const Tables t(block);
    PixelWork w{};
    w.r = r;
    w.g = g;
    w.b = b;
    w.alphaWord = alphaWord;
    SourceStep(s, w);
    ToneStep(s, t, w);
    HueStep(s, t, w);
    LightnessStep(t, w);
    ToningStep(s, t, w);
    CoordinateStep(t, w);
    StoreStep(w, out);
}

void BuildFilmLookLaunchTables(const FilmLookSettings& settings, const int32_t* tables,
                               int32_t* launch) {
    const Tables t(tables);
    bool fit = true;
    for (int32_t c = 0; c <= kWordMax; ++c) {
        launch[c] = ToneChannel(settings, t, c);
        fit = fit && launch[c] >= 0 && launch[c] <= kWordMax;
    }
    for (int32_t l2 = 0; l2 <= kWordMax; ++l2) {
        const LightnessTerms terms = LightnessTermsAt(settings, t, l2);
        int32_t* line = launch + kLightnessLinesAt + l2 * kLightnessFields;
        line[0] = terms.lf;
        line[1] = Halves(terms.ca, terms.cb);
        fit = fit && FitsHalf(terms.ca) && FitsHalf(terms.cb);
    }
    for (int32_t h = 0; h <= kWordMax; ++h) {
        const HueTerms terms = HueTermsAt(settings, t, h);
        int32_t* line = launch + kHueLinesAt + h * kHueFields;
        line[0] = Halves(terms.brightness, terms.factor);
        line[1] = terms.h2;
        line[2] = terms.cosine;
        line[3] = terms.sine;
        fit = fit && FitsHalf(terms.brightness) && FitsHalf(terms.factor);
    }
    launch[kLinesUsableAt] = fit ? 1 : 0;
}

bool FilmLookRow(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
                 const uint8_t* src, int64_t planeBytes, int32_t width, uint16_t* dst,
                 const int32_t* tone) {
    return LookRow(settings, tables, format, src, planeBytes, width, {nullptr, nullptr, tone}, dst);
}

bool FilmLookRowCached(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
                       const uint8_t* src, int64_t planeBytes, int32_t width,
                       const FilmLookColourCache& cache, uint16_t* dst, const int32_t* tone) {
    return LookRow(settings, tables, format, src, planeBytes, width,
                   {cache.Usable() ? &cache : nullptr, nullptr, tone}, dst);
}

bool FilmLookRowCached(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
                       const uint8_t* src, int64_t planeBytes, int32_t width,
                       const FilmLookWideColourCache& cache, uint16_t* dst, const int32_t* tone) {
    return LookRow(settings, tables, format, src, planeBytes, width,
                   {nullptr, cache.Usable() ? &cache : nullptr, tone}, dst);
}

bool IsFilmLookSourceFormat(int32_t format) {
    static constexpr uint8_t kNoRow[1] = {};
    return generic::VisitSourceLayout(format, kNoRow, 0, [](auto) {});
}

int32_t FilmLookCachedDepth(int32_t format) {
    static constexpr uint8_t kNoRow[1] = {};
    int32_t depth = 0;
    generic::VisitSourceLayout(format, kNoRow, 0, [&](auto in) {
        constexpr SampleDepth kDepth = decltype(in)::kDepth;
        depth = kDepth == SampleDepth::k8 ? 8 : kDepth == SampleDepth::k16 ? 16 : 0;
    });
    return depth;
}

uint64_t FilmLookCacheWords(int32_t format, int64_t pixels) {
    switch (FilmLookCachedDepth(format)) {
        case 8:
            return FilmLookColourCache::WordsOf(FilmLookColourCache::BitsFor(pixels));
        case 16:
            return FilmLookWideColourCache::WordsOf(
                FilmLookCacheSize::BitsFor(pixels, FilmLookWideColourCache::kMaxWideBits));
        default:
            return 0;
    }
}

void apply_KD_color(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const ColorSlots a(args);
    if (a && !a.Has(ColorSlot::kCaches)) {
        LaunchRow(a, y, {});
    }
}

qv::parallel::KernelRet apply_KD_color_rows(const std::vector<qv::parallel::KernelArg>& args,
                                            int32_t first, int32_t end,
                                            qv::parallel::xcpu_device::KernelInfo info) {
    const ColorSlots a(args);
    if (!a.Has(ColorSlot::kCaches)) {
        return RowKernel<apply_KD_color>(args, first, end, info);
    }
    // The worker's own row of the cache buffer, seen as the cache of the source's depth;
    // without a usable one the rows take the plain path.
    const qv::parallel::xBuffer* caches = a.Buffer(ColorSlot::kCaches);
    uint8_t* memory = caches != nullptr ? caches->RowPointer(info.threadIndex) : nullptr;
    const uint64_t bytes = memory != nullptr ? caches->GetChunkInfo(info.threadIndex).rowBytes : 0;
    const int32_t depth =
        memory != nullptr
            ? FilmLookCachedDepth(generic::SourceRowOf(a.Buffer(ColorSlot::kSource), first).format)
            : 0;
    auto* words = reinterpret_cast<uint64_t*>(memory);
    const FilmLookColourCache narrow(depth == 8 ? words : nullptr, bytes / sizeof(uint64_t));
    const FilmLookWideColourCache wide(depth == 16 ? words : nullptr, bytes / sizeof(uint64_t));
    const auto* tone =
        a.Has(ColorSlot::kToneTable)
            ? static_cast<const int32_t*>(generic::RecordOf(
                  a[ColorSlot::kToneTable], uint64_t{kFilmLookLaunchEntries} * sizeof(int32_t)))
            : nullptr;
    const LookAids use{narrow.Usable() ? &narrow : nullptr, wide.Usable() ? &wide : nullptr, tone};
    // The row wrapper's loop and cancel test (RowKernel.h), with the cache.
    for (int32_t y = first; y < end; ++y) {
        if ((y & 15) == 15 && qv::parallel::IsCancelled(info.cancel)) {
            break;
        }
        LaunchRow(a, y, use);
    }
    return {first, end};
}

}  // namespace qv::filter::processor::kd
