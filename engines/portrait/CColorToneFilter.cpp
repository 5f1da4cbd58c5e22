#include "engines/portrait/CColorToneFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "engines/portrait/ClampedCubicSpline.h"

namespace vl {

namespace {

constexpr int kHueKnots = 24;

// The knots on the hue axis (hue units, 65536 a turn): from -40 to 449.9 degrees, each
// anchor held flat over 0.2 degrees (19.9 and 20.1, 79.9 and 80.1, ...) with the means of
// neighbours between, so the curve wraps smoothly past 0 and 360 degrees.
constexpr std::array<double, kHueKnots> kHueAxis = {
    -7281.777777777777, -1820.4444444444443, 3622.684375,        3659.0934027777776,
    9102.222222222223,  14545.351041666667,  14581.760069444445, 20024.88888888889,
    25468.017708333333, 25504.426736111112,  30947.555555555555, 36390.684375,
    36427.09340277778,  41870.22222222222,   49133.795486111114, 49170.204513888886,
    54613.333333333336, 60056.46215277778,   60092.87118055556,  65536.0,
    70979.12881944445,  71015.53784722222,   76458.66666666667,  81901.79583333334,
};

// The knot values for the seven anchor values q1..q7 (q[0]..q[6]); means of two anchors
// are integer sums shifted right by one.
std::vector<double> HueKnotValues(const std::array<int32_t, 7>& q) {
    const auto mean = [](int32_t a, int32_t b) {
        return static_cast<double>((int64_t{a} + b) >> 1);
    };
    const double q1 = q[0], q2 = q[1], q3 = q[2], q4 = q[3], q5 = q[4], q6 = q[5], q7 = q[6];
    return {q7,
            mean(q[0], q[6]),
            q1,
            q1,
            q2,
            q3,
            q3,
            mean(q[2], q[3]),
            q4,
            q4,
            mean(q[3], q[4]),
            q5,
            q5,
            mean(q[4], q[5]),
            q6,
            q6,
            mean(q[5], q[6]),
            q7,
            q7,
            mean(q[0], q[6]),
            q1,
            q1,
            mean(q[0], q[2]),
            q3};
}

int32_t Truncated(double v) {
    // The curves stay far inside 32 bits; the limits only keep the conversion defined.
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// One hue table: the spline on every fourth hue, x 64 (doubled when positive and
// `doublePositive`), the three entries between as the mean of their neighbours, the last
// three as entry 65532.
void FillHueTable(int32_t* table, const std::array<int32_t, 7>& q, bool doublePositive) {
    const ClampedCubicSpline spline(std::vector<double>(kHueAxis.begin(), kHueAxis.end()),
                                    HueKnotValues(q), 0.0, 0.0);
    for (int32_t i = 0; i < CColorToneFilter::kEntries; i += 4) {
        double v = spline.Evaluate(i) * 64.0;
        if (doublePositive && v > 0) {
            v *= 2.0;
        }
        table[i] = Truncated(v);
        if (i >= 4) {
            const int32_t between = static_cast<int32_t>((int64_t{table[i - 4]} + table[i]) >> 1);
            table[i - 3] = table[i - 2] = table[i - 1] = between;
        }
    }
    table[65533] = table[65534] = table[65535] = table[65532];
}

// A change v of lightness x limited so that x + v stays within 0..65535 and 0..2x.
double ClampChange(double x, double v) {
    double a = std::min(x, v);
    if (a < -x) {
        a = -x;
    }
    double b = std::min(65535.0 - x, a);
    if (b < x - 65535.0) {
        b = x - 65535.0;
    }
    return b;
}

// A height from an argument: (p x 65535) / divisor x 0.5 in single precision.
double Height(int32_t p, float divisor) {
    return static_cast<double>(static_cast<float>(p * 65535) / divisor * 0.5f);
}

}  // namespace

bool CColorToneFilter::IsIdentity() const {
    for (const int32_t* table : {tables_[kHue], tables_[kSaturation], tables_[kLightness]}) {
        if (table == nullptr ||
            std::any_of(table, table + kEntries, [](int32_t entry) { return entry != 0; })) {
            return false;
        }
    }
    return true;
}

bool CColorToneFilter::AllocateTables() {
    ReleaseTables();
    int32_t* memory = new (std::nothrow) int32_t[size_t{kTableCount} * kEntries]();
    if (memory == nullptr) {
        return false;
    }
    block_ = std::shared_ptr<int32_t[]>(memory);
    for (int k = 0; k < kTableCount; ++k) {
        tables_[k] = memory + static_cast<size_t>(k) * kEntries;
    }
    owned_ = true;
    return true;
}

void CColorToneFilter::ReleaseTables() {
    if (owned_) {
        block_.reset();
        for (int32_t*& table : tables_) {
            table = nullptr;
        }
    }
    owned_ = false;
}

void CColorToneFilter::BuildHueCurves(int32_t h1, int32_t h2, int32_t h3, int32_t h4, int32_t h5,
                                      int32_t h6, int32_t h7, int32_t s1, int32_t s2, int32_t s3,
                                      int32_t s4, int32_t s5, int32_t s6, int32_t s7) {
    if (tables_[kHue] != nullptr) {
        FillHueTable(tables_[kHue], {h1, h2, h3, h4, h5, h6, h7}, false);
    }
    if (tables_[kSaturation] != nullptr) {
        FillHueTable(tables_[kSaturation], {s1, s2, s3, s4, s5, s6, s7}, true);
    }
}

void CColorToneFilter::BuildToneCurve(int32_t upperPosition, int32_t middlePosition,
                                      int32_t lowerPosition, int32_t lowerContrast,
                                      int32_t sharedContrast, int32_t upperContrast,
                                      int32_t startValue, int32_t brightness, int32_t endValue) {
    int32_t* table = tables_[kLightness];
    if (table == nullptr) {
        return;
    }
    const double x0 = std::trunc((middlePosition * 0.5 + 128) * 32767 * 0.0078125);
    const double u = std::trunc((lowerPosition * 0.5 + 128) * x0 * 0.00390625);
    const double z = x0 - std::trunc((upperPosition * 0.5 + 128) * (65535 - x0) * -0.00390625);

    const double e = Height(brightness, 144.0f);
    const double start = Height(startValue, 300.0f);
    const double end = Height(endValue, 300.0f);

    const ClampedCubicSpline bump({0.0, x0 - 1, x0 + 1, 65535.0}, {start, e, e, end}, e / x0,
                                  -e / (65535 - x0));
    const double yU = std::trunc(ClampChange(u, bump.Evaluate(u))) +
                      std::trunc((lowerContrast + sharedContrast) * 65535 / -1280.0);
    const double yZ = std::trunc(ClampChange(z, bump.Evaluate(z))) -
                      std::trunc((sharedContrast + upperContrast) * 65535 / -1280.0);

    const ClampedCubicSpline tone({0.0, u, x0, z, 65535.0}, {start, yU, e, yZ, end},
                                  std::clamp(yU / u, -1.0, 1.0),
                                  std::clamp(-yZ / (65535 - z), -1.0, 1.0));
    for (int32_t j = 0; j < 65535; j += 2) {
        table[j] = Truncated(ClampChange(j, tone.Evaluate(j)));
        if (j >= 2) {
            table[j - 1] = static_cast<int32_t>((int64_t{table[j - 2]} + table[j]) >> 1);
        }
    }
}

ToneTables CColorToneFilter::Record() const {
    return {tables_[kHue], tables_[kSaturation], tables_[kLightness]};
}

}  // namespace vl
