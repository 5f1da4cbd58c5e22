/*
 * Converts a picked colour word into the stored values of the skin-colour range and into the texts
 * of the colour panel. Both roads start from HslBytesOf and IsSkinColor, then turn the hue byte by
 * 18 steps and scale the bytes to range values with the definitions. PickSkinRange either replaces
 * the range or averages it with the pick and derives a latitude from their distance. The functions
 * keep no state between calls, and the definitions' scales are divisors, so they must not be zero.
 */
#include "products/portrait/SkinColorPicking.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engines/portrait/PortraitColour.h"
#include "foundation/CValue.h"
#include "foundation/TextHelpers.h"

namespace {

// The mask's hue circle is the colour hue turned by 18 steps of 256.
constexpr int32_t kMaskHueTurnBytes = 18;
// Range values times their scale over this give the range as bytes, and back.
constexpr int32_t kByteScale = 25600;

// The comparison runs in 64 bits before the narrowing. Only the upper end is held; a negative
// value passes through.
int32_t CappedAt(int64_t value, const CValue& definition) {
    return static_cast<int32_t>(std::min<int64_t>(value, definition.max));
}

// With a scale of 51200 a byte of 101 gives 50, and ToByte turns 50 back into 100: both divisions
// truncate, so a round trip can lose a step.
int32_t FromByte(int32_t byte, const CValue& definition) {
    return CappedAt(static_cast<int64_t>(byte) * kByteScale / definition.scale, definition);
}

// The range value as a byte; the result is kept in 8 bits, as the range is stored.
int32_t ToByte(int32_t value, const CValue& definition) {
    return static_cast<uint8_t>(static_cast<int64_t>(value) * definition.scale / kByteScale);
}

// Inclusive ends, in the byte units of the samples.
struct Bounds {
    int32_t lower;
    int32_t upper;
};

// The midpoint widened by the mean distance of the samples above it and of those below it.
Bounds BoundsAround(int32_t middle, int32_t a, int32_t b) {
    // PickSkinRange passes the halved sum of a and b as the middle, so at most one sample lies on
    // each side and the bounds are the samples themselves: 10 and 21 around 15 give 10..21. Equal
    // samples give a width of 0, and the count checks avoid dividing by zero.
    int32_t above = 0, aboveCount = 0, below = 0, belowCount = 0;
    for (int32_t sample : {a, b}) {
        if (sample > middle) {
            above += sample - middle;
            ++aboveCount;
        } else if (sample < middle) {
            below += middle - sample;
            ++belowCount;
        }
    }
    return {middle - (belowCount ? below / belowCount : 0),
            middle + (aboveCount ? above / aboveCount : 0)};
}

std::u16string Formatted(const char* format, int32_t value) {
    // Room for nine characters and the terminator; snprintf cuts a longer text instead of
    // overrunning.
    char text[10];
    std::snprintf(text, sizeof text, format, value);
    return AnsiToWide(text);
}

}  // namespace

// Bytes are scaled by 256 as in SkinToneOf, so a pick and the overlay work from the same HSL for a
// colour.
Hsl16 ColorToHsl16(ColorWord colour) {
    const vl::Hsl16 hsl = vl::RgbToHsl16(static_cast<int32_t>(colour & 0xFF) * 256,
                                         static_cast<int32_t>((colour >> 8) & 0xFF) * 256,
                                         static_cast<int32_t>((colour >> 16) & 0xFF) * 256);
    return {hsl.h, hsl.s, hsl.l};
}

HslBytes HslBytesOf(ColorWord colour) {
    const Hsl16 hsl = ColorToHsl16(colour);
    // Clamping comes before the shift, as 65536 would otherwise give 256, outside a byte.
    return {std::min(hsl.hue, 65535) >> 8, std::min(hsl.saturation, 65535) >> 8,
            hsl.luminance >> 8};
}

bool IsSkinColor(ColorWord colour) {
    // Greys have hue 0 and so count as skin colours too.
    const int32_t hue = HslBytesOf(colour).hue;
    // The accepted hues form one arc through red, where the circle closes, hence two comparisons
    // joined by "or".
    return hue < 43 || hue > 212;
}

// Accepts bytes beyond 255, since the turn by 18 can push a hue past the end of the circle. A
// colour hue of 250 arrives as 268: 68608 - 65535 = 3073, which a scale of 7680 makes 40.
int32_t SkinHueValue(int32_t maskHueByte, const CValue& hueDefinition) {
    int64_t v = static_cast<int64_t>(maskHueByte) * 256;
    if (v > 65535) {
        v -= 65535;
    }
    // The upper half of the circle lies outside the skin hues the mask accepts.
    if (v > 32768) {
        v = 0;
    }
    return CappedAt(v * 100 / hueDefinition.scale, hueDefinition);
}

