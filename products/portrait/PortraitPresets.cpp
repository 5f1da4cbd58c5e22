/*
 * Builds the built-in presets from one flat list of key and value pairs. RegisterPortraitPresets
 * walks the list, gathering values into a preset until a pair with key 0 closes it, then fills in
 * the texts and appends it. Names and descriptions sit in a second table matched purely by
 * position, so both tables must keep the same preset order.
 */
#include "products/portrait/PortraitPresets.h"

#include <iterator>

#include "foundation/FourCC.h"

namespace velisse {

namespace {

// One pair of the preset table: a value of the preset being built, or, with key 0, the end
// of a preset with its id as the value.
struct PresetPair {
    int64_t key;
    // In a closing pair this holds the four-character id, which fits because its characters are
    // plain ASCII and leave the top bit clear.
    int32_t value;
};

// Taking an array of five chars admits just four-character codes plus the terminator; a literal of
// another length does not compile.
constexpr int64_t K(const char (&code)[5]) {
    return qv::FourCC(code);
}

// clang-format off
constexpr PresetPair kPairs[] = {
    {K("vlMk"), 1}, {K("vlMn"), 1}, {K("stvB"), 20}, {K("stvN"), 0}, {K("stvO"), 0},
    {K("stvP"), 0}, {K("stnU"), 20}, {K("stvM"), 0}, {K("kdBl"), 0}, {K("stsS"), 0},
    {K("st4V"), 0}, {K("vlHu"), 0}, {K("st4X"), 0}, {K("st4W"), 0}, {K("stnS"), 100},
    {K("stnF"), 0}, {K("stnP"), 0}, {0, K("setA")},
    {K("stvB"), 20}, {K("stvN"), 0}, {K("stvO"), 6}, {K("stvP"), 10}, {K("stnU"), 20},
    {K("stnS"), 100}, {K("stnF"), 0}, {K("stnP"), 0}, {0, K("setB")},
    {K("stvB"), 30}, {K("stvN"), 0}, {K("stvO"), 12}, {K("stvP"), 18}, {K("stnU"), 24},
    {K("stnS"), 100}, {K("stnF"), 0}, {K("stnP"), 0}, {0, K("setC")},
    {K("stvB"), 40}, {K("stvN"), 10}, {K("stvO"), 20}, {K("stvP"), 20}, {K("stnU"), 30},
    {K("stnS"), 100}, {K("stnF"), 0}, {K("stnP"), 0}, {0, K("setE")},
    {K("vlEe"), 1}, {K("stUM"), 0}, {K("stvM"), 32}, {K("kdBl"), 24}, {K("stsS"), 10},
    {K("vlHu"), 0}, {K("st4V"), 0}, {K("st4X"), 2}, {K("st4W"), 10}, {0, K("setG")},
    {K("vlEe"), 1}, {K("stUM"), 100}, {K("stvM"), 8}, {K("kdBl"), 0}, {K("stsS"), 0},
    {K("vlHu"), 0}, {K("st4V"), 4}, {K("st4X"), 4}, {K("st4W"), 10}, {0, K("setH")},
    {K("vlEe"), 1}, {K("stUM"), 0}, {K("stvM"), 8}, {K("kdBl"), 8}, {K("stsS"), 0},
    {K("vlHu"), 0}, {K("st4V"), -8}, {K("st4X"), 10}, {K("st4W"), 16}, {0, K("setJ")},
    {K("vlEe"), 1}, {K("stUM"), 0}, {K("stvM"), 8}, {K("stsS"), 10}, {K("kdBl"), 0},
    {K("vlHu"), 0}, {K("st4V"), 4}, {K("st4X"), -6}, {K("st4W"), 10}, {0, K("setL")},
};
// clang-format on
static_assert(std::size(kPairs) == 85);

struct PresetText {
    const char16_t* name;
    const char16_t* description;
};

// Entry n belongs to the nth closing pair. Adding a preset means extending the pairs, this table,
// kBuiltinPresetCount and the asserted pair count together.
const PresetText kTexts[kBuiltinPresetCount] = {
    {u"Default", u"Default settings applied to whole image with skin tones selection set to Auto"},
    {u"Smoothing: Normal", u"Slightly more aggressive smoothing than default settings"},
    {u"Smoothing: Medium", u"Slightly more aggressive than Normal"},
    {u"Smoothing: Strong", u"Slightly more aggressive than Medium"},
    {u"Enhance: Glamour", u"Glamour settings applied to whole image for a soft, contrasty look"},
    {u"Enhance: Tones", u"Tonal enhancements applied to selected skin tones only"},
    {u"Enhance: High Key", u"Enhancements to achieve a typical high key look"},
    {u"Enhance: Low Key", u"Enhancements to achieve more of a typical low key look"},
};

}  // namespace

void RegisterPortraitPresets(const std::u16string& groupName, CPresetOwner* owner,
                             std::vector<CPreset>& presets) {
    // Counts the presets closed so far and picks the row of kTexts.
    size_t index = 0;
    CPreset preset;
    for (const PresetPair& pair : kPairs) {
        // For 'setB', eight pairs are collected as entries before the ninth, with key 0, completes
        // the preset.
        if (pair.key != 0) {
            preset.entries.push_back(CValueData(pair.key, pair.value));
            continue;
        }
        preset.SetPresetOwner(owner);
        preset.name = kTexts[index].name;
        preset.group = groupName;
        preset.description = kTexts[index].description;
        preset.id = static_cast<uint32_t>(pair.value);
        preset.builtIn = true;
        presets.push_back(std::move(preset));
        // The moved-from preset is replaced by a fresh one so that no entries or texts carry over
        // into the next.
        preset = CPreset();
        // Stopping at the last text keeps index inside kTexts; pairs after the eighth closing pair
        // would be ignored.
        if (++index == kBuiltinPresetCount) {
            break;
        }
    }
}

}  // namespace velisse
