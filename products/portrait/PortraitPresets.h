#pragma once
// The portrait product's eight built-in presets ("Default", three smoothing strengths and
// four enhancement looks), each with its values at level -1 in their stored order.

#include <cstdint>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/presets/CPresetOwner.h"

namespace velisse {

inline constexpr size_t kBuiltinPresetCount = 8;

// Appends the eight presets to presets, in table order ('setA', 'setB', 'setC', 'setE',
// 'setG', 'setH', 'setJ', 'setL'): each with the owner, its name, the group name, its
// description, no file path, its id, its values (current level -1) and marked built-in.
void RegisterPortraitPresets(const std::u16string& groupName, CPresetOwner* owner,
                             std::vector<CPreset>& presets);

}  // namespace velisse
