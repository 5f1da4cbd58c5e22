#pragma once
// The noise product's seven built-in presets ("Default", "One Stop", "Two Stops", "Three
// Stops", "Full noise reduction", "Extreme Noise", "Low Light"), each with twelve values at
// level -1: the ten engine parameters and 'stvO' and 'stvP', which presets of earlier
// versions carried and no parameter of this product declares.

#include <cstdint>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/presets/CPresetOwner.h"

namespace dusmere {

inline constexpr size_t kBuiltinPresetCount = 7;

// Appends the seven presets to presets, in table order: each with the owner, its name, the
// group name, its description, no file path, its id, its values in the order 'stvB',
// 'stvC', 'stvK', 'stvL', 'stvM', 'stvO', 'stvP', 'stvH', 'stvU', 'st4S', 'st4T', 'stEp'
// and marked built-in.
void RegisterNoisePresets(const std::u16string& groupName, CPresetOwner* owner,
                          std::vector<CPreset>& presets);

}  // namespace dusmere
