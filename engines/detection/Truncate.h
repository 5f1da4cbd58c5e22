#pragma once
// Float to int32 conversions of coordinates: truncated toward zero like a cast, but kept
// inside the int32 range (a NaN gives 0), so odd scale factors or divisors never make an
// out-of-range conversion.

#include <algorithm>
#include <cstdint>

namespace qv::cvmodel {

inline int32_t TruncateToInt32(float value) {
    if (!(value == value)) {
        return 0;
    }
    // The largest floats below 2^31 and above -2^31 - 1 in magnitude that convert exactly.
    return static_cast<int32_t>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

}  // namespace qv::cvmodel
