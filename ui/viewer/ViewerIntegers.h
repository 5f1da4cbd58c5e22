#pragma once
// Float to integer for screen positions and zoom ratios: truncation toward zero as a cast
// does, but a NaN gives 0 and a value beyond the int32 range gives the nearest end of it, so
// an origin that was never set or a runaway zoom can never turn into undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t TruncateToInt32(float value) {
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in float; every float below it truncates into range.
    constexpr float kLimit = 2147483648.0f;
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
