#pragma once
// The noise filter's values: the 21 rows of the session's value list (the ten engine
// parameters in four groups, the selected settings, the output options and the console
// flag) with their labels, scripting names, items and save masks; the key map that gives
// each engine parameter its engine id; and the rule that turns an engine range into a
// slider's range.

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "foundation/CValueList.h"

namespace dusmere {

inline constexpr size_t kParameterRowCount = 21;
inline constexpr int32_t kEngineParameterCount = 10;

// A slider's range as the value list holds it.
struct ParameterRange {
    int32_t scale = 100;
    int32_t step = 1;
    int32_t defaultValue = 0;
    int32_t max = 0;
    int32_t min = 0;
};

// (min, max, default) of each engine parameter, in id order.
using EngineRanges = std::array<int32_t, 3 * kEngineParameterCount>;

// The key map: each engine parameter's four-character key and its engine id. A std::map, so
// iterating it hands the engine its parameters in ascending key order.
std::map<int64_t, int32_t> NoiseEngineKeys();

// The range of the key's engine parameter with factor (100 for the sliders): max = factor,
// min and default scaled by factor / engine max, scale = engine max; in 32-bit integer
// arithmetic truncating toward zero. An engine max of 0 keeps the engine's min and
// default with scale 100. A key without engine id, or with an id outside 0..9, gives scale
// 100, step 1 and zeros.
ParameterRange EngineParameterRange(const std::map<int64_t, int32_t>& keys,
                                    const EngineRanges& ranges, int64_t key, int32_t factor);

// Appends, in table order, every row whose key the list does not hold yet, with its
// default at level -1, no current level, its flag word and items; the engine parameters
// take their ranges from range(key). Declaring into a list that holds them already adds
// nothing, so the values set since stay the ones found.
void DeclareNoiseParameters(CValueList& values,
                            const std::function<ParameterRange(int64_t)>& range);

}  // namespace dusmere
