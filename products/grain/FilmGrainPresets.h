#pragma once
// The film-grain product's 85 built-in presets in six groups: the default, colour films,
// black-and-white films, grain effects, split toning and other effects. Each group is
// compiled in as a table of names, a table of descriptions and one flat table of (key, value)
// pairs in which a pair with key 0 ends a preset and carries its id (a four-character code).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/presets/CPresetOwner.h"

namespace kelvadi {

struct Pair {
    uint32_t key;
    int32_t value;
};

struct PresetGroup {
    std::span<const char16_t* const> names;
    std::span<const char16_t* const> descriptions;
    std::span<const Pair> pairs;
};

extern const PresetGroup kGenericPresets;
extern const PresetGroup kColorFilmPresets;
extern const PresetGroup kBlackWhitePresets;
extern const PresetGroup kGrainEffectPresets;
extern const PresetGroup kSplitTonePresets;
extern const PresetGroup kOtherEffectPresets;

// Appends the group's presets to presets: each with the owner, its name, the group name,
// its description, no file path, the id of its closing pair, its pairs as values at level
// -1 (no current level, in table order) and marked built-in. Reading stops once every
// named preset is made.
void RegisterPresetGroup(const PresetGroup& group, const std::u16string& groupName,
                         CPresetOwner* owner, std::vector<CPreset>& presets);

}  // namespace kelvadi
