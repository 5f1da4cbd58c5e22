/*
 * Builds the noise filter's value list from one constant table and converts raw engine ranges to
 * slider ranges. DeclareNoiseParameters walks the table, skips each key the list already holds and
 * has MakeValue turn the row into a CValue. Rows marked engine take their limits from the caller's
 * callback, the others from the table. NoiseEngineKeys and EngineParameterRange give a caller what
 * that callback needs.
 */
#include "products/noise/NoiseParameters.h"

#include <span>

#include "foundation/FourCC.h"

namespace dusmere {

namespace {

constexpr int64_t Key(const char (&code)[5]) {
    return qv::FourCC(code);
}

// Output options are kept out of presets, the history, bracketing and the scripting value
// list (bits 16, 19, 20, 22 and 23); the console flag out of every category.
constexpr uint32_t kOutputOptionsMask = 0xD90000;
constexpr uint32_t kConsoleMask = 0x1FF0000;

// The group entries' keys are plain numbers.
constexpr int64_t kNoiseLevelGroup = 10;
constexpr int64_t kEnhancementGroup = 11;
constexpr int64_t kNoiseReductionGroup = 12;
constexpr int64_t kDetailProtectionGroup = 13;
constexpr int64_t kOutputGroup = 5;

// One declared value. engine: the range comes from the engine (min..scale unused).
struct Row {
    int64_t key;
    const char16_t* label;
    const char16_t* longLabel;  // also the short label
    const char16_t* valueName;
    bool engine;
    int32_t min;
    int32_t max;
    int32_t defaultValue;
    int32_t step;
    int32_t scale;
    int32_t kind;
    int32_t scope;  // 0 root, 1 group, 2 member
    // Key of the group row that a member belongs to, -1 for rows of scope 0 and 1. The engine rows
    // stand before their group rows, so a group may still be absent from the list when its member
    // is appended.
    int64_t group;
    uint32_t flags;
};

// clang-format off
constexpr Row kRows[] = {
    {Key("stvB"), u"Luminance", u"Luminance Noise Level", u"LuminanceAdjustment", true, 0, 0, 0, 0, 0, 0, 2, kNoiseLevelGroup, 0},
    {Key("stvC"), u"Color", u"Color Noise Level", u"ColorAdjustment", true, 0, 0, 0, 0, 0, 0, 2, kNoiseLevelGroup, 0},
    {Key("stvK"), u"Luminance", u"Luminance Noise Reduction", u"LuminanceReduction", true, 0, 0, 0, 0, 0, 1, 2, kNoiseReductionGroup, 0},
    {Key("stvL"), u"Color", u"Color Noise Reduction", u"ColorReduction", true, 0, 0, 0, 0, 0, 1, 2, kNoiseReductionGroup, 0},
    {Key("st4S"), u"Luminance", u"Luminance Detail Protection", u"LuminanceDetailProtection", true, 0, 0, 0, 0, 0, 0, 2, kDetailProtectionGroup, 0},
    {Key("st4T"), u"Color", u"Color Detail Protection", u"ColorDetailProtection", true, 0, 0, 0, 0, 0, 0, 2, kDetailProtectionGroup, 0},
    {Key("stvH"), u"Sharpening", u"Sharpening", u"Sharpening", true, 0, 0, 0, 0, 0, 0, 2, kEnhancementGroup, 0},
    {Key("stvU"), u"Detail", u"Detail", u"Contrast", true, 0, 0, 0, 0, 0, 0, 2, kEnhancementGroup, 0},
    {Key("stEp"), u"Light", u"Light", u"Exposure", true, 0, 0, 0, 0, 0, 1, 2, kNoiseReductionGroup, 0},
    {Key("stvM"), u"Fine Detail", u"Fine Detail Noise Reduction", u"HighFreqReduction", true, 0, 0, 0, 0, 0, 1, 2, kNoiseReductionGroup, 0},
    {Key("stvS"), u"Filter Settings", u"Filter Settings", u"", false, 0, 40, 0, 1, 0, 0, 0, -1, 0},
    {kNoiseLevelGroup, u"Noise Level Adjustment", u"Noise Level Adjustment", u"NoiseLevel", false, -1, 1, 0, 1, 100, 0, 1, -1, 0},
    {kEnhancementGroup, u"Enhancement", u"Enhancement", u"DetailEnhancement", false, -1, 1, 0, 1, 100, 0, 1, -1, 0},
    {kNoiseReductionGroup, u"Noise Reduction", u"Noise Reduction", u"NoiseReduction", false, -1, 1, 0, 1, 100, 0, 1, -1, 0},
    {kDetailProtectionGroup, u"Detail Protection", u"Detail Protection", u"DetailProtection", false, -1, 1, 0, 1, 100, 0, 1, -1, 0},
    {kOutputGroup, u"Output Options", u"Output Options", u"", false, -1, 1, 0, 1, 100, 0, 1, -1, kOutputOptionsMask},
    {Key("vlMt"), u"Convert Skin Tones Mask To Transparency", u"Convert Skin Tones Mask To Transparency", u"SkinTonesMaskToTransparency", false, 0, 1, 0, 1, 100, 0, 2, kOutputGroup, kOutputOptionsMask},
    {Key("pdOu"), u"Output On New Layer", u"Output On New Layer", u"", false, 0, 2, 0, 1, 100, 4, 2, kOutputGroup, kOutputOptionsMask},
    {Key("pdNo"), u"Mask Skin", u"New Layer Opacity", u"", false, 0, 100, 100, 1, 100, 0, 2, kOutputGroup, kOutputOptionsMask},
    {Key("pdOt"), u"Output Type", u"Output Type", u"", false, 0, 1, 0, 1, 100, 4, 2, kOutputGroup, kOutputOptionsMask},
    {Key("cnRn"), u"Run From Console", u"Run From Console", u"RunFromConsole", false, 0, 1, 0, 1, 100, 0, 1, -1, kConsoleMask},
};
// clang-format on
static_assert(std::size(kRows) == kParameterRowCount);

struct EngineKey {
    int64_t key;
    int32_t id;
};

// An id is also the index of the parameter's triple in EngineRanges. A row marked engine whose key
// has no entry here would get the fallback range from EngineParameterRange, with min and max both
// 0.
constexpr EngineKey kEngineKeys[] = {
    {Key("stvB"), 0}, {Key("stvC"), 1}, {Key("stvK"), 2}, {Key("stvL"), 3}, {Key("st4S"), 4},
    {Key("st4T"), 5}, {Key("stvH"), 6}, {Key("stvU"), 7}, {Key("stEp"), 8}, {Key("stvM"), 9},
};

struct Items {
    int64_t key;
    std::span<const char16_t* const> labels;
};

// One label for each integer in the row's range: 'pdOu' runs from 0 to 2 and has three, 'pdOt'
// from 0 to 1 and has two. Another label needs a larger max in kRows.
constexpr const char16_t* kOutputItems[] = {u"Current Layer", u"New Layer", u"New Document"};
constexpr const char16_t* kOutputTypeItems[] = {u"Current Preview", u"All Previews"};
constexpr Items kItems[] = {{Key("pdOu"), kOutputItems}, {Key("pdOt"), kOutputTypeItems}};

CValue MakeValue(const Row& row, const std::function<ParameterRange(int64_t)>& range) {
    // ParameterRange lists its fields in the reverse order of Row, from scale to min. All are
    // int32_t, so a swapped pair would still compile.
    ParameterRange limits{row.scale, row.step, row.defaultValue, row.max, row.min};
    if (row.engine) {
        limits = range(row.key);
    }
    CValue value(row.key, row.label, row.longLabel, row.longLabel, limits.min, limits.max,
                 limits.defaultValue, limits.step, limits.scale, row.kind, row.scope, row.group, -1,
                 row.valueName, false);
    value.categoryFlags = row.flags;
    for (const Items& items : kItems) {
        if (items.key == row.key) {
            for (const char16_t* label : items.labels) {
                value.AddItem(label);
            }
        }
    }
    return value;
}

}  // namespace

std::map<int64_t, int32_t> NoiseEngineKeys() {
    std::map<int64_t, int32_t> keys;
    for (const EngineKey& entry : kEngineKeys) {
        keys.emplace(entry.key, entry.id);
    }
    return keys;
}

ParameterRange EngineParameterRange(const std::map<int64_t, int32_t>& keys,
                                    const EngineRanges& ranges, int64_t key, int32_t factor) {
    const auto found = keys.find(key);
    // A negative id has to be turned away before the cast to size_t, which would make it a huge
    // index.
    if (found == keys.end() || found->second < 0 || found->second >= kEngineParameterCount) {
        return {};
    }
    // Three numbers per id: id 3 reads elements 9, 10 and 11.
    const size_t at = static_cast<size_t>(found->second) * 3;
    const int32_t min = ranges[at];
    const int32_t max = ranges[at + 1];
    const int32_t defaultValue = ranges[at + 2];
    // Avoids the division by zero below; factor has no effect on this result.
    if (max == 0) {
        return {100, 1, defaultValue, 0, min};
    }
    // With min -50, max 200, default 30 and factor 100, the slider gets default 3000 / 200 = 15,
    // min -5000 / 200 = -25, max 100 and scale 200. Multiplying comes first because 30 / 200 alone
    // would truncate to 0. The products must fit in 32 bits: at factor 100, min and default have
    // to stay within about 21 million.
    return {max, 1, factor * defaultValue / max, factor, factor * min / max};
}

void DeclareNoiseParameters(CValueList& values,
                            const std::function<ParameterRange(int64_t)>& range) {
    for (const Row& row : kRows) {
        // The test comes before MakeValue, so range is not called for a row that is already there,
        // and that row keeps its old limits even if the engine's ranges differ now.
        if (!values.Find(row.key)) {
            values.entries.push_back(MakeValue(row, range));
        }
    }
}

}  // namespace dusmere
