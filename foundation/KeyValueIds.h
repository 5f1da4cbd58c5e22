#pragma once
// The tables of the randomize dialog: which slider varies which parameter, and which group
// each slider belongs to. Both are built once, before any code runs, and never change.

#include <cstdint>
#include <map>

namespace KD_RAND {
// A slider of the randomize dialog; 0 means "varied by no slider".
using value_id = int32_t;
// The group of sliders a slider belongs to.
using value_group = int32_t;
}  // namespace KD_RAND

// Parameter key (a four-character code as a value-model key) -> the slider that varies it.
// Keys not in the table are varied by no slider; no key maps to value id 9.
extern const std::map<int64_t, KD_RAND::value_id> KeyValueIds;
// Slider -> its group.
extern const std::map<KD_RAND::value_id, KD_RAND::value_group> ValueIdGroups;
