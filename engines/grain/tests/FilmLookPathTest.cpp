// The row takes blocks of pixels through each step of the look before the next; the single
// pixel takes one pixel through all of them. Both must give the same bytes for every layout,
// setting and table, and for rows that end inside a block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "compute/RowPath.h"
#include "engines/grain/FilmLookKernel.h"
#include "engines/grain/KDLUT.h"

namespace kd = qv::filter::processor::kd;

namespace {

struct LayoutCase {
    int32_t format;
    int channels;  // samples per pixel, planes for planar layouts
    bool wide;     // 16-bit samples
    bool planar;
    int r, g, b, a;  // sample offsets within a pixel (or planes); a < 0: no alpha
};

// Every layout the kernel reads, with where its red, green, blue and alpha are.
const LayoutCase kLayouts[] = {
    {0x501, 3, false, false, 2, 1, 0, -1}, {0x502, 3, false, false, 0, 1, 2, -1},
    {0x603, 3, false, true, 0, 1, 2, -1},  {0x909, 3, true, false, 2, 1, 0, -1},
    {0x90a, 3, true, false, 0, 1, 2, -1},  {0xa0b, 3, true, true, 0, 1, 2, -1},
    {0x1504, 4, false, false, 1, 2, 3, 0}, {0x1505, 4, false, false, 0, 1, 2, 3},
    {0x1506, 4, false, false, 3, 2, 1, 0}, {0x1507, 4, false, false, 2, 1, 0, 3},
    {0x1608, 4, false, true, 0, 1, 2, 3},  {0x190c, 4, true, false, 1, 2, 3, 0},
    {0x190d, 4, true, false, 0, 1, 2, 3},  {0x190e, 4, true, false, 3, 2, 1, 0},
    {0x190f, 4, true, false, 2, 1, 0, 3},  {0x1a10, 4, true, true, 0, 1, 2, 3},
};

// The caches a row may go through: the 8-bit one for 8-bit layouts, the wide one for 16-bit
// layouts; and the tone table it may take the tone curve from.
struct Caches {
    const kd::FilmLookColourCache* narrow = nullptr;
    const kd::FilmLookWideColourCache* wide = nullptr;
    const int32_t* tone = nullptr;
};

class FilmLookPathTest : public ::testing::Test {
protected:
    FilmLookPathTest() {
        lut.Build(true);
        tables.assign(lut.Data(), lut.Data() + kd::KDLUT::kEntryCount);
    }

    // Parameter tables of random values, beyond the ranges real curves give, so that every
    // clamp of both paths is reached.
    void RandomParameterTables() {
        std::uniform_int_distribution<int32_t> offset(-30000, 30000);
        for (kd::KDTable k :
             {kd::kToneOffsetTable, kd::kGreenRedToningTable, kd::kBlueYellowToningTable,
              kd::kHueShiftTable, kd::kSaturationTable, kd::kBrightnessTable}) {
            int32_t* table = tables.data() + int64_t{k} * kd::KDLUT::kTableEntries;
            for (int32_t i = 0; i < kd::KDLUT::kTableEntries; ++i) {
                table[i] = offset(random) / (k == kd::kToneOffsetTable ? 2 : 1);
            }
        }
    }

    kd::FilmLookSettings RandomSettings() {
        const auto in = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(random);
        };
        kd::FilmLookSettings s;
        s.filterColor = {in(0, 65535), in(0, 65535), in(0, 65535)};
        s.monochrome = in(0, 1);
        s.filterDensity = in(0, 255);
        s.filterOn = in(0, 1);
        s.curveChannelShare = in(0, 512);
        s.saturation = in(-8192, 8192);
        s.hueShift = in(-2048, 2048);
        s.filterHue = in(0, 1) == 1 ? in(0, 65535) : -1;
        s.toningMix = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        return s;
    }

    // A sample on the layout's scale: mostly random, sometimes an end of the scale, so that
    // black, white, greys and saturated colours occur.
    uint16_t Sample(bool wide) {
        const uint16_t top = wide ? 65535 : 255;
        switch (std::uniform_int_distribution<int>(0, 7)(random)) {
            case 0:
                return 0;
            case 1:
                return top;
            default:
                return static_cast<uint16_t>(std::uniform_int_distribution<int>(0, top)(random));
        }
    }

