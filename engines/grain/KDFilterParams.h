#pragma once
// The film-grain engine's scaled parameters, as the parameter stage leaves them for the
// look-up tables, the grain stage and the filter stage. Every field is a signed 32-bit
// integer; the colour tables run over nine entries (KDColor) of which the ninth stays 0.

#include <array>
#include <cstdint>

namespace qv::filter::processor::kd {

// Entries of the nine-entry colour tables. Oranges and yellow-greens sit between the
// six colours the user sets; the last entry is never written.
enum KDColor : int {
    kReds = 0,
    kOranges = 1,
    kYellows = 2,
    kYellowGreens = 3,
    kGreens = 4,
    kCyans = 5,
    kBlues = 6,
    kMagentas = 7,
};

using KDColorTable = std::array<int32_t, 9>;

// Entries of grainSizes.
enum KDGrainSize : int { kFineGrain = 0, kMediumGrain = 1, kLargeGrain = 2 };

struct KDFilterParams {
    int32_t lumaGrain = 0;
    int32_t colorGrain = 0;
    int32_t grainDensity = 0;
    int32_t autoResolution = 0;
    int32_t filmFormat = 0;
    int32_t resolution = 0;  // pixels per inch
    int32_t blurAmount = 0;
    int32_t curveType = 0;
    int32_t shadowsBrightness = 0;
    int32_t shadowsContrast = 0;
    int32_t highlightsBrightness = 0;
    int32_t highlightsContrast = 0;
    int32_t lumaColorBalance = 0;  // 0 .. 512 once derived
    int32_t masterSaturation = 0;
    int32_t masterHue = 0;
    KDColorTable colorHues{};
    KDColorTable colorSaturations{};
    KDColorTable colorBrightnesses{};
    int32_t bwFilterOn = 0;
    int32_t bwFilterPreset = 0;
    int32_t bwFilterHue = 0;  // degrees
    int32_t bwFilterDensity = 0;
    KDColorTable bwBalances{};
    KDColorTable bwResponses{};
    int32_t shadowsToner = 0;
    int32_t shadowsToningBlueYellow = 0;
    int32_t shadowsToningGreenRed = 0;
    int32_t shadowsToningStrength = 0;
    int32_t highlightsToner = 0;
    int32_t highlightsToningBlueYellow = 0;
    int32_t highlightsToningGreenRed = 0;
    int32_t highlightsToningStrength = 0;
    int32_t splitMidPoint = 0;
    int32_t sameToner = 0;
    int32_t midtonesContrast = 0;
    int32_t midtonesBrightness = 0;
    int32_t grainStyle = 0;  // 0 film grain, 1 digital noise
    int32_t convertToBw = 0;
    int32_t midPoint = 0;
    int32_t darkPoint = 0;
    int32_t lightPoint = 0;
    std::array<int32_t, 3> grainSizes{};  // fine, medium, large
    int32_t darkLightPlus = 0;
    int32_t darkLightMinus = 0;
    int32_t grainShadows = 0;
    int32_t grainMidtones = 0;
    int32_t grainMidtones2 = 0;
    int32_t grainHighlights = 0;
    int32_t greenRedPlus = 0;
    int32_t blueYellowPlus = 0;
    int32_t greenRedMinus = 0;
    int32_t blueYellowMinus = 0;
    int32_t bwBlendPercent = 0;
    int32_t exposure = 0;

    bool operator==(const KDFilterParams&) const = default;
};

}  // namespace qv::filter::processor::kd
