#pragma once
// The arithmetic behind picking the skin-colour range from the preview: a colour word's 16-bit
// HSL, whether it counts as a skin colour, the four range values a pick or an expansion writes,
// and the colour panel's readout texts. The window applies the values to its session (or to a
// viewer's snapshot) and publishes the change; nothing here touches a window.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/FourCC.h"

class CValue;

// Red in bits 0..7, green in 8..15, blue in 16..23.
using ColorWord = uint32_t;

// Hue on the 0..65535 circle, saturation 0..65535, luminance 0..65280.
struct Hsl16 {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t luminance = 0;
};

// The high bytes of Hsl16, hue and saturation clamped to 65535 first.
struct HslBytes {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t luminance = 0;
};

Hsl16 ColorToHsl16(ColorWord colour);
HslBytes HslBytesOf(ColorWord colour);

// Greys, reds, oranges and the neighbouring magentas: every hue byte outside 43..212.
bool IsSkinColor(ColorWord colour);

// The skin range's four values 'vlSh', 'vlSs', 'vlSt' and 'vlSr' at level -1, and their keys
// in that order.
inline constexpr uint32_t kSkinRangeKeys[] = {qv::FourCC("vlSh"), qv::FourCC("vlSs"),
                                              qv::FourCC("vlSt"), qv::FourCC("vlSr")};
struct SkinRangeValues {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t luminance = 0;
    int32_t latitude = 0;
};

// The definitions whose scales and maxima the range values are converted with.
struct SkinRangeDefinitions {
    const CValue& hue;
    const CValue& saturation;
    const CValue& luminance;
    const CValue& latitude;
};

// The range a click writes: expand widens current so that it also covers the colour, otherwise
// the range becomes the colour with defaultLatitude (the 'prMl' preference, 0 when absent). None
// for a colour that is not a skin colour: the range stays as it is.
std::optional<SkinRangeValues> PickSkinRange(ColorWord colour, bool expand,
                                             const SkinRangeValues& current,
                                             const SkinRangeDefinitions& definitions,
                                             int32_t defaultLatitude);

// The 'vlSh' value of a hue byte on the mask's circle (the colour hue turned by 18 x 256).
int32_t SkinHueValue(int32_t maskHueByte, const CValue& hueDefinition);

// What the colour panel shows for a colour under the picker: the sample box's bytes and mark,
// and the six label texts (H, S, L, R, G, B).
struct SkinColorReadout {
    HslBytes bytes;
    bool notSkin = false;
    std::u16string hue, saturation, luminance, red, green, blue;
};

SkinColorReadout MakeSkinColorReadout(ColorWord colour, const SkinRangeDefinitions& definitions);
