#pragma once
// One engine parameter's range as the engine reports it to its callers. Engines without a
// step of their own report step 1.

#include <cstdint>
#include <vector>

class CValueList;

struct ParameterRange {
    int32_t step = 1;
    int32_t defaultValue = 0;
    int32_t max = 0;
    int32_t min = 0;
    int32_t id = 0;

    // value clamped to [min, max] through the step: clamp(value x step, min x step,
    // max x step) / step. The products are formed in 64 bits so that no caller's value
    // can overflow them; for every value that fits they equal the 32-bit products.
    int32_t Clamp(int32_t value) const;
};

// One record per engine id 0 .. count - 1 in id order, from the first definition with that
// key, or {1, 0, 0, 0, id} for an id without one; empty without a list.
std::vector<ParameterRange> GetParameterRanges(const CValueList* values, int32_t count);