    // The row of one layout through FilmLookRow, or given a cache through FilmLookRowCached,
    // against each pixel through FilmLookPixel. With a palette the colours repeat: each pixel
    // takes one of `palette` colours, with an alpha of its own.
    void ExpectRowMatchesPixels(const kd::FilmLookSettings& s, const LayoutCase& layout,
                                int32_t width, Caches caches = {}, int palette = 0) {
        const int64_t sampleBytes = layout.wide ? 2 : 1;
        std::vector<uint16_t> colours(size_t(palette) * layout.channels);
        for (uint16_t& v : colours) {
            v = Sample(layout.wide);
        }
        std::vector<uint16_t> samples(size_t(width) * layout.channels);
        for (int32_t x = 0; x < width; ++x) {
            uint16_t* p = samples.data() + size_t(x) * layout.channels;
            for (int c = 0; c < layout.channels; ++c) {
                p[c] = Sample(layout.wide);
            }
            if (palette > 0) {
                const auto k = std::uniform_int_distribution<int>(0, palette - 1)(random);
                const uint16_t* colour = colours.data() + size_t(k) * layout.channels;
                for (int c : {layout.r, layout.g, layout.b}) {
                    p[c] = colour[c];
                }
            } else if (x % 5 == 1) {  // a grey
                p[layout.g] = p[layout.b] = p[layout.r];
            }
        }
        // Interleaved: pixel after pixel; planar: plane after plane.
        const int64_t planeBytes = layout.planar ? width * sampleBytes : 0;
        std::vector<uint8_t> row(samples.size() * sampleBytes);
        for (int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < layout.channels; ++c) {
                const uint16_t v = samples[size_t(x) * layout.channels + c];
                const int64_t at = layout.planar ? c * planeBytes + x * sampleBytes
                                                 : (int64_t{x} * layout.channels + c) * sampleBytes;
                std::memcpy(row.data() + at, &v, sampleBytes);
            }
        }
        std::vector<uint16_t> got(size_t(width) * 4 + 4, 0xABCD);
        const auto through = [&](const auto* cache) {
            return cache != nullptr
                       ? kd::FilmLookRowCached(s, tables.data(), layout.format, row.data(),
                                               planeBytes, width, *cache, got.data(), caches.tone)
                       : kd::FilmLookRow(s, tables.data(), layout.format, row.data(), planeBytes,
                                         width, got.data(), caches.tone);
        };
        ASSERT_TRUE(layout.wide ? through(caches.wide) : through(caches.narrow));
        EXPECT_EQ(got[size_t(width) * 4], 0xABCD) << "written past the row";
        const int scale = layout.wide ? 1 : 256;
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t* p = samples.data() + size_t(x) * layout.channels;
            const int32_t alpha = layout.a < 0  ? 0
                                  : layout.wide ? p[layout.a] >> 1
                                                : p[layout.a] * 128;
            uint16_t want[4];
            kd::FilmLookPixel(s, tables.data(), p[layout.r] * scale, p[layout.g] * scale,
                              p[layout.b] * scale, alpha, want);
            for (int w = 0; w < 4; ++w) {
                ASSERT_EQ(got[size_t(x) * 4 + w], want[w])
                    << std::hex << layout.format << std::dec << " width " << width << " x " << x
                    << " word " << w;
            }
        }
    }

    // The tone table of these settings and the current tables.
    const int32_t* ToneTable(const kd::FilmLookSettings& s) {
        tone.assign(kd::kFilmLookLaunchEntries, -1);
        kd::BuildFilmLookLaunchTables(s, tables.data(), tone.data());
        return tone.data();
    }

    std::mt19937 random{20240611};
    kd::KDLUT lut;
    std::vector<int32_t> tables;
    std::vector<int32_t> tone;
};

// Widths around the block the row works in: one pixel, a block less one, a block, a block
// and one, and several blocks with a part.
const int32_t kWidths[] = {1, 63, 64, 65, 300};

// Each with and without the launch's tone table, which gives the same bytes.
TEST_F(FilmLookPathTest, EveryLayoutAtFixedTables) {
    for (int round = 0; round < 4; ++round) {
        const kd::FilmLookSettings s = RandomSettings();
        for (const int32_t* tone : {static_cast<const int32_t*>(nullptr), ToneTable(s)}) {
            for (const LayoutCase& layout : kLayouts) {
                for (int32_t width : kWidths) {
                    ExpectRowMatchesPixels(s, layout, width, {nullptr, nullptr, tone});
                }
            }
        }
    }
}

