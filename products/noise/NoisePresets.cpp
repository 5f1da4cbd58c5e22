/*
 * Turns a constant table of presets into CPreset objects and appends them to the caller's vector.
 * A table row stores only numbers; the key of each number comes from the shared array kKeys at the
 * same index, so both orders have to agree. Entries already in the vector are neither searched nor
 * replaced, so a second call on the same vector adds the presets again.
 */
#include "products/noise/NoisePresets.h"

#include <array>

#include "foundation/FourCC.h"

namespace dusmere {

namespace {

constexpr size_t kValueCount = 12;

// The keys of every preset's values, in their stored order.
constexpr std::array<uint32_t, kValueCount> kKeys = {
    qv::FourCC("stvB"), qv::FourCC("stvC"), qv::FourCC("stvK"), qv::FourCC("stvL"),
    qv::FourCC("stvM"), qv::FourCC("stvO"), qv::FourCC("stvP"), qv::FourCC("stvH"),
    qv::FourCC("stvU"), qv::FourCC("st4S"), qv::FourCC("st4T"), qv::FourCC("stEp")};

struct BuiltinPreset {
    uint32_t id;
    const char16_t* name;
    const char16_t* description;
    // Matched to kKeys by position: in 'setJ' the 20 at index 1 belongs to 'stvC' and the 50 at
    // index 11 to 'stEp'. A row with fewer than twelve numbers would still compile, with zeros
    // filling the end.
    std::array<int32_t, kValueCount> values;
};

// clang-format off
const BuiltinPreset kPresets[] = {
    {qv::FourCC("setA"), u"Default", u"Default settings suitable for most conditions",
     {0, 0, 75, 80, 75, 100, 100, 20, 0, 20, 30, 0}},
    {qv::FourCC("setB"), u"One Stop", u"One ISO Stop noise reduction",
     {0, 0, 50, 60, 25, 100, 100, 20, 0, 20, 30, 0}},
    {qv::FourCC("setC"), u"Two Stops", u"Two ISO Stops noise reduction",
     {0, 0, 75, 80, 50, 100, 100, 20, 0, 30, 30, 0}},
    {qv::FourCC("setD"), u"Three Stops", u"Three ISO Stops noise reduction",
     {0, 0, 85, 95, 75, 100, 100, 20, 0, 50, 40, 0}},
    {qv::FourCC("setF"), u"Full noise reduction", u"Full noise removal resulting in smoother surfaces",
     {0, 0, 100, 100, 100, 100, 100, 20, 0, 20, 30, 0}},
    {qv::FourCC("setE"), u"Extreme Noise", u"Optimized for Extremely noisy images",
     {20, 10, 85, 100, 75, 100, 100, 30, 40, 75, 50, 0}},
    {qv::FourCC("setJ"), u"Low Light", u"Optimized for Low light shots",
     {0, 20, 85, 100, 50, 100, 100, 20, 0, 20, 30, 50}},
};
// clang-format on
static_assert(std::size(kPresets) == kBuiltinPresetCount);

}  // namespace

void RegisterNoisePresets(const std::u16string& groupName, CPresetOwner* owner,
                          std::vector<CPreset>& presets) {
    for (const BuiltinPreset& row : kPresets) {
        // Made anew for each row, because the push_back below moves it away.
        CPreset preset;
        preset.SetPresetOwner(owner);
        preset.name = row.name;
        preset.group = groupName;
        preset.description = row.description;
        preset.id = row.id;
        for (size_t i = 0; i < kValueCount; ++i) {
            preset.entries.push_back(CValueData(kKeys[i], row.values[i]));
        }
        preset.builtIn = true;
        presets.push_back(std::move(preset));
    }
}

}  // namespace dusmere
