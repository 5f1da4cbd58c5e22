/*
 * Holds the tables behind the film-grain drop-downs and writes a chosen item's row into a value
 * list. The Apply functions fall back to the caller's custom values for an item without a row. The
 * tracking code compares against the same tables, so a freshly applied preset counts as unchanged.
 */
#include "products/grain/FilmGrainChoices.h"

#include "foundation/FourCC.h"

namespace kelvadi {

using qv::FourCC;

// The order is shared with the columns of kTonePresets: row 1 there sets 'kdCs' to 10 and 'st4W'
// to 20.
const std::array<int64_t, kToneValueCount> kToneKeys = {
    FourCC("kdGp"), FourCC("kdBs"), FourCC("kdCs"), FourCC("st4X"), FourCC("st4W"),
    FourCC("kdBh"), FourCC("kdCh"), FourCC("kdDp"), FourCC("kdLp")};

const std::array<ToneValues, kToneRowCount> kTonePresets = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 10, 0, 20, 0, 0, 0, 0},
    {0, 0, 10, 0, 40, 0, 0, 0, 0},
    {0, 20, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, -20, 0, 0, 0},
}};

// Green/red first, then blue/yellow. The index is the result of TonerRow, not the drop-down item.
const std::array<ToningPair, kTonerRowCount> kTonerRows = {{
    {0, 0},
    {40, 40},
    {40, 20},
    {20, 30},
    {10, 10},
    {20, 50},
    {15, 40},
    {0, 35},
    {0, 20},
    {-10, 0},
    {-10, -100},
    {50, 0},
    {50, -50},
    {0, -50},
    {-50, 0},
    {-50, 50},
    {0, 50},
}};

const std::array<int32_t, kLensPresetCount> kLensHues = {0, 30, 45, 60, 120, 180, 240, 300};

const TonerKeys kShadowsToner = {FourCC("kdCz"), FourCC("kdTr"), FourCC("kdTb")};
const TonerKeys kHighlightsToner = {FourCC("keCz"), FourCC("keTr"), FourCC("keTb")};

// Writes only to entries the list already has; it never adds one.
void SetIfPresent(CValueList& values, int64_t key, int32_t value) {
    if (CValue* entry = values.Find(key))
        entry->SetValue(value);
}

int32_t TonerRow(int32_t toner) {
    if (toner < 0)
        return -1;
    if (toner < 12)
        return toner;
    // Items 12 and 18 have no row of their own and fall on the row of the item before them, 11 and
    // 16. Item 13 gives row 12, and "Custom", 19, gives 17, just past the last row.
    return toner < 18 ? toner - 1 : toner - 2;
}

ToneValues ReadToneValues(const CValueList& values) {
    ToneValues tone{};
    for (size_t i = 0; i < kToneValueCount; ++i) {
        const CValue* entry = values.Find(kToneKeys[i]);
        tone[i] = entry != nullptr ? entry->GetValue(entry->currentLevel) : 0;
    }
    return tone;
}

void ApplyToneChoice(CValueList& values, int32_t curveType, const ToneValues& custom) {
    const bool preset = curveType >= 0 && curveType < kToneRowCount;
    // Negative types and those past the table take the custom values as well.
    const ToneValues& tone = preset ? kTonePresets[curveType] : custom;
    for (size_t i = 0; i < kToneValueCount; ++i)
        SetIfPresent(values, kToneKeys[i], tone[i]);
}

void ApplyTonerChoice(CValueList& values, const TonerKeys& keys, int32_t toner,
                      const ToningPair& custom) {
    const int32_t row = TonerRow(toner);
    const ToningPair pair = row >= 0 && row < kTonerRowCount ? kTonerRows[row] : custom;
    SetIfPresent(values, keys.greenRed, pair.greenRed);
    SetIfPresent(values, keys.blueYellow, pair.blueYellow);
}

void ApplyLensChoice(CValueList& values, int32_t lensFilter, int32_t customHue) {
    const bool preset = lensFilter >= 0 && lensFilter < kLensPresetCount;
    // Items 0 to 7 index the hues directly, so item 4 writes 120; any other item writes customHue.
    SetIfPresent(values, FourCC("kdFc"), preset ? kLensHues[lensFilter] : customHue);
}

}  // namespace kelvadi