TEST_F(FilmLookPathTest, ManySettingsAndTables) {
    for (int round = 0; round < 40; ++round) {
        if (round % 10 == 0) {
            RandomParameterTables();
        }
        const kd::FilmLookSettings s = RandomSettings();
        const int32_t* tone = round % 2 == 1 ? ToneTable(s) : nullptr;
        ExpectRowMatchesPixels(s, kLayouts[round % std::size(kLayouts)], 1000,
                               {nullptr, nullptr, tone});
    }
}

// The launch's lines hold toner values, lightness changes and saturation factors in 16 signed
// bits, and with them the rows take the hue steps in 32-bit lanes, which needs tone values
// within 0 .. 65535: tables whose values reach the ends of those ranges keep the lines in use,
// and one value beyond them marks them not to be read (the last entry), the rows then reading
// the block's tables in doubles. Either way the rows give the single pixel's bytes.
TEST_F(FilmLookPathTest, LaunchLinesOfValuesBeyond16Bits) {
    struct Case {
        kd::KDTable table;
        int32_t value;  // every entry of the table
        bool lines;     // the lines are read
    };
    const Case kCases[] = {
        {kd::kGreenRedToningTable, -32768, true},  {kd::kGreenRedToningTable, 32767, true},
        {kd::kGreenRedToningTable, 32768, false},  {kd::kBlueYellowToningTable, -32769, false},
        {kd::kBrightnessTable, 32767, true},       {kd::kBrightnessTable, -40000, false},
        {kd::kSaturationTable, 250000, true},      {kd::kSaturationTable, 300000, false},
        {kd::kBlueYellowToningTable, 12345, true}, {kd::kLumaToWordTable, 65535, true},
        {kd::kLumaToWordTable, 65536, false},      {kd::kLumaToWordTable, -1, false},
    };
    LayoutCase wide{};
    for (const LayoutCase& layout : kLayouts) {
        if (layout.wide && !layout.planar && layout.a >= 0) {
            wide = layout;
        }
    }
    for (const Case& c : kCases) {
        tables.assign(lut.Data(), lut.Data() + kd::KDLUT::kEntryCount);
        std::fill_n(tables.data() + int64_t{c.table} * kd::KDLUT::kTableEntries,
                    kd::KDLUT::kTableEntries, c.value);
        kd::FilmLookSettings s = RandomSettings();
        s.saturation = 0;  // factor: (value >> 3) + 1024
        s.monochrome = 0;
        const int32_t* launch = ToneTable(s);
        EXPECT_EQ(launch[kd::kFilmLookLaunchEntries - 1], c.lines ? 1 : 0)
            << "table " << c.table << " value " << c.value;
        ExpectRowMatchesPixels(s, wide, 300, {nullptr, nullptr, launch});
    }
}

// A worker's colour caches of their smallest size, so that colours often meet each other's
// entries, fresh (header word 0) for each set of settings and tables.
class CachedFilmLookPathTest : public FilmLookPathTest {
protected:
    static constexpr int kBits = kd::FilmLookCacheSize::kMinBits;

    Caches FreshCaches() {
        memory.assign(kd::FilmLookColourCache::WordsOf(kBits), 0xABCDABCDABCDABCDull);
        memory[0] = 0;
        wideMemory.assign(kd::FilmLookWideColourCache::WordsOf(kBits), 0xABCDABCDABCDABCDull);
        wideMemory[0] = 0;
        cache = std::make_unique<kd::FilmLookColourCache>(memory.data(), memory.size());
        wide = std::make_unique<kd::FilmLookWideColourCache>(wideMemory.data(), wideMemory.size());
        return {cache.get(), wide.get()};
    }

    std::vector<uint64_t> memory;
    std::vector<uint64_t> wideMemory;
    std::unique_ptr<kd::FilmLookColourCache> cache;
    std::unique_ptr<kd::FilmLookWideColourCache> wide;
};

