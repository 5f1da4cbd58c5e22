#pragma once
// The film look: for every source pixel an optional black-and-white colour filter, the tone
// curve, per-hue changes of lightness, saturation and hue, a global saturation and hue
// shift and a lightness-dependent toning, all through the fourteen integer tables of the
// look-up table (KDLUT), written as a working pixel (YccPixel.h).
//
// Common rules: samples enter on the 16-bit scale (8-bit samples times 256, so 8-bit white
// is 65280); every integer division truncates toward zero and every shift of a signed value
// is arithmetic. Layouts without alpha give the alpha word 0, 8-bit alpha A gives A x 128,
// 16-bit alpha A >> 1, working pixels keep their 15-bit alpha. Grey sources are read as
// R = G = B. A format code that is no source layout writes nothing. Rows are independent:
// any number of threads may run different rows of the same images at once; the tables are
// only read.

#include <array>
#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace qv::filter::processor::kd {

inline constexpr char kApplyKDColor[] = "kernel::kd::apply_KD_color";
// Arguments of "kernel::kd::apply_KD_color", in order (buffers: source, destination, table
// block; integers and the float as in FilmLookSettings; width; height).
inline constexpr size_t kApplyKDColorArgCount = 16;

// The fields of the run's parameter block that shape the look.
struct FilmLookSettings {
    std::array<int32_t, 3> filterColor{};  // red, green, blue of the colour filter, 16-bit scale
    int32_t monochrome = 0;                // 1: black and white
    int32_t filterDensity = 0;
    int32_t filterOn = 0;
    int32_t curveChannelShare = 0;  // 0 .. 512: share of the tone curve applied per channel
    int32_t saturation = 0;
    int32_t hueShift = 0;
    int32_t filterHue = -1;  // 0 .. 65535; negative: no filter darkening
    float toningMix = 0.0f;
};

// Hue, saturation and lightness on integers, as the look computes them.
struct FilmLookHsl {
    int32_t h;
    int32_t s;
    int32_t l;
};

// Max and min of the three (ties: r before g before b), L = (max + min) >> 1, S and H on the
// 0 .. 65535 scale; H = S = 0 for a grey.
FilmLookHsl FilmLookHueSaturation(int32_t r, int32_t g, int32_t b);

// Newton's integer square root, at most 26 steps, stopping once a step moves by 1 or less.
uint32_t FilmLookRoot(uint32_t n);

// One pixel (16-bit scale samples, alpha word) into the working pixel at out. tables is
// the block of 14 x 65536 entries.
void FilmLookPixel(const FilmLookSettings& settings, const int32_t* tables, int32_t r, int32_t g,
                   int32_t b, int32_t alphaWord, uint16_t* out);

// width pixels of the source row at src (planes of planar layouts planeBytes apart) into
// width working pixels at dst. False, writing nothing, for a code that is no source layout.
bool FilmLookRow(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
                 const uint8_t* src, int64_t planeBytes, int32_t width, uint16_t* dst);

// True for the codes FilmLookRow reads.
bool IsFilmLookSourceFormat(int32_t format);

// Row body of "kernel::kd::apply_KD_color". With another argument count, a row at or
// beyond the height, a missing row, a table buffer smaller than the block or a code that is
// no source layout, the destination row is left as it was.
void apply_KD_color(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

}  // namespace qv::filter::processor::kd
