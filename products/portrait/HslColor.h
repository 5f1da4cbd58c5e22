#pragma once
// Colours given as 16-bit hue, saturation and lightness words (0..65535 each; hue 0 red,
// 21845 green, 43690 blue) turned into 8-bit red, green and blue: the skin-colour sliders'
// tracks and the colour swatches draw with it.

#include <cstdint>

#include "products/portrait/SkinColorPicking.h"

struct Rgb8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The usual two-ramp HSL conversion in doubles, each channel c becoming (int)(c x 65535) >> 8.
Rgb8 HslToRgb8(int32_t hue, int32_t saturation, int32_t lightness);
// The same colour as a colour word.
ColorWord HslToColorWord(int32_t hue, int32_t saturation, int32_t lightness);
