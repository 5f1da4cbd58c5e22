/*
 * Turns parameter definitions into range records and clamps values to such a range.
 */
#include "compute/ParameterRange.h"

#include <algorithm>

#include "foundation/CValueList.h"

int32_t ParameterRange::Clamp(int32_t value) const {
    // Needs a step above 0 and min not above max. With step 5, min 0 and max 10, a value of 12
    // gives 60, clamped to 50, then 10.
    const int64_t clamped =
        std::clamp(int64_t{value} * step, int64_t{min} * step, int64_t{max} * step);
    return static_cast<int32_t>(clamped / step);
}

std::vector<ParameterRange> GetParameterRanges(const CValueList* values, int32_t count) {
    std::vector<ParameterRange> ranges;
    if (!values)
        return ranges;
    ranges.reserve(count);
    for (int32_t id = 0; id < count; ++id) {
        const CValue* d = values->Find(id);
        ranges.push_back(d ? ParameterRange{d->step, d->defaultValue, d->max, d->min, id}
                           : ParameterRange{1, 0, 0, 0, id});
    }
    return ranges;
}
