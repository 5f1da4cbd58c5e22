#include "engines/portrait/SizeFactorFromImageSize.h"

#include <algorithm>
#include <limits>

int32_t SizeFactorFromImageSize(int32_t width, int32_t height, int32_t shift, bool clamp) {
    // Sides are widened first so that a shifted side cannot overflow.
    const int64_t scale = int64_t{1} << std::clamp(shift, 0, 31);
    const int64_t side = std::max(int64_t{height} * scale, int64_t{width} * scale);
    float f = static_cast<float>(side - 1500) * 65.0f / 2500.0f + 10.0f;
    if (clamp) {
        f = std::clamp(f, 10.0f, 100.0f);
    } else if (f <= 5.0f) {
        f = 5.0f;
    }
    // 2^31 is the first float past the 32-bit range.
    if (f >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(f);
}