// Through the caches every layout gives the bytes of the single pixel: 8-bit and 16-bit
// layouts take the cached pixels of earlier rows and of repeated colours with each pixel's
// own alpha; working-pixel layouts pass by the caches. Rows of any colour (the cache's
// entries taken over again and again, and 16-bit rows then sent by the plain path) and rows
// of few colours (mostly found).
TEST_F(CachedFilmLookPathTest, EveryLayoutGivesThePixelsBytes) {
    for (int round = 0; round < 4; ++round) {
        const kd::FilmLookSettings s = RandomSettings();
        const Caches c = FreshCaches();
        ASSERT_TRUE(c.narrow->Usable() && c.wide->Usable());
        for (const LayoutCase& layout : kLayouts) {
            for (int32_t width : kWidths) {
                for (int palette : {0, 5, 300}) {
                    ExpectRowMatchesPixels(s, layout, width, c, palette);
                }
            }
        }
    }
}

TEST_F(CachedFilmLookPathTest, ManySettingsAndTables) {
    for (int round = 0; round < 40; ++round) {
        if (round % 10 == 0) {
            RandomParameterTables();
        }
        const kd::FilmLookSettings s = RandomSettings();
        Caches c = FreshCaches();
        c.tone = round % 2 == 1 ? ToneTable(s) : nullptr;
        for (int palette : {0, 50}) {
            for (int row = 0; row < 2; ++row) {
                ExpectRowMatchesPixels(s, kLayouts[(round + row) % std::size(kLayouts)], 1000, c,
                                       palette);
            }
        }
    }
}

// A 16-bit row that finds fewer than one pixel in 8 in the wide cache sends the next 15 rows
// by the plain path, and each try after them that finds too few a rest twice as long and one
// row more, up to 255 rows; a row that finds more keeps the cache in use, and the next rest
// is 15 rows again. Either way the bytes are the pixel's (checked by ExpectRowMatchesPixels).
TEST_F(CachedFilmLookPathTest, WideCacheRestsAfterARowOfNewColours) {
    const LayoutCase* wideLayout = nullptr;
    for (const LayoutCase& layout : kLayouts) {
        if (layout.wide && !layout.planar) {
            wideLayout = &layout;
            break;
        }
    }
    ASSERT_NE(wideLayout, nullptr);
    const kd::FilmLookSettings s = RandomSettings();
    const Caches c = FreshCaches();
    uint64_t& plainRows = c.wide->PlainRows();
    ExpectRowMatchesPixels(s, *wideLayout, 1000, c, 20);  // 20 colours: mostly found
    EXPECT_EQ(plainRows, 0u);
    ExpectRowMatchesPixels(s, *wideLayout, 1000, c, 0);  // random 48-bit colours: none found
    EXPECT_EQ(plainRows, 15u);
    for (int left = 14; left >= 0; --left) {
        ExpectRowMatchesPixels(s, *wideLayout, 64, c, 3);
        EXPECT_EQ(plainRows, static_cast<uint64_t>(left));
    }
    ExpectRowMatchesPixels(s, *wideLayout, 1000, c, 20);  // tried again, and kept
    EXPECT_EQ(plainRows, 0u);
    // Tries that find too few, one after another: rests of 15, 31, 63, 127, 255, 255 rows.
    for (const uint64_t rest : {15u, 31u, 63u, 127u, 255u, 255u}) {
        ExpectRowMatchesPixels(s, *wideLayout, 200, c, 0);
        ASSERT_EQ(plainRows, rest);
        for (uint64_t row = 0; row < rest; ++row) {
            ExpectRowMatchesPixels(s, *wideLayout, 1, c, 0);
        }
        ASSERT_EQ(plainRows, 0u);
    }
    ExpectRowMatchesPixels(s, *wideLayout, 1000, c, 20);  // found again: the rests start over
    EXPECT_EQ(plainRows, 0u);
    ExpectRowMatchesPixels(s, *wideLayout, 1000, c, 0);
    EXPECT_EQ(plainRows, 15u);
}

