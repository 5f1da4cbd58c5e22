/*
 * Compares the values in a list with the table row of the chosen drop-down item and, when they
 * differ, stores them as the custom ones and switches the item to "Custom". Each function reads
 * everything first and writes last. The stored values are what the Apply functions of
 * FilmGrainChoices write back when "Custom" is chosen.
 */
#include "products/grain/CustomChoiceTracking.h"

#include "foundation/FourCC.h"

namespace kelvadi {

namespace {

using qv::FourCC;

constexpr int64_t kCurveType = FourCC("kdTc");
constexpr int64_t kLensFilter = FourCC("kdFp");
constexpr int64_t kLensHue = FourCC("kdFc");

int32_t Read(const CValue& value) {
    return value.GetValue(value.currentLevel);
}

}  // namespace

void TrackCustomTone(CValueList& values, ToneValues& custom) {
    CValue* curveType = values.Find(kCurveType);
    if (curveType == nullptr)
        return;
    const int32_t type = Read(*curveType);
    // A tone value missing from the list reads as 0 and can therefore differ from its row.
    const ToneValues current = ReadToneValues(values);
    const bool hasRow = type >= 0 && type < kToneRowCount;
    if (hasRow && current == kTonePresets[type])
        return;
    // On "Custom" this runs at each call, so the remembered values follow later moves.
    custom = current;
    curveType->SetValue(kCustomToneType);
}

bool TrackToner(CValueList& values, const TonerKeys& keys, ToningPair& custom) {
    CValue* toner = values.Find(keys.toner);
    const CValue* greenRed = values.Find(keys.greenRed);
    const CValue* blueYellow = values.Find(keys.blueYellow);
    if (toner == nullptr || greenRed == nullptr || blueYellow == nullptr)
        return false;
    const int32_t row = TonerRow(Read(*toner));
    const ToningPair pair{Read(*greenRed), Read(*blueYellow)};
    // Row 0 ("None") is the pair (0, 0), so a "None" toner with both values at 0 stays too.
    if (row >= 0 && row < kTonerRowCount && pair == kTonerRows[row])
        return false;
    // Toner 1 has the row (40, 40): with green/red moved to 35, (35, 40) is remembered and the
    // toner becomes 19.
    custom = pair;
    toner->SetValue(kCustomToner);
    return true;
}

void TrackLensFilter(CValueList& values, int32_t& customHue) {
    CValue* filter = values.Find(kLensFilter);
    const CValue* hue = values.Find(kLensHue);
    if (filter == nullptr || hue == nullptr)
        return;
    const int32_t item = Read(*filter);
    // Item 2 has hue 45, so a hue of 50 is off the preset and becomes the custom one.
    const bool offPreset = item >= 0 && item < kLensPresetCount && Read(*hue) != kLensHues[item];
    if (!offPreset && item != kCustomLensFilter && item != kInitialLensFilter)
        return;
    customHue = Read(*hue);
    filter->SetValue(kCustomLensFilter);
}

}  // namespace kelvadi
