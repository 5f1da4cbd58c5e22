#include "engines/portrait/CColorToneMask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engines/portrait/ClampedCubicSpline.h"

namespace {

constexpr double kFar = 196607.0;  // outside every evaluated input, flattening the curve
constexpr int32_t kNoMatch = std::numeric_limits<int32_t>::min();

// A bump of height 65535 at `centre` falling to 0 at centre +- width, flat outside.
vl::ClampedCubicSpline CentredBump(double centre, double width) {
    return vl::ClampedCubicSpline({-kFar, centre - width - 1, centre - width, centre,
                                   centre + width, centre + width + 1, kFar},
                                  {0, 0, 0, 65535, 0, 0, 0}, 0.0, 0.0);
}

// The hue bump of half-width c at h, repeated one turn below and above.
vl::ClampedCubicSpline HueBump(double h, double c) {
    return vl::ClampedCubicSpline(
        {-kFar, h - c - 65536, h - 65536, h + c - 65536, h - 32768, h - c, h, h + c, h + 32768,
         h - c + 65536, h + 65536, h + c + 65536, kFar},
        {0, 0, 65535, 0, 0, 0, 65535, 0, 0, 0, 65535, 0, 0}, 0.0, 0.0);
}

// The spline at the table entry's input, truncated toward zero; kNoMatch for a spline that
// could not be made (the value such a range has in every entry).
int32_t Sample(const vl::ClampedCubicSpline& spline, int k) {
    if (!spline.IsValid()) {
        return kNoMatch;
    }
    const double v = std::trunc(spline.Evaluate(256.0 * k));
    // The bumps stay near 0..65535; the limits only keep the conversion defined.
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

void CColorToneMask::SetColorRange(int32_t index, int32_t hue, int32_t saturation,
                                   int32_t luminance, int32_t latitude, int32_t lumaFuzziness,
                                   int32_t hueFuzziness) {
    if (index < 0 || index >= vl::ColorToneRecord::kRanges) {
        return;
    }
    count = index + 1;
    MaskData& range = ranges[index];
    range.SetHue(hue);
    range.SetSaturation(saturation);
    range.SetLuminance(luminance);
    range.SetLatitude(latitude);

    const float lat = static_cast<float>(latitude);
    const auto y =
        static_cast<int32_t>(lat / 50.0f * static_cast<float>(128 - hueFuzziness) * 0.0078125f +
                             lat / 5.0f * static_cast<float>(hueFuzziness) * 0.0078125f);
    const vl::ClampedCubicSpline narrowHue = HueBump(hue, y);
    const vl::ClampedCubicSpline wideHue = HueBump(hue, 2.0 * y);
    const vl::ClampedCubicSpline sat = CentredBump(saturation, 2.0 * latitude);
    const int64_t lumWidth = int64_t{latitude} + int64_t{latitude} * lumaFuzziness / 128;
    const vl::ClampedCubicSpline lum = CentredBump(luminance, static_cast<double>(lumWidth));
    int32_t(&t)[vl::ColorToneRange::kTables][vl::ColorToneRange::kEntries] = range.data.tables;
    for (int k = 0; k < vl::ColorToneRange::kEntries; ++k) {
        t[0][k] = std::max(0, Sample(narrowHue, k));
        t[3][k] = std::clamp(Sample(wideHue, k), 0, 65535);
        t[1][k] = t[4][k] = Sample(sat, k);
        t[2][k] = t[5][k] = Sample(lum, k);
    }
}

vl::ColorToneRecord CColorToneMask::Record() const {
    vl::ColorToneRecord record;
    for (int i = 0; i < vl::ColorToneRecord::kRanges; ++i) {
        record.ranges[i] = ranges[i].data;
    }
    record.count = count;
    return record;
}
