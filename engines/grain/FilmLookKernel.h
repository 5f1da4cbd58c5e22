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
#include "compute/KernelRet.h"
#include "compute/xcpu_device.h"
#include "engines/grain/FilmLookColourCache.h"

namespace qv::filter::processor::kd {

inline constexpr char kApplyKDColor[] = "kernel::kd::apply_KD_color";
// Arguments of "kernel::kd::apply_KD_color", in order (16): buffers: source, destination,
// table block; the integers and the float as in FilmLookSettings; width; height. They may be
// followed by a 17th, a buffer of colour caches, one row per worker of the launch, each row
// the memory of one cache of the source's depth (FilmLookCacheWords words), and an 18th, a
// buffer of the launch's tables (BuildFilmLookLaunchTables), read through its linear memory.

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

// Entries of the launch's tables: the tone table, one entry per 16-bit sample, then lines
// by lightness (2 entries) and by hue (4 entries) for each value 0 .. 65535, and whether the
// lines are to be read (1 entry).
inline constexpr int32_t kFilmLookToneEntries = 65536;
inline constexpr int32_t kFilmLookLaunchEntries = 7 * 65536 + 1;

// The tables of one launch's settings, into launch[kFilmLookLaunchEntries]: the tone curve
// of one channel (its three table reads and the curve share) for every sample 0 .. 65535,
// so that a launch's rows take a channel's tone from one entry of a table that stays in the
// processor's cache, where the three reads of the 256 KiB tables mostly miss it for 16-bit
// samples; and the steps that depend on one value alone (the final lightness and the toner
// values by lightness, the lightness and saturation changes, the shifted hue and its cosine
// and sine by hue) as one line per value, read once where the pixel read several tables.
// The lines hold the toner values, the lightness changes and the saturation factors in 16 bits,
// and with them the rows take the hue steps in 32-bit lanes, which needs tone values within
// 0 .. 65535; when one of them does not fit, the lines are marked not to be read and the rows
// take those steps from the block's tables. The same bytes as the block's tables.
void BuildFilmLookLaunchTables(const FilmLookSettings& settings, const int32_t* tables,
                               int32_t* launch);

// width pixels of the source row at src (planes of planar layouts planeBytes apart) into
// width working pixels at dst, with the launch's tables of these settings and tables when
// they are given as tone (the same bytes). False, writing nothing, for a code that is no source
// layout.
bool FilmLookRow(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
                 const uint8_t* src, int64_t planeBytes, int32_t width, uint16_t* dst,
                 const int32_t* tone = nullptr);

// FilmLookRow through a worker's colour cache, which must hold the results of these settings
// and tables only: the same bytes, with the look computed once per colour the cache does not
// hold. The 8-bit cache serves layouts with 8-bit samples, the wide one those with 16-bit
// samples; other layouts, and all layouts when the cache is not usable, take the plain path.
// Through the wide cache, a row that finds fewer than one pixel in 8 there sends the next 15
// rows through this cache by the plain path.
bool FilmLookRowCached(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
                       const uint8_t* src, int64_t planeBytes, int32_t width,
                       const FilmLookColourCache& cache, uint16_t* dst,
                       const int32_t* tone = nullptr);
bool FilmLookRowCached(const FilmLookSettings& settings, const int32_t* tables, int32_t format,
                       const uint8_t* src, int64_t planeBytes, int32_t width,
                       const FilmLookWideColourCache& cache, uint16_t* dst,
                       const int32_t* tone = nullptr);

// True for the codes FilmLookRow reads.
bool IsFilmLookSourceFormat(int32_t format);
// The sample depth of the codes FilmLookRowCached takes through a cache (8 or 16); 0 for the
// others.
int32_t FilmLookCachedDepth(int32_t format);
// The 64-bit words of a worker's cache for a source of this code and a share of `pixels`
// pixels; 0 for a code no cache serves.
uint64_t FilmLookCacheWords(int32_t format, int64_t pixels);

// Row body of "kernel::kd::apply_KD_color". With another argument count, a row at or
// beyond the height, a missing row, a table buffer smaller than the block or a code that is
// no source layout, the destination row is left as it was.
void apply_KD_color(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

// The kernel function of "kernel::kd::apply_KD_color": with the row body's arguments, the row
// wrapper around it; with the cache buffer after them, the same rows (and cancel test every
// 16 rows) through the cache in the buffer's row of the worker's thread index, which a
// launch must hand to one worker only and fresh (header word 0), and through the launch's tables
// when it follows. A worker without a usable row takes the plain path, one without a tone
// table the tables' own reads. Either way the bytes are those of the row body.
qv::parallel::KernelRet apply_KD_color_rows(const std::vector<qv::parallel::KernelArg>& args,
                                            int32_t first, int32_t end,
                                            qv::parallel::xcpu_device::KernelInfo info);

}  // namespace qv::filter::processor::kd
