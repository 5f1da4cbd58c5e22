/*
 * Converts HSL words to 8-bit channels by reading one ramp function at three hues a third of a
 * circle apart, then optionally packs them into a word.
 */
#include "products/portrait/HslColor.h"

namespace {

// Expects t within 0..1, hence the wrapping of red and blue in HslToRgb8.
double Channel(double p, double q, double t) {
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * 6.0 * (2.0 / 3.0 - t);
    return p;
}

// Truncates: 1.0 gives 255 and 0.5 gives 32767 >> 8 = 127.
uint8_t ToByte(double c) {
    return static_cast<uint8_t>(static_cast<int32_t>(c * 65535.0) >> 8);
}

}  // namespace

Rgb8 HslToRgb8(int32_t hue, int32_t saturation, int32_t lightness) {
    const double h = hue / 65535.0;
    const double s = saturation / 65535.0;
    const double l = lightness / 65535.0;
    if (saturation == 0)
        return {ToByte(l), ToByte(l), ToByte(l)};
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    double red = h + 1.0 / 3.0;
    if (red > 1.0)
        red -= 1.0;
    double blue = h - 1.0 / 3.0;
    if (blue < 0.0)
        blue += 1.0;
    return {ToByte(Channel(p, q, red)), ToByte(Channel(p, q, h)), ToByte(Channel(p, q, blue))};
}

ColorWord HslToColorWord(int32_t hue, int32_t saturation, int32_t lightness) {
    const Rgb8 rgb = HslToRgb8(hue, saturation, lightness);
    // Red takes the lowest byte, so pure red packs as 0x0000FF.
    return ColorWord{rgb.red} | ColorWord{rgb.green} << 8 | ColorWord{rgb.blue} << 16;
}
