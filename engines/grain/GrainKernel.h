#pragma once
// The last launch of a film-grain run, "kernel::kd::apply_KD_grain": for every pixel it adds
// the grain of three 1024 x 1024 planes (tiled from the top-left pixel at the image's own
// scale) to the film-look result, weights the grain by a response curve over the brightness
// of the half-size source level, eases the luma grain off near white, converts to red,
// green and blue and writes the pixel in the target's own layout (GrainTargetLayout.h).
//
// Common rules: all arithmetic is signed 32-bit with arithmetic shifts. Arguments (14):
// film-look image (working pixels), target, source level 1 (working pixels, half the width
// and height), the luma, red-difference and blue-difference planes (buffers of 1024 x 1024
// signed 32-bit read through their linear memory), the plane side (not read), the luma grain
// amount, the two chroma amounts (not read), the monochrome switch (1: one-channel source),
// the GrainResponse record by value (only its luma curve is read), width and height. A wrong
// argument count, a row at or beyond the height, a format the kernel does not write, planes
// or a response record that are too small and missing or short rows leave the target row
// unwritten. Rows are independent and only the target row is written.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace qv::filter::processor::kd {

inline constexpr char kApplyKDGrain[] = "kernel::kd::apply_KD_grain";

// Brightest working lightness; the film look and the pyramid keep Y within 0 .. it.
inline constexpr int32_t kGrainWhite = 43983;
// The range of the working chroma.
inline constexpr int32_t kChromaLow = -22472;
inline constexpr int32_t kChromaHigh = 22479;

// The width of the highlight band below white in which luma grain eases off, for the luma
// grain amount a: ((trunc(3a / 2) x 16383) >> 8) x 43983 >> 14.
constexpr int32_t GrainHighlightBand(int32_t a) {
    return (((3 * a / 2) * 16383) >> 8) * kGrainWhite >> 14;
}

// The shift of the ease-off: trunc(a / 8) + 1, modulo 32.
constexpr int32_t GrainHighlightShift(int32_t a) {
    return (a / 8 + 1) & 31;
}

// What one row needs besides its pixels.
struct GrainRowSettings {
    int32_t band = 0;   // GrainHighlightBand of the luma amount
    int32_t shift = 0;  // GrainHighlightShift of the luma amount
    bool monochrome = false;
    std::array<int32_t, 11> response{};  // grain strength at brightness k x 4096, 128 = unity
};

GrainRowSettings GrainRowSettingsOf(int32_t lumaAmount, bool monochrome,
                                    const std::array<int32_t, 11>& response);

// One channel from the scaled value v: (v >> 10) + ((v >> 9) & 2), clamped to 0 .. 65535.
constexpr int32_t GrainChannelOf(int32_t v) {
    const int32_t c = (v >> 10) + ((v >> 9) & 2);
    return c < 0 ? 0 : (c > 65535 ? 65535 : c);
}

struct GrainRgb {
    int32_t r, g, b;
    bool operator==(const GrainRgb&) const = default;
};

// The response curve at brightness l (clamped to 0 .. 43983): entry l >> 12, interpolated
// linearly towards the next entry below index 10. At index 10 the interpolation with a
// repeated last entry gives entry 10 exactly, so no branch is needed.
constexpr int32_t GrainResponseAt(const std::array<int32_t, 11>& response, int32_t l) {
    // The pyramid keeps Y within 0 .. white; a brightness outside takes the nearer end.
    l = std::clamp(l, 0, kGrainWhite);
    const int32_t k = l >> 12;
    const int32_t base = 4096 * k;
    const int32_t next = response[k < 10 ? k + 1 : 10];
    return ((l - base) * next + response[k] * (base - l + 4096)) >> 12;
}

// One pixel: film-look Y, Cr, Cb, grain g1 (luma), g2, g3 (chroma) and the response
// strength s at the pixel. Strength 128 leaves the grain as it is ((g x 128) >> 7 = g), and
// below the highlight band the ease-off is 0, so both apply without tests. (For a
// monochrome source the chroma grain is scaled too, then dropped with the chroma.)
constexpr GrainRgb GrainPixel(const GrainRowSettings& settings, int32_t y, int32_t cr, int32_t cb,
                              int32_t g1, int32_t g2, int32_t g3, int32_t s) {
    g1 = (g1 * s) >> 7;
    g1 -= std::max(settings.band - kGrainWhite + y, 0) >> settings.shift;
    const int32_t luma = std::clamp(y + g1, 0, kGrainWhite);
    // A monochrome source has no chroma: the mask clears it without a branch.
    const int32_t chroma = settings.monochrome ? 0 : -1;
    const int32_t red = std::clamp(cr + ((g2 * s) >> 7), kChromaLow, kChromaHigh) & chroma;
    const int32_t blue = std::clamp(cb + ((g3 * s) >> 7), kChromaLow, kChromaHigh) & chroma;
    const int32_t m = luma * 1526;
    return {GrainChannelOf(m + 2092 * red), GrainChannelOf(m - 1066 * red - 516 * blue),
            GrainChannelOf(m + 2644 * blue)};
}

// width pixels of one row: the film-look row, the level-1 row (pixel x reads x >> 1), the
// three grain rows of this image row (1024 values each, pixel x reads x mod 1024) into the
// target row of `format` (planes planeBytes apart). False, writing nothing, for a format
// the kernel does not write.
bool GrainRow(const GrainRowSettings& settings, const uint16_t* look, const uint16_t* level1,
              const std::array<const int32_t*, 3>& grain, int32_t format, uint8_t* target,
              int64_t planeBytes, int32_t width);

// Bytes one pixel takes in a target row of `format` (one plane's sample for planar layouts);
// 0 for a code the grain kernel does not write.
int64_t GrainTargetPixelBytes(int32_t format);

// True for the target codes the grain kernel writes.
bool IsGrainTargetFormat(int32_t format);

// Row body of "kernel::kd::apply_KD_grain".
void apply_KD_grain(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

}  // namespace qv::filter::processor::kd