// The row is built for the baseline processor and for AVX2 (RowPath.h); both give the single
// pixel's bytes on a table of colours that reach the ends of every step: black and white,
// greys, saturated primaries and secondaries, colours one step apart that a cache could
// take for one another, 16-bit colours differing only in their low bits, and the colours
// whose chroma coordinates sit at or next to the centre (the hue's and root's special
// cases). Each row runs at widths that end inside a vector and inside a block.
TEST_F(FilmLookPathTest, BothBuildsOnATableOfColours) {
    struct Colour {
        uint16_t r, g, b;
    };
    const Colour kColours[] = {
        {0, 0, 0},
        {65535, 65535, 65535},
        {65280, 65280, 65280},
        {32767, 32767, 32767},
        {32768, 32768, 32768},
        {1, 1, 1},
        {65535, 0, 0},
        {0, 65535, 0},
        {0, 0, 65535},
        {65535, 65535, 0},
        {0, 65535, 65535},
        {65535, 0, 65535},
        {1, 0, 0},
        {0, 1, 0},
        {0, 0, 1},
        {32768, 32767, 32767},
        {32767, 32768, 32767},
        {32767, 32767, 32768},
        {40000, 20000, 10000},
        {40001, 20000, 10000},
        {40000, 20001, 10000},
        {40000, 20000, 10001},
        {40256, 20000, 10000},
        {0x1234, 0x5678, 0x9ABC},
        {0x1235, 0x5678, 0x9ABC},
        {0x1234, 0x5679, 0x9ABC},
        {0x1234, 0x5678, 0x9ABD},
        {0x12FF, 0x56FF, 0x9AFF},
        {0x1200, 0x5600, 0x9A00},
        {21845, 43690, 65535},
        {65535, 43690, 21845},
        {12345, 12345, 54321},
        {54321, 12345, 12345},
        {256, 512, 768},
    };
    constexpr int kCount = static_cast<int>(std::size(kColours));
    LayoutCase narrow{}, wide{};
    for (const LayoutCase& layout : kLayouts) {
        if (!layout.planar && layout.a < 0) {
            (layout.wide ? wide : narrow) = layout;
        }
    }
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            RandomParameterTables();
        }
        kd::FilmLookSettings s = round == 0 ? kd::FilmLookSettings{} : RandomSettings();
        s.toningMix = round == 0 ? 0.25f : s.toningMix;
        for (const bool vectors : {true, false}) {
            qv::filter::generic::EnableWidePath(vectors);
            for (const int32_t width : {1, 3, 5, 7, 9, kCount, 63, 65, 130}) {
                for (const LayoutCase& layout : {narrow, wide}) {
                    const int sampleBytes = layout.wide ? 2 : 1;
                    std::vector<uint8_t> row(size_t(width) * 3 * sampleBytes);
                    std::vector<uint16_t> got(size_t(width) * 4);
                    for (int32_t x = 0; x < width; ++x) {
                        const Colour& c = kColours[x % kCount];
                        const uint16_t v[3] = {c.r, c.g, c.b};
                        for (int k : {0, 1, 2}) {
                            const int at = (x * 3 + (k == 0   ? layout.r
                                                     : k == 1 ? layout.g
                                                              : layout.b)) *
                                           sampleBytes;
                            const uint16_t sample = layout.wide ? v[k] : uint16_t(v[k] >> 8);
                            std::memcpy(row.data() + at, &sample, sampleBytes);
                        }
                    }
                    ASSERT_TRUE(kd::FilmLookRow(s, tables.data(), layout.format, row.data(), 0,
                                                width, got.data()));
                    for (int32_t x = 0; x < width; ++x) {
                        const Colour& c = kColours[x % kCount];
                        const int32_t unit = layout.wide ? 0xFFFF : 0xFF00;
                        uint16_t want[4];
                        kd::FilmLookPixel(s, tables.data(), c.r & unit, c.g & unit, c.b & unit, 0,
                                          want);
                        for (int w = 0; w < 4; ++w) {
                            ASSERT_EQ(got[size_t(x) * 4 + w], want[w])
                                << "round " << round << (vectors ? " vectors" : " baseline")
                                << " width " << width << " x " << x << " word " << w;
                        }
                    }
                }
            }
        }
        qv::filter::generic::EnableWidePath(true);
    }
}

