#pragma once
// The fixed tables by which the film-grain window's drop-downs turn a choice into parameter
// values (curve type, toner, lens filter), and the values the window remembers for the
// "Custom" items of those drop-downs. A choice without a table row writes the remembered
// custom values back.

#include <array>
#include <cstdint>

#include "foundation/CValueList.h"

namespace kelvadi {

// The nine tone values in the order of the curve-type table's columns: mid point, shadows
// brightness, shadows contrast, midtones brightness, midtones contrast, highlights
// brightness, highlights contrast, dark point, light point.
inline constexpr size_t kToneValueCount = 9;
using ToneValues = std::array<int32_t, kToneValueCount>;
extern const std::array<int64_t, kToneValueCount> kToneKeys;

// Curve types 0 "Linear" .. 4 "Restore Hightlights" have a row; 5 and 6 "Custom" have none.
inline constexpr int32_t kToneRowCount = 5;
inline constexpr int32_t kCustomToneType = 6;
extern const std::array<ToneValues, kToneRowCount> kTonePresets;

// A toner's (green/red, blue/yellow) pair.
struct ToningPair {
    int32_t greenRed = 0;
    int32_t blueYellow = 0;
    bool operator==(const ToningPair&) const = default;
};
inline constexpr int32_t kTonerRowCount = 17;
inline constexpr int32_t kCustomToner = 19;
extern const std::array<ToningPair, kTonerRowCount> kTonerRows;
// The row of a toner item: the item for items below 12, one less from 12 to 17 and two less
// from 18 (the two items with empty labels share the rows of "Red" and "Yellow"). Rows 17
// and above ("Custom") have no table entry; a negative item gives -1.
int32_t TonerRow(int32_t toner);

// Hues of the lens filter items 0 "Red" .. 7 "Magenta" in degrees.
inline constexpr int32_t kLensPresetCount = 8;
inline constexpr int32_t kCustomLensFilter = 9;
extern const std::array<int32_t, kLensPresetCount> kLensHues;

// What the window remembers for the "Custom" items.
struct CustomChoices {
    ToneValues tone{};
    int32_t lensHue = 0;
    ToningPair shadows;
    ToningPair highlights;
};

// The two toners the window tracks: the shadows ('kdCz', 'kdTr', 'kdTb') and the highlights
// ('keCz', 'keTr', 'keTb').
struct TonerKeys {
    int64_t toner;
    int64_t greenRed;
    int64_t blueYellow;
};
extern const TonerKeys kShadowsToner;
extern const TonerKeys kHighlightsToner;

// Sets the value at its current level and the default level, when the list holds it.
void SetIfPresent(CValueList& values, int64_t key, int32_t value);

// The nine tone values of the list (0 for a key it lacks).
ToneValues ReadToneValues(const CValueList& values);

// Writes the choice's values at each value's current level and the default level; values
// the list lacks are not touched.
void ApplyToneChoice(CValueList& values, int32_t curveType, const ToneValues& custom);
void ApplyTonerChoice(CValueList& values, const TonerKeys& keys, int32_t toner,
                      const ToningPair& custom);
void ApplyLensChoice(CValueList& values, int32_t lensFilter, int32_t customHue);

}  // namespace kelvadi