std::optional<SkinRangeValues> PickSkinRange(ColorWord colour, bool expand,
                                             const SkinRangeValues& current,
                                             const SkinRangeDefinitions& definitions,
                                             int32_t defaultLatitude) {
    if (!IsSkinColor(colour)) {
        return std::nullopt;
    }
    const int32_t minimumLatitude = expand ? current.latitude : defaultLatitude;
    const HslBytes picked = HslBytesOf(colour);
    // Left unwrapped here: SkinHueValue wraps it for a plain pick, and the expansion takes it
    // modulo 256 first.
    int32_t hue = picked.hue + kMaskHueTurnBytes;
    int32_t saturation = picked.saturation;
    int32_t luminance = picked.luminance;
    // Stays 0 for a plain pick, so that the final maximum yields the default latitude.
    int32_t latitude = 0;
    if (expand) {
        int32_t currentHue = ToByte(current.hue, definitions.hue);
        const int32_t currentSaturation = ToByte(current.saturation, definitions.saturation);
        const int32_t currentLuminance = ToByte(current.luminance, definitions.luminance);
        const int32_t pickedHue = hue % 256;
        // The current hue is swapped for its mirror, 255 minus itself, when that lies nearer the
        // pick. For 250 against 20 it becomes 5, and the mean is 12 instead of 135.
        if (std::abs(255 - currentHue - pickedHue) < std::abs(currentHue - pickedHue)) {
            currentHue = 255 - currentHue;
        }
        hue = (currentHue + pickedHue) >> 1;
        saturation = (currentSaturation + picked.saturation) >> 1;
        luminance = (currentLuminance + picked.luminance) >> 1;
        const Bounds hueBounds = BoundsAround(hue, currentHue, pickedHue);
        const Bounds saturationBounds =
            BoundsAround(saturation, currentSaturation, picked.saturation);
        const Bounds luminanceBounds = BoundsAround(luminance, currentLuminance, picked.luminance);
        // Hue differences weigh twenty times as much as saturation ones. Hues 4 apart, saturations
        // 40 apart and luminances 30 apart give 40, 20 and 30, so the spread is 40.
        const int32_t spread = std::max({(saturationBounds.upper - saturationBounds.lower) / 2,
                                         (hueBounds.upper - hueBounds.lower) * 10,
                                         luminanceBounds.upper - luminanceBounds.lower});
        const float q = static_cast<float>(defaultLatitude);
        const float doubled = static_cast<float>(2 * spread);
        // With a default latitude of 0 this is a third of the current latitude plus two thirds of
        // the doubled spread: 25 and a spread of 40 give (50 + 320) / 6, cut to 61.
        latitude = static_cast<int32_t>(
            (2.0f * ((100.0f - q) * static_cast<float>(current.latitude) + 1.6f * doubled * q) /
                 100.0f +
             4.0f * doubled) /
            6.0f);
    }
    SkinRangeValues range;
    range.hue = SkinHueValue(hue, definitions.hue);
    range.saturation = FromByte(saturation, definitions.saturation);
    range.luminance = FromByte(luminance, definitions.luminance);
    // The minimum wins even over the maximum: an expansion never narrows the latitude.
    range.latitude = std::max(FromByte(latitude, definitions.latitude), minimumLatitude);
    return range;
}

SkinColorReadout MakeSkinColorReadout(ColorWord colour, const SkinRangeDefinitions& definitions) {
    SkinColorReadout readout;
    readout.bytes = HslBytesOf(colour);
    readout.notSkin = !IsSkinColor(colour);
    if (readout.notSkin) {
        // Saturation and luminance texts stay empty in this case; red, green and blue are filled
        // either way.
        readout.hue = u"Not a skin color";
    } else {
        char text[30];
        // The first number is the stored range value with the turn, the second the colour's own
        // hue in degrees: byte 17 reads 24.0.
        std::snprintf(text, sizeof text, "%3d (%3.1f",
                      SkinHueValue(readout.bytes.hue + kMaskHueTurnBytes, definitions.hue),
                      readout.bytes.hue * 360.0 / 255.0);
        readout.hue = AnsiToWide(text) + u"\u00BA)";
        readout.saturation = Formatted(
            "%3d", std::min(definitions.saturation.max,
                            readout.bytes.saturation * kByteScale / definitions.saturation.scale));
        readout.luminance = Formatted(
            "%3d", std::min(definitions.luminance.max,
                            readout.bytes.luminance * kByteScale / definitions.luminance.scale));
    }
    readout.red = Formatted("%3d", colour & 0xFF);
    readout.green = Formatted("%3d", (colour >> 8) & 0xFF);
    readout.blue = Formatted("%3d", (colour >> 16) & 0xFF);
    return readout;
}