// The hue and the saturation of the chroma coordinates at the coordinates their tables give:
// the centre itself, either coordinate at the centre, the far corners (the largest sum of
// squares, 2^31), and sums of squares r^2 + 2r, where the square root takes Newton's steps.
// Every pixel of a row takes the coordinates the two tables are filled with; both builds give
// the single pixel's bytes.
TEST_F(FilmLookPathTest, BothBuildsAtChosenChromaCoordinates) {
    constexpr int32_t c = 32767;
    struct Coordinates {
        int32_t u, v;
    };
    const Coordinates kCases[] = {
        {c, c},                  // sum 0
        {c + 3, c},              // on the axis: hue 0
        {c - 3, c},              //
        {c, c + 5},              // upright
        {c, c - 5},              //
        {65535, 65535},          // 2 x 32768^2
        {0, 0},                  // 2 x 32767^2
        {0, 65535},              //
        {c + 2, c + 2},          // 8 = 2^2 + 2 x 2
        {c + 8, c - 4},          // 80 = 8^2 + 2 x 8
        {c - 12, c + 12},        // 288 = 16^2 + 2 x 16
        {c + 70, c + 70},        // 9800 = 98^2 + 2 x 98
        {c - 13860, c - 13860},  // 384199200 = 19600^2 + 2 x 19600
        {c + 1, c - 1},          //
        {c - 7, c + 3},          //
        {c + 30000, c + 1},      // a hue next to 0
        {c + 1, c + 30000},      // and next to a quarter turn
    };
    int32_t* toU = tables.data() + int64_t{kd::kChromaToWordTable} * kd::KDLUT::kTableEntries;
    int32_t* toV = tables.data() + int64_t{kd::kNegChromaToWordTable} * kd::KDLUT::kTableEntries;
    constexpr int32_t kWidth = 70;
    std::vector<uint16_t> row(size_t{kWidth} * 3);
    for (uint16_t& sample : row) {
        sample = Sample(true);
    }
    const kd::FilmLookSettings s = RandomSettings();
    for (const Coordinates& at : kCases) {
        std::fill_n(toU, kd::KDLUT::kTableEntries, at.u);
        std::fill_n(toV, kd::KDLUT::kTableEntries, at.v);
        for (const bool vectors : {true, false}) {
            qv::filter::generic::EnableWidePath(vectors);
            std::vector<uint16_t> got(size_t{kWidth} * 4);
            ASSERT_TRUE(kd::FilmLookRow(s, tables.data(), 0x90a,
                                        reinterpret_cast<const uint8_t*>(row.data()), 0, kWidth,
                                        got.data()));
            for (int32_t x = 0; x < kWidth; ++x) {
                uint16_t want[4];
                kd::FilmLookPixel(s, tables.data(), row[size_t(x) * 3], row[size_t(x) * 3 + 1],
                                  row[size_t(x) * 3 + 2], 0, want);
                for (int w = 0; w < 4; ++w) {
                    ASSERT_EQ(got[size_t(x) * 4 + w], want[w])
                        << "u " << at.u << " v " << at.v << (vectors ? " vectors" : " baseline")
                        << " x " << x << " word " << w;
                }
            }
        }
        qv::filter::generic::EnableWidePath(true);
    }
}

// Working pixels as a source: signed words, the red sign in word 1, clamped to 0 .. 65535
// before the look.
TEST_F(FilmLookPathTest, WorkingPixelSource) {
    const kd::FilmLookSettings s = RandomSettings();
    const int32_t width = 130;
    std::vector<uint16_t> src(size_t(width) * 4);
    for (auto& v : src) {
        v = static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 65535)(random));
    }
    std::vector<uint16_t> got(size_t(width) * 4);
    ASSERT_TRUE(kd::FilmLookRow(s, tables.data(), 0x3811,
                                reinterpret_cast<const uint8_t*>(src.data()), 0, width,
                                got.data()));
    const auto unit = [](int32_t v) { return std::clamp(v, 0, 65535); };
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t* p = src.data() + size_t(x) * 4;
        const int32_t red = (p[1] & 0x8000) ? -int32_t{p[0]} : p[0];
        uint16_t want[4];
        kd::FilmLookPixel(s, tables.data(), unit(red), unit(int16_t(p[2])), unit(int16_t(p[3])),
                          p[1] & 0x7FFF, want);
        for (int w = 0; w < 4; ++w) {
            ASSERT_EQ(got[size_t(x) * 4 + w], want[w]) << "x " << x << " word " << w;
        }
    }
}

}  // namespace
