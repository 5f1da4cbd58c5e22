/*
 * Builds the film-grain filter's value list from three constant tables and pairs the filter's
 * values with the engine parameters they feed. DeclareFilmGrainParameters passes the session,
 * engine and tab rows in that order to Declare, which turns a row into a CValue with the MakeValue
 * overload for its type and appends it if the key is new. Engine rows hold just the product's
 * side; their numbers are fetched from the engine's table by key, with kControlRanges replacing
 * the limits of two of them. Drop-down labels are joined by key as well, from kItems.
 * FilmGrainEngineKeys walks the same engine rows, so both results follow one table.
 */
#include "products/grain/FilmGrainParameters.h"

#include <span>

#include "engines/grain/KDParameterTable.h"
#include "foundation/FourCC.h"

namespace kelvadi {

namespace {

namespace kd = qv::filter::processor::kd;

// The array bound of 5 is four characters and the terminator, so a code of any other length does
// not compile. The result is widened to the 64-bit type that keys and groups use.
constexpr int64_t Key(const char (&code)[5]) {
    return qv::FourCC(code);
}

// Output options are kept out of presets, the history, bracketing and the scripting value
// list (bits 16, 19, 20, 22 and 23); the console flag out of every category.
constexpr uint32_t kOutputOptionsMask = 0xD90000;
// Bits 16 to 24 are all set: the five bits of kOutputOptionsMask and also 17, 18, 21 and 24.
constexpr uint32_t kConsoleMask = 0x1FF0000;

// What the product shows of a value: its key, scripting name, labels and control kind.
struct Shown {
    int64_t key;
    const char16_t* valueName;
    const char16_t* label;
    const char16_t* shortLabel;
    const char16_t* longLabel;
    // The rows of kind 4 are exactly the nine keys that have labels in kItems, so a new row of
    // that kind needs an entry there too.
    int32_t kind;
};

// A value of the product's own, which reaches no engine parameter, declared whole: the CValue
// fields and its save mask.
struct OwnRow : Shown {
    // The tables initialize rows as flat lists: the first six entries fill the Shown base, the
    // rest fill these members in order. Neighbouring members share a type, so reordering them
    // would shift the columns without a compile error.
    int32_t min;
    int32_t max;
    int32_t defaultValue;
    int32_t step;
    int32_t scale;
    int32_t role;
    // Can hold the key of another row: 'pdOp' has 5, the key of "Output Options", and engine rows
    // name a tab such as 'kdS1'. The tab rows themselves have -1.
    int64_t group;
    int64_t secondId;
    // Goes into the value's categoryFlags; engine rows have no such column.
    uint32_t saveMask;
};

// A value that feeds the engine parameter of the same key: the product adds its scripting
// name, labels, control kind, role and group; the range, default, step and scale are the
// engine's declaration (KDParameterTable). Their save mask is 0.
struct EngineRow : Shown {
    int32_t role;
    int64_t group;
    int64_t secondId;
};

// The film-grain filter's values in declaration order: the output and session options, the
// 78 filter parameters and the five tab groups.
// clang-format off
constexpr OwnRow kSessionRows[] = {
    {Key("stvS"), u"", u"Filter Settings", u"Filter Settings", u"Filter Settings", 0, 0, 40, 0, 1, 0, 0, -1, -1, 0},
    {5, u"", u"Output Options", u"Output Options", u"Output Options", 0, -1, 1, 0, 1, 100, 1, -1, -1, kOutputOptionsMask},
    {Key("pdOu"), u"", u"Output On New Layer", u"Output On New Layer", u"Output On New Layer", 4, 0, 1, 0, 1, 100, 2, 5, -1, kOutputOptionsMask},
    {Key("pdOp"), u"OutputAllPreviews", u"Ouput\nAll", u"Ouput\nAll", u"Ouput\nAll", 0, 0, 1, 0, 1, 100, 2, 5, -1, kOutputOptionsMask},
    {Key("pdNo"), u"", u"New Layer Opacity", u"New Layer Opacity", u"New Layer Opacity", 0, 0, 100, 100, 1, 100, 2, 5, -1, kOutputOptionsMask},
    {Key("pdOt"), u"", u"Output Type", u"Output Type", u"Output Type", 4, 0, 1, 0, 1, 100, 2, 5, -1, kOutputOptionsMask},
    {Key("cnRn"), u"RunFromConsole", u"Run From Console", u"Run From Console", u"Run From Console", 0, 0, 1, 0, 1, 100, 1, -1, -1, kConsoleMask},
};

// The order here is the order in the value list and in FilmGrainEngineKeys. A row's key must be
// one the engine declares, since its range and default are looked up by it. Labels do not identify
// a row: 'kdHr', 'kdMr' and 'kdBr' all show "Reds" and differ in key, value name and long label.
constexpr EngineRow kEngineRows[] = {
    {Key("kdGs"), u"GrainStyle", u"Grain Style", u"Grain Style", u"Grain Style", 4, 2, Key("kdS1"), -1},
    {Key("kdGd"), u"GrainDensity", u"Grain Density:", u"Grain Density", u"Grain Density", 4, 2, Key("kdS1"), -1},
    {Key("kdAr"), u"AutoResolution", u"Auto Resolution and Image Blur", u"Auto Resolution and Image Blur", u"Auto Resolution and Image Blur", 0, 2, Key("kdS1"), -1},
    {Key("kdFf"), u"FilmFormat", u"Film Format:", u"Film Format", u"Film Format", 4, 2, Key("kdS1"), -1},
    {Key("st4L"), u"BlueYellow", u"Blue/Yellow:", u"Blue/Yellow", u"Blue/Yellow Grain Balance", 0, 2, Key("kdS1"), -1},
    {Key("st4F"), u"GreenRed", u"Green/Red:", u"Green/Red", u"Green/Red Grain Balance", 0, 2, Key("kdS1"), -1},
    {Key("kdBl"), u"ImageBlur", u"Image Blur:", u"Image Blur", u"Image Blur", 0, 2, Key("kdS1"), -1},
    {Key("stvK"), u"Luminance", u"Luminance:", u"Luminance", u"Luminance Grain", 0, 2, Key("kdS1"), -1},
    {Key("stvL"), u"Color", u"Color:", u"Color", u"Color Grain", 0, 2, Key("kdS1"), -1},
    {Key("st4B"), u"Shadows", u"Shadows:", u"Shadows", u"Shadows Grain Amount", 0, 2, Key("kdS1"), -1},
    {Key("st4C"), u"Midtones", u"Midtones:", u"Midtones", u"Midtones Grain Amount", 0, 2, Key("kdS1"), -1},
    {Key("st4E"), u"Highlights", u"Highlights:", u"Highlights", u"Highlights Grain Amount", 0, 2, Key("kdS1"), -1},
    {Key("stvQ"), u"DarkLight", u"Dark/Light:", u"Dark/Light", u"Dark/Light Grain Balance", 0, 2, Key("kdS1"), -1},
    {Key("stvM"), u"Fine", u"Fine:", u"Fine", u"Fine Grain", 2, 2, Key("kdS1"), -1},
    {Key("stvN"), u"Medium", u"Medium:", u"Medium", u"Medium Grain", 2, 2, Key("kdS1"), -1},
    {Key("stvO"), u"Large", u"Large:", u"Large", u"Large Grain", 2, 2, Key("kdS1"), -1},
    {Key("kdRs"), u"Resolution", u"Resolution:", u"Resolution", u"Resolution", 0, 2, Key("kdS1"), -1},
    {Key("kdTc"), u"CurveType", u"Curve Type:", u"Curve Type", u"Curve Type", 4, 2, Key("kdS2"), -1},
    {Key("kdBs"), u"ShadowsBrightness", u"Brightness:", u"Brightness", u"Shadows Brightness", 0, 2, Key("kdS2"), -1},
    {Key("kdCs"), u"ShadowsContrast", u"Contrast:", u"Contrast", u"Shadows Contrast", 0, 2, Key("kdS2"), -1},
    {Key("st4X"), u"MidtonesBrightness", u"Brightness:", u"Brightness", u"Midtones Brightness", 0, 2, Key("kdS2"), -1},
    {Key("st4W"), u"MidtonesContrast", u"Contrast:", u"Contrast", u"Midtones Contrast", 0, 2, Key("kdS2"), -1},
    {Key("kdBh"), u"HighlightsBrightness", u"Brightness:", u"Brightness", u"Highlights Brightness", 0, 2, Key("kdS2"), -1},
    {Key("kdCh"), u"HighlightsContrast", u"Contrast:", u"Contrast", u"Highlights Contrast", 0, 2, Key("kdS2"), -1},
    {Key("kdGp"), u"MidPoint", u"Mid Point:", u"Mid Point", u"Mid Point", 0, 2, Key("kdS2"), -1},
    {Key("kdLt"), u"LumaColorsToneBalance", u"Luma/Colors:", u"Luma/Colors", u"Luma Only/Colors Tone Adjustment Balance", 0, 2, Key("kdS2"), -1},
    {Key("kdDp"), u"darkPoint", u"dark Point", u"dark Point", u"dark Point", 0, 0, 0, 0},
    {Key("kdLp"), u"LightPoint", u"Light Point", u"Light Point", u"Light Point", 0, 0, 0, 0},
    {Key("kdMs"), u"MasterSaturation", u"Saturation:", u"Saturation", u"Master Saturation", 0, 2, Key("kdS3"), -1},
    {Key("kdMh"), u"MasterHue", u"Hue:", u"Hue", u"Master Hue", 0, 2, Key("kdS3"), -1},
    {Key("kdHr"), u"RedHue", u"Reds:", u"Reds", u"Reds Hue", 0, 2, Key("kdS3"), -1},
    {Key("kdHy"), u"YellowHue", u"Yellows:", u"Yellows", u"Yellows Hue", 0, 2, Key("kdS3"), -1},
    {Key("kdHg"), u"GreenHue", u"Greens:", u"Greens", u"Greens Hue", 0, 2, Key("kdS3"), -1},
    {Key("kdHc"), u"CyanHue", u"Cyans:", u"Cyans", u"Cyans Hue", 0, 2, Key("kdS3"), -1},
    {Key("kdHb"), u"BlueHue", u"Blues:", u"Blues", u"Blues Hue", 0, 2, Key("kdS3"), -1},
    {Key("kdHm"), u"MagentaHue", u"Magentas:", u"Magentas", u"Magentas Hue", 0, 2, Key("kdS3"), -1},
    {Key("kdMr"), u"RedSaturation", u"Reds:", u"Reds", u"Reds Saturation", 0, 2, Key("kdS3"), -1},
    {Key("kdMy"), u"YellowSaturation", u"Yellows:", u"Yellows", u"Yellows Saturation", 0, 2, Key("kdS3"), -1},
    {Key("kdMg"), u"GreenSaturation", u"Greens:", u"Greens", u"Greens Saturation", 0, 2, Key("kdS3"), -1},
    {Key("kdMc"), u"CyanSaturation", u"Cyans:", u"Cyans", u"Cyans Saturation", 0, 2, Key("kdS3"), -1},
    {Key("kdMb"), u"BlueSaturation", u"Blues:", u"Blues", u"Blues Saturation", 0, 2, Key("kdS3"), -1},
    {Key("kdMm"), u"MagentaSaturation", u"Magentas:", u"Magentas", u"Magentas Saturation", 0, 2, Key("kdS3"), -1},
    {Key("kdBr"), u"RedBrightness", u"Reds:", u"Reds", u"Reds Brightness", 0, 2, Key("kdS3"), -1},
    {Key("kdBy"), u"YellowBrightness", u"Yellows:", u"Yellows", u"Yellows Brightness", 0, 2, Key("kdS3"), -1},
    {Key("kdBg"), u"GreenBrightness", u"Greens:", u"Greens", u"Greens Brightness", 0, 2, Key("kdS3"), -1},
    {Key("kdBc"), u"CyanBrightness", u"Cyans:", u"Cyans", u"Cyans Brightness", 0, 2, Key("kdS3"), -1},
    {Key("kdBb"), u"BlueBrightness", u"Blues:", u"Blues", u"Blues Brightness", 0, 2, Key("kdS3"), -1},
    {Key("kdBm"), u"MagentaBrightness", u"Magentas:", u"Magentas", u"Magentas Brightness", 0, 2, Key("kdS3"), -1},
    {Key("kdFs"), u"Output", u"Convert to Black And White", u"Convert to Black And White", u"Convert to Black And White", 0, 2, Key("kdS4"), -1},
    {Key("kdFa"), u"AddFilter", u"Add Color Lines Filter", u"Add Color Lines Filter", u"Add Color Lines Filter", 0, 2, Key("kdS4"), -1},
    {Key("kdFp"), u"FilterColorPreset", u"Filter: ", u"Filter", u"Filter", 4, 2, Key("kdS4"), -1},
    {Key("kdFc"), u"FilterColor", u"Hue:", u"Hue", u"Filter Color Hue", 0, 2, Key("kdS4"), -1},
    {Key("kdFt"), u"FilterDensity", u"Density:", u"Density", u"Filter Density", 1, 2, Key("kdS4"), -1},
    {Key("kdXr"), u"RedBalance", u"Reds", u"Reds Balance", u"Reds Balance", 2, 2, Key("kdS4"), -1},
    {Key("kdXy"), u"YellowBalance", u"Yellows", u"Yellows Balance", u"Yellows Balance", 2, 2, Key("kdS4"), -1},
    {Key("kdXg"), u"GreenBalance", u"Greens", u"Greens Balance", u"Greens Balance", 2, 2, Key("kdS4"), -1},
    {Key("kdXc"), u"CyanBalance", u"Cyans", u"Cyans Balance", u"Cyans Balance", 2, 2, Key("kdS4"), -1},
    {Key("kdXb"), u"BlueBalance", u"Blues", u"Blues Balance", u"Blues Balance", 2, 2, Key("kdS4"), -1},
    {Key("kdXm"), u"MagentaBalance", u"Magentas", u"Magentas Balance", u"Magentas Balance", 2, 2, Key("kdS4"), -1},
    {Key("kdRr"), u"RedResponse", u"Reds", u"Reds Response", u"Reds Response", 2, 2, Key("kdS4"), -1},
    {Key("kdRy"), u"YellowResponse", u"Yellows", u"Yellows Response", u"Yellows Response", 2, 2, Key("kdS4"), -1},
    {Key("kdRg"), u"GreenResponse", u"Greens", u"Greens Response", u"Greens Response", 2, 2, Key("kdS4"), -1},
    {Key("kdRc"), u"CyanResponse", u"Cyans", u"Cyans Response", u"Cyans Response", 2, 2, Key("kdS4"), -1},
    {Key("kdRb"), u"BlueResponse", u"Blues", u"Blues Response", u"Blues Response", 2, 2, Key("kdS4"), -1},
    {Key("kdRm"), u"MagentaResponse", u"Magentas", u"Magentas Response", u"Magentas Response", 2, 2, Key("kdS4"), -1},
    {Key("kdCz"), u"ShadowsToner", u"Toner: ", u"Toner", u"Toner", 4, 0, Key("kdS5"), -1},
    {Key("kdTb"), u"ShadowsToningYellowBlue", u"Blue/Yellow:", u"Blue/Yellow", u"Shadows Toning Blue/Yellow", 0, 2, Key("kdS5"), -1},
    {Key("kdTr"), u"ShadowsToningGreenRed", u"Green/Red:", u"Green/Red", u"Shadows Toning Green/Red", 0, 2, Key("kdS5"), -1},
    {Key("kdTi"), u"ShadowsToningStrength", u"Strength:", u"Strength", u"Shadows Toning Strength", 1, 2, Key("kdS5"), -1},
    {Key("keCz"), u"HighlightsToner", u"Toner: ", u"Toner", u"Toner", 4, 0, Key("kdS5"), -1},
    {Key("keTb"), u"HighlightsToningYellowBlue", u"Blue/Yellow:", u"Blue/Yellow", u"Highlights Toning Blue/Yellow", 0, 2, Key("kdS5"), -1},
    {Key("keTr"), u"HighlightsToningGreenRed", u"Green/Red:", u"Green/Red", u"Highlights Toning Green/Red", 0, 2, Key("kdS5"), -1},
    {Key("keTi"), u"HighlightsToningStrength", u"Strength:", u"Strength", u"Highlights Toning Strength", 1, 2, Key("kdS5"), -1},
    {Key("kdSm"), u"SplitToneMidPoint", u"Mid/Point:", u"Mid/Point", u"Split-Toning Mid Point", 0, 2, Key("kdS5"), -1},
    {Key("kdSt"), u"SplitTone", u" Same Toner for Shadows and Highlights", u" Same Toner for Shadows and Highlights", u" Same Toner for Shadows and Highlights", 0, 2, Key("kdS5"), -1},
    {Key("stvB"), u"Threshold", u"Threshold", u"Threshold", u"Threshold", 0, 2, 2, -1},
    {Key("bwBl"), u"BW Blend Percent", u"BW Blend Percent", u"BW Blend Percent", u"BW Blend Percent", 0, 0, 0, -1},
    {Key("kdEx"), u"Exposure", u"Exposure", u"Exposure", u"Exposure", 0, 0, 0, -1},
};

// These keys are what the engine rows give as their group. The link is by key and not by position,
// so the tabs can come after the rows that name them. Each tab ranges from 0 to 1 and starts at 1.
constexpr OwnRow kTabRows[] = {
    {Key("kdS1"), u"TabGrain", u"Grain", u"Grain", u"Grain", 2, 0, 1, 1, 1, 100, 1, -1, -1, 0},
    {Key("kdS2"), u"TabTone", u"Tone", u"Tone", u"Tone", 2, 0, 1, 1, 1, 100, 1, -1, -1, 0},
    {Key("kdS3"), u"TabColor", u"Color", u"Color", u"Color", 2, 0, 1, 1, 1, 100, 1, -1, -1, 0},
    {Key("kdS4"), u"TabBW", u"Black&White", u"Black&White", u"Black&White", 2, 0, 1, 1, 1, 100, 1, -1, -1, 0},
    {Key("kdS5"), u"TabSplitToning", u"Tint/Toning", u"Tint/Toning", u"Tint/Toning", 2, 0, 1, 1, 1, 100, 1, -1, -1, 0},
};
// clang-format on
static_assert(std::size(kSessionRows) + std::size(kEngineRows) + std::size(kTabRows) ==
              kParameterRowCount);
static_assert(std::size(kEngineRows) == kEngineParameterCount);
// Together with the line above this ties the engine rows to the engine's own parameter count, so a
// parameter added on one side alone stops the build. Only counts are compared: a row with a wrong
// or repeated key still compiles.
static_assert(kEngineParameterCount == qv::filter::processor::kd::kKDParameterCount);

// Where the product's control allows less than the engine accepts: 'kdFs' is a check box and
// 'bwBl' a percentage, while the engine takes -100 .. 100 for both.
struct ControlRange {
    int64_t key;
    int32_t min;
    int32_t max;
};

// Both limits replace the engine's, while default, step and scale remain the engine's. MakeValue
// does not clamp the default, so it has to lie within the range given here.
constexpr ControlRange kControlRanges[] = {{Key("kdFs"), 0, 1}, {Key("bwBl"), 0, 100}};

// The span only refers to a label array; the arrays below are constants at namespace scope and
// outlive every use.
struct Items {
    int64_t key;
    std::span<const char16_t* const> labels;
};

// In this and the following lists a label's position is the number of its item, so a label
// inserted in the middle changes what the later numbers select.
constexpr const char16_t* kOutputItems[] = {u"Current Layer", u"New Layer", u"New Document"};
constexpr const char16_t* kOutputTypeItems[] = {u"Current Preview", u"All Previews"};
constexpr const char16_t* kGrainStyleItems[] = {u"Film Grain", u"Digital Noise"};
constexpr const char16_t* kDensityItems[] = {u"Low", u"Medium", u"High"};
constexpr const char16_t* kFormatItems[] = {u"35mm", u"6x4.5", u"6x6",  u"6x7",
                                            u"6x8",  u"6x9",   u"6x12", u"6x17"};
// Positions 0 to 4 must match the rows of kTonePresets, and "Custom" must stay at 6, the value of
// kCustomToneType.
constexpr const char16_t* kCurveItems[] = {
    u"Linear", u"Medium Contrast", u"Strong Contrast", u"Restore Shadows", u"Restore Hightlights",
    u"",       u"Custom"};
// Positions 0 to 7 must match kLensHues, and "Custom" must stay at 9, the value of
// kCustomLensFilter.
constexpr const char16_t* kFilterItems[] = {u"Red",   u"Orange", u"Yellow Orange", u"Yellow",
                                            u"Green", u"Cyan",   u"Blue",          u"Magenta",
                                            u"",      u"Custom"};
// These twenty items share seventeen table rows, so position and row differ from item 12 on: "Red"
// at 12 uses row 11 and "Yellow" at 17 uses row 16. "Custom" at 19 comes out as row 17, just past
// the table, which selects the remembered pair. Moving a label means adapting TonerRow and
// kCustomToner as well.
constexpr const char16_t* kTonerItems[] = {
    u"None",     u"Sepia",          u"Copper",    u"Kallitype",
    u"Selenium", u"Silver Gelatin", u"Palladium", u"Platinum Palladium",
    u"Platinum", u"Silver",         u"Cyanotype", u"",
    u"Red",      u"Magenta",        u"Blue",      u"Green",
    u"Olive",    u"Yellow",         u"",          u"Custom"};

// The shadows and highlights toners use one label list, so an edit to kTonerItems changes both
// drop-downs.
constexpr Items kItems[] = {
    {Key("pdOu"), kOutputItems},  {Key("pdOt"), kOutputTypeItems}, {Key("kdGs"), kGrainStyleItems},
    {Key("kdGd"), kDensityItems}, {Key("kdFf"), kFormatItems},     {Key("kdTc"), kCurveItems},
    {Key("kdFp"), kFilterItems},  {Key("kdCz"), kTonerItems},      {Key("keCz"), kTonerItems},
};

// A value whose key is not in kItems is left without items. The search does not stop at the first
// match, so a second entry for the same key would append its labels after the first one's.
void AddItems(CValue& value) {
    for (const Items& items : kItems) {
        if (items.key == value.key) {
            for (const char16_t* label : items.labels) {
                value.AddItem(label);
            }
        }
    }
}

// The constructor takes the columns in another order than the row: kind comes after scale and the
// value name near the end. Many of the arguments are plain integers, so a swapped pair would still
// compile.
CValue MakeValue(const OwnRow& row) {
    CValue value(row.key, row.label, row.shortLabel, row.longLabel, row.min, row.max,
                 row.defaultValue, row.step, row.scale, row.kind, row.role, row.group, row.secondId,
                 row.valueName, false);
    // The mask is not a constructor argument and has to be set afterwards. The engine overload
    // below leaves the field as the constructor set it.
    value.categoryFlags = row.saveMask;
    AddItems(value);
    return value;
}

// The engine's declaration of the row's parameter; every engine row names one (a test holds
// the two tables together).
const kd::KDParameterDecl& EngineDeclOf(const EngineRow& row) {
    // The parameter id doubles as the index into the engine's table. It is used unchecked, which
    // is why each engine row's key must be known to the engine. The cast back to 32 bits loses
    // nothing, as the keys of these rows are four-character codes.
    return kd::KDParameterTable()[static_cast<size_t>(
        kd::FindKDParameterId(static_cast<uint32_t>(row.key)))];
}

// Joins the product's row with the engine's declaration. For 'bwBl' the engine's -100 to 100
// becomes 0 to 100 through kControlRanges; 'kdBl' has no entry there and keeps the engine's
// limits.
CValue MakeValue(const EngineRow& row) {
    const kd::KDParameterDecl& decl = EngineDeclOf(row);
    int32_t min = decl.min;
    int32_t max = decl.max;
    for (const ControlRange& range : kControlRanges) {
        if (range.key == row.key) {
            min = range.min;
            max = range.max;
        }
    }
    CValue value(row.key, row.label, row.shortLabel, row.longLabel, min, max, decl.defaultValue,
                 decl.step, decl.scale, row.kind, row.role, row.group, row.secondId, row.valueName,
                 false);
    AddItems(value);
    return value;
}

template <class Rows>
void Declare(CValueList& values, const Rows& rows) {
    for (const auto& row : rows) {
        // A key already in the list is skipped, so the existing entry keeps its place, settings
        // and current value, and declaring into the same list again adds nothing. Within the
        // tables the first row with a key would win for the same reason.
        if (!values.Find(row.key)) {
            values.entries.push_back(MakeValue(row));
        }
    }
}

}  // namespace

// An empty list ends up with 90 entries: 7 session rows, 78 engine rows and 5 tabs. In a list that
// already holds some of the keys, the missing ones are appended behind the existing entries, so
// the order of the tables is then no longer the order of the whole list.
void DeclareFilmGrainParameters(CValueList& values) {
    Declare(values, kSessionRows);
    Declare(values, kEngineRows);
    Declare(values, kTabRows);
}

// Gives one pair of value key and engine parameter id for each engine row, in table order and
// independent of any value list. Session and tab rows are left out because they feed no engine
// parameter. The id comes from the same lookup as in EngineDeclOf, so it also indexes the engine's
// table.
std::vector<std::pair<int64_t, int32_t>> FilmGrainEngineKeys() {
    std::vector<std::pair<int64_t, int32_t>> keys;
    for (const EngineRow& row : kEngineRows) {
        keys.emplace_back(row.key, kd::FindKDParameterId(static_cast<uint32_t>(row.key)));
    }
    return keys;
}

}  // namespace kelvadi
