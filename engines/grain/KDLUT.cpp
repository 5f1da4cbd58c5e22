#include "engines/grain/KDLUT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <tuple>

#include "engines/grain/KDCubicSpline.h"

namespace qv::filter::processor::kd {

namespace {

constexpr int32_t kL = KDLUT::kLightnessMax;  // 43983
constexpr int64_t kChromaSteps = 44951;       // chroma -22472 .. 22479
constexpr int64_t kChromaZero = 22472;

int32_t Trunc(double v) {
    return static_cast<int32_t>(v);
}

// v limited so that x + v stays inside the lightness domain.
double ClampSym(double v, int32_t x) {
    const double m = std::min(x, kL - x);
    return std::clamp(v, -m, m);
}

// The fields each group of parameter-dependent tables is made from: a change rebuilds only
// the group that reads it (a tone slider leaves the colour and toning tables as they are).
auto ToneInputs(const KDFilterParams& p) {
    return std::tie(p.shadowsBrightness, p.shadowsContrast, p.highlightsBrightness,
                    p.highlightsContrast, p.midtonesBrightness, p.midtonesContrast, p.midPoint,
                    p.darkPoint, p.lightPoint);
}

auto ToningInputs(const KDFilterParams& p) {
    return std::tie(p.shadowsToningBlueYellow, p.shadowsToningGreenRed, p.shadowsToningStrength,
                    p.highlightsToningBlueYellow, p.highlightsToningGreenRed,
                    p.highlightsToningStrength, p.splitMidPoint);
}

auto ColourInputs(const KDFilterParams& p) {
    return std::tie(p.convertToBw, p.colorHues, p.colorSaturations, p.colorBrightnesses,
                    p.bwBalances, p.bwResponses);
}

// Table 0: the lightness offset of the tone curve. A first curve through the three
// brightness values places the dark and light points; the second adds the contrasts there.
void BuildToneCurve(const KDFilterParams& r, int32_t* table) {
    const int32_t M = Trunc((r.midPoint * 0.5 + 128) * 21991 / 128);
    const int32_t D = Trunc((r.darkPoint * 0.5 + 128) * M / 256);
    const int32_t L = M + Trunc((r.lightPoint * 0.5 + 128) * (kL - M) / 256);
    const double bS = (r.shadowsBrightness * kL) / 300.0 * 0.5;
    const double bM = (r.midtonesBrightness * kL) / 144.0 * 0.5;
    const double bH = (r.highlightsBrightness * kL) / 300.0 * 0.5;

    const KDCubicSpline s1({{0, bS}, {M - 1.0, bM}, {M + 1.0, bM}, {double(kL), bH}}, bM / M,
                           -bM / (kL - M));
    const int32_t eD = Trunc(ClampSym(s1(D), D));
    const int32_t eL = Trunc(ClampSym(s1(L), L));
    const int32_t yD = eD - Trunc((r.midtonesContrast + r.shadowsContrast) * kL / 1280.0);
    const int32_t yL = eL + Trunc((r.midtonesContrast + r.highlightsContrast) * kL / 1280.0);

    const KDCubicSpline s2({{0, bS},
                            {double(D), double(yD)},
                            {double(M), bM},
                            {double(L), double(yL)},
                            {double(kL), bH}},
                           std::clamp(double(yD) / D, -1.0, 1.0),
                           std::clamp(-double(yL) / (kL - L), -1.0, 1.0));
    for (int32_t x = 0; x <= kL; ++x)
        table[x] = Trunc(ClampSym(s2(x), x));
}

// Hue angles of the 24 colour-curve knots, in degrees; the curve runs past both ends of
// the turn so that it joins smoothly at 0 and 360.
constexpr std::array<double, 24> kHueKnotDegrees = {
    -60,   -30, -0.1,  0.1,   30,  59.9,  60.1,  90,  119.9, 120.1, 150, 179.9,
    180.1, 210, 239.9, 240.1, 270, 299.9, 300.1, 330, 359.9, 360.1, 390, 419.9};

int32_t Avg(int32_t p, int32_t q) {
    return (p + q) / 2;
}

using KnotValues = std::array<int32_t, 24>;

// Knot values of the hue and brightness curves.
KnotValues ColourKnots(const KDColorTable& t) {
    const int32_t R = t[kReds], Y = t[kYellows], G = t[kGreens], C = t[kCyans], B = t[kBlues],
                  M = t[kMagentas];
    return {M, Avg(M, R), R, R, Avg(Y, R), Y, Y, Avg(G, Y), G, G, Avg(C, G), C,
            C, Avg(B, C), B, B, Avg(M, B), M, M, Avg(M, R), R, R, Avg(Y, R), Y};
}

// Knot values of the saturation curve: oranges take the place of yellows at 60 degrees.
KnotValues SaturationKnots(const KDColorTable& t) {
    const int32_t R = t[kReds], Y = t[kYellows], G = t[kGreens], C = t[kCyans], B = t[kBlues],
                  M = t[kMagentas];
    const int32_t O = Avg(Y, R);
    return {M, Avg(M, R), R, R, Y,         O, O, Avg(O, G), G, G, Avg(C, G), C,
            C, Avg(B, C), B, B, Avg(M, B), M, M, Avg(M, R), R, R, Avg(O, R), O};
}

KDCubicSpline HueCurve(const KnotValues& values) {
    std::vector<KDKnot> knots(kHueKnotDegrees.size());
    for (size_t i = 0; i < knots.size(); ++i)
        knots[i] = {kHueKnotDegrees[i] * 65536 / 360, double(values[i])};
    return KDCubicSpline(std::move(knots), 0.0, 0.0);
}

// Black and white: each colour's brightness is its response plus its balance less the
// mean balance.
KDColorTable MonochromeBrightnesses(const KDFilterParams& r) {
    constexpr std::array<int, 6> kColours = {kReds, kYellows, kGreens, kCyans, kBlues, kMagentas};
    int32_t sum = 0;
    for (int c : kColours)
        sum += r.bwBalances[c];
    const int32_t mean = sum / 6;
    KDColorTable values{};
    for (int c : kColours)
        values[c] = r.bwResponses[c] + r.bwBalances[c] - mean;
    return values;
}

// Tables 3, 4 and 5.
void BuildColourCurves(const KDFilterParams& r, int32_t* hueTable, int32_t* saturationTable,
                       int32_t* brightnessTable) {
    const KDCubicSpline hue = HueCurve(ColourKnots(r.colorHues));
    const KDCubicSpline saturation = HueCurve(SaturationKnots(r.colorSaturations));
    const KDCubicSpline brightness =
        HueCurve(ColourKnots(r.convertToBw == 1 ? MonochromeBrightnesses(r) : r.colorBrightnesses));
    for (int32_t h = 0; h < KDLUT::kTableEntries; ++h) {
        hueTable[h] = Trunc(64 * hue(h));
        double s = 64 * saturation(h);
        if (s > 0)
            s *= 2;
        saturationTable[h] = Trunc(s);
        brightnessTable[h] = Trunc(64 * brightness(h));
    }
}

// Chroma of a toning value -128 .. 128.
int32_t ToningChroma(int32_t c) {
    return c > 0 ? (c * 22479) >> 7 : -(((-c) * 22472) >> 7);
}

// A toning table from its shadows and highlights chroma through their mean at the split
// point. The end slopes are integer quotients, as the stored looks were made with them.
void BuildToningCurve(int32_t shadows, int32_t highlights, int32_t split, int32_t* table) {
    const int32_t mid = (shadows + highlights) >> 1;
    const KDCubicSpline curve(
        {{0, double(shadows)}, {double(split), double(mid)}, {double(kL), double(highlights)}},
        std::clamp((mid - shadows) / split, -1, 1),
        std::clamp(-((highlights - mid) / (kL - split)), -1, 1));
    for (int32_t x = 0; x <= kL; ++x)
        table[x] = Trunc(curve(x));
}

// Tables 1 and 2. A yellow setting gives a negative blue difference.
void BuildSplitToning(const KDFilterParams& r, int32_t* greenRedTable, int32_t* blueYellowTable) {
    const int32_t split = ((r.splitMidPoint + 256) * kL) >> 9;
    BuildToningCurve((r.shadowsToningStrength * ToningChroma(r.shadowsToningGreenRed)) >> 10,
                     (r.highlightsToningStrength * ToningChroma(r.highlightsToningGreenRed)) >> 10,
                     split, greenRedTable);
    BuildToningCurve(
        (r.shadowsToningStrength * ToningChroma(-r.shadowsToningBlueYellow)) >> 10,
        (r.highlightsToningStrength * ToningChroma(-r.highlightsToningBlueYellow)) >> 10, split,
        blueYellowTable);
}

}  // namespace

KDLUT::~KDLUT() {
    Release();
}

bool KDLUT::Build(bool withFixedTables) {
    Release();
    tableData_.reset(new (std::nothrow) int32_t[kEntryCount]());
    if (!tableData_)
        return false;
    entryCount_ = kEntryCount;
    lightnessMax_ = kLightnessMax;
    lastParams_ = {};
    if (withFixedTables) {
        staticReady_ = BuildStaticTables();
        if (staticReady_)
            BuildTrigTables();
    }
    return true;
}

bool KDLUT::BuildStaticTables() {
    if (!tableData_)
        return false;
    int32_t* wordToLuma = MutableTable(kWordToLumaTable);
    int32_t* wordToChroma = MutableTable(kWordToChromaTable);
    int32_t* wordToNegChroma = MutableTable(kWordToNegChromaTable);
    int32_t* lumaToWord = MutableTable(kLumaToWordTable);
    int32_t* chromaToWord = MutableTable(kChromaToWordTable);
    int32_t* negChromaToWord = MutableTable(kNegChromaToWordTable);
    for (int64_t i = 0; i < kTableEntries; ++i) {
        const int64_t chroma = (i * kChromaSteps) / 65535;
        wordToLuma[i] = static_cast<int32_t>((i * kL) / 65535);
        wordToChroma[i] = static_cast<int32_t>(chroma - kChromaZero);
        wordToNegChroma[i] = static_cast<int32_t>(std::max(kChromaZero - chroma, -kChromaZero));
        lumaToWord[i] = static_cast<int32_t>(std::min<int64_t>((i * 65535) / kL, 65535));
        chromaToWord[i] =
            static_cast<int32_t>(std::min<int64_t>((i * 65535) / kChromaSteps, 65535));
        // 44944, not 44951: stored looks were made with this table.
        negChromaToWord[i] =
            static_cast<int32_t>(std::clamp<int64_t>((44944 - i) * 65535 / kChromaSteps, 0, 65535));
    }
    return true;
}

void KDLUT::BuildTrigTables() {
    int32_t* cosine = MutableTable(kCosineTable);
    int32_t* sine = MutableTable(kSineTable);
    for (int32_t i = 0; i < kTableEntries; ++i) {
        const double angle = i * 3.1415926535 / 32767.0;
        cosine[i] = Trunc(std::cos(angle) * 0.5 * 16777215.0);
        sine[i] = Trunc(std::sin(angle) * 0.5 * 16777215.0);
    }
}

void KDLUT::Release() {
    tableData_.reset();
    entryCount_ = 0;
    lightnessMax_ = 0;
    staticReady_ = false;
}

const int32_t* KDLUT::Table(KDTable k) const {
    return tableData_ ? tableData_.get() + int64_t{k} * kTableEntries : nullptr;
}

bool KDLUT::Update(const KDFilterParams& record) {
    if (!tableData_)
        return false;
    bool rebuilt = false;
    if (ToneInputs(record) != ToneInputs(lastParams_)) {
        BuildToneCurve(record, MutableTable(kToneOffsetTable));
        rebuilt = true;
    }
    if (ColourInputs(record) != ColourInputs(lastParams_)) {
        BuildColourCurves(record, MutableTable(kHueShiftTable), MutableTable(kSaturationTable),
                          MutableTable(kBrightnessTable));
        rebuilt = true;
    }
    if (ToningInputs(record) != ToningInputs(lastParams_)) {
        BuildSplitToning(record, MutableTable(kGreenRedToningTable),
                         MutableTable(kBlueYellowToningTable));
        rebuilt = true;
    }
    lastParams_ = record;
    return rebuilt;
}

}  // namespace qv::filter::processor::kd
