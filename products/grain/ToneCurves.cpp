#include "products/grain/ToneCurves.h"

#include <algorithm>
#include <cmath>

#include "engines/grain/KDCubicSpline.h"
#include "foundation/FourCC.h"

namespace kelvadi {

using qv::FourCC;
using qv::filter::processor::kd::KDCubicSpline;

namespace {

int32_t Truncate(double v) {
    return static_cast<int32_t>(std::trunc(v));
}

// v limited so that x + v stays within 0..255.
double ClampAt(double v, double x) {
    return std::clamp(v, std::max(-x, x - 255.0), std::min(x, 255.0 - x));
}

struct ScaledValue {
    int32_t value = 0;
    int32_t scale = 0;
};

// The value within the -100..100 (0..200 for strengths) every toning row declares: a value
// outside it would put the balance point on a curve end.
ScaledValue Read(const CValueList& values, const char (&key)[5]) {
    const CValue* entry = values.Find(FourCC(key));
    if (entry == nullptr)
        return {};
    return {std::clamp(entry->GetValue(entry->currentLevel), -200, 200), entry->scale};
}

// The colour offset of a scaled toning amount: the two sides of zero have slightly different
// factors.
int32_t ColourOffset(int32_t amount) {
    if (amount > 0)
        return (amount * 11196) >> 7;
    return -((amount * -11192) >> 7);
}

struct ToningEnds {
    int32_t greenRed;
    int32_t blueYellow;
};

ToningEnds ToningEnd(const CValueList& values, const char (&strengthKey)[5],
                     const char (&greenRedKey)[5], const char (&blueYellowKey)[5]) {
    const ScaledValue strength = Read(values, strengthKey);
    const ScaledValue greenRed = Read(values, greenRedKey);
    const ScaledValue blueYellow = Read(values, blueYellowKey);
    const int32_t s = strength.value * strength.scale / 100;
    // The blue/yellow value counts the other way round: yellow is the negative side.
    return {(s * ColourOffset(greenRed.value * greenRed.scale / 100)) >> 10,
            (s * ColourOffset(blueYellow.value * blueYellow.scale / -100)) >> 10};
}

double LimitedSlope(int32_t rise, int32_t run) {
    return std::clamp(rise / run, -1, 1);
}

// The curve through (0, first), (balance, mid of the ends) and (255, last), each end sloped
// as the chord of its segment, limited to [-1, 1].
void BuildToningCurve(int32_t first, int32_t last, int32_t balance, LevelCurve& curve) {
    const int32_t mid = (first + last) >> 1;
    const KDCubicSpline spline(
        {{0.0, double(first)}, {double(balance), double(mid)}, {255.0, double(last)}},
        LimitedSlope(mid - first, balance), LimitedSlope(last - mid, 255 - balance));
    for (int32_t x = 0; x < kCurveSize; ++x)
        curve[x] = Truncate(spline(x));
}

}  // namespace

LevelCurve BuildToneCurve(const ToneValues& values) {
    // Every tone row is declared -100..100; beyond it the dark or light point would reach a
    // curve end.
    ToneValues tone;
    for (size_t i = 0; i < kToneValueCount; ++i)
        tone[i] = std::clamp(values[i], -100, 100);
    const auto [gp, bs, cs, x, w, bh, ch, dp, lp] = tone;
    // The x of the mid, dark and light points.
    const int32_t m = Truncate((gp * 0.5 + 128) * 127 * 0.0078125);
    const int32_t d = Truncate((dp * 0.5 + 128) * m * 0.00390625);
    const int32_t l = m - Truncate((lp * 0.5 + 128) * (255 - m) * -0.00390625);
    const double yS = (bs * 255) / 300.0 * 0.5;
    const double yM = (x * 255) / 144.0 * 0.5;
    const double yH = (bh * 255) / 300.0 * 0.5;

    const KDCubicSpline s1({{0.0, yS}, {m - 1.0, yM}, {m + 1.0, yM}, {255.0, yH}}, yM / m,
                           -yM / (255 - m));
    const double yD = Truncate(ClampAt(s1(d), d)) - Truncate((cs + w) * 255 / 1280.0);
    const double yL = Truncate(ClampAt(s1(l), l)) - Truncate((ch + w) * 255 / -1280.0);
    const KDCubicSpline s2(
        {{0.0, yS}, {double(d), yD}, {double(m), yM}, {double(l), yL}, {255.0, yH}},
        std::clamp(yD / d, -1.0, 1.0), std::clamp(-yL / (255 - l), -1.0, 1.0));
    LevelCurve curve;
    for (int32_t i = 0; i < kCurveSize; ++i)
        curve[i] = Truncate(ClampAt(s2(i), i));
    return curve;
}

bool ToneCurveCache::ToneValuesChanged(const CValueList& values) const {
    return ReadToneValues(values) != cached;
}

bool ToneCurveCache::BuildToneCurve(const CValueList& values, std::vector<int32_t>* curve) {
    const ToneValues tone = ReadToneValues(values);
    if (tone == cached)
        return false;
    cached = tone;
    if (curve != nullptr) {
        const LevelCurve built = kelvadi::BuildToneCurve(tone);
        curve->assign(built.begin(), built.end());
    }
    return true;
}

ToningCurves BuildToningCurves(const CValueList& values) {
    const ToningEnds shadows = ToningEnd(values, "kdTi", "kdTr", "kdTb");
    const ToningEnds highlights = ToningEnd(values, "keTi", "keTr", "keTb");
    const int32_t midPoint = std::clamp(Read(values, "kdSm").value, -100, 100);
    const int32_t balance = ((midPoint + 256) * 255) >> 9;
    ToningCurves curves;
    BuildToningCurve(shadows.greenRed, highlights.greenRed, balance, curves.greenRed);
    BuildToningCurve(shadows.blueYellow, highlights.blueYellow, balance, curves.blueYellow);
    return curves;
}

}  // namespace kelvadi
