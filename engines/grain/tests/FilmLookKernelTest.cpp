#include "engines/grain/FilmLookKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "compute/RowKernel.h"
#include "compute/xBuffer.h"
#include "compute/xCPUKernel.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/grain/KDLUT.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;

namespace {

using Words = std::array<uint16_t, 4>;
using Cache = kd::FilmLookColourCache;

// Settings of the default parameters: colour mode, half of the tone curve per channel, no
// colour filter darkening, no toning mix.
kd::FilmLookSettings DefaultSettings() {
    kd::FilmLookSettings s;
    s.filterColor = {40958, 40958, 40958};
    s.filterDensity = 64;
    s.curveChannelShare = 256;
    return s;
}

class FilmLookKernelTest : public ::testing::Test {
protected:
    FilmLookKernelTest() {
        lut.Build(true);
        tables.assign(lut.Data(), lut.Data() + kd::KDLUT::kEntryCount);
    }

    // Parameter tables of constant values, the tone offset limited as the tone curve limits
    // it (to min(x, 43983 - x)).
    void SetConstantTables() {
        for (int32_t x = 0; x <= kd::KDLUT::kLightnessMax; ++x) {
            Table(kd::kToneOffsetTable)[x] = std::min({500, x, kd::KDLUT::kLightnessMax - x});
            Table(kd::kGreenRedToningTable)[x] = 3000;
            Table(kd::kBlueYellowToningTable)[x] = -2000;
        }
        for (int32_t h = 0; h < kd::KDLUT::kTableEntries; ++h) {
            Table(kd::kHueShiftTable)[h] = 640;  // 10 degrees x 64
            Table(kd::kSaturationTable)[h] = -1000;
            Table(kd::kBrightnessTable)[h] = 2000;
        }
    }

    int32_t* Table(kd::KDTable k) { return tables.data() + int64_t{k} * kd::KDLUT::kTableEntries; }

    Words Pixel(const kd::FilmLookSettings& s, int32_t r, int32_t g, int32_t b, int32_t alpha) {
        Words out{};
        kd::FilmLookPixel(s, tables.data(), r, g, b, alpha, out.data());
        return out;
    }

    kd::KDLUT lut;
    std::vector<int32_t> tables;
};

TEST(FilmLookHelpersTest, HueSaturationOnIntegers) {
    struct {
        int32_t r, g, b;
        kd::FilmLookHsl want;
    } const cases[] = {
        // Grey: H = S = 0, L = the value.
        {32768, 32768, 32768, {0, 0, 32768}},
        {0, 0, 0, {0, 0, 0}},
        // Pure red: L = 65535 >> 1 = 32767, S = 65535 x 32768 / 32767 = 65537 -> 65535.
        {65535, 0, 0, {0, 65535, 32767}},
        // Pure green: 0 x 10922 / 65535 + 21845.
        {0, 65535, 0, {21845, 65535, 32767}},
        // Blue the maximum: L = 125, S = 150 x 32768 / 125 = 39321.6 -> 39321,
        // H = (100 - 50) x 10922 / 150 + 43690 = 3640 + 43690.
        {100, 50, 200, {47330, 39321, 125}},
        // Red the maximum with g < b: S = 90 x 32768 / 55 = 53620.4, H = (10 - 20) x 10922 /
        // 90 = -1213.6 -> -1213, + 65535.
        {100, 10, 20, {64322, 53620, 55}},
        // r = g ties to red: (100 - 0) x 10922 / 100 = 10922 (green would give 10923).
        {100, 100, 0, {10922, 65535, 50}},
        // L = 40000 >= 32768: S = 20000 x 32768 / (65535 - 40000) = 25665.8 -> 25665;
        // H = (30000 - 40000) x 10922 / 20000 + 65535 = -5461 + 65535.
        {50000, 30000, 40000, {60074, 25665, 40000}},
    };
    for (const auto& c : cases) {
        const kd::FilmLookHsl got = kd::FilmLookHueSaturation(c.r, c.g, c.b);
        EXPECT_EQ(got.h, c.want.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(got.s, c.want.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(got.l, c.want.l) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(FilmLookHelpersTest, NewtonRoot) {
    struct {
        uint32_t n, root;
    } const cases[] = {
        {0, 0},
        {1, 1},                // n >> 1 = 0: the root is n itself
        {2, 1},                // x = 1, x' = (1 + 2) >> 1 = 1: stop
        {50, 7},               // 25, 13, 8, 7 (|8 - 7| <= 1)
        {100, 10},             // 50, 26, 14, 10, 10
        {2147483648u, 46340},  // 32768^2 x 2, the largest n: ... 46665, 46342, 46340, 46340
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kd::FilmLookRoot(c.n), c.root) << c.n;
    }
}

// The root takes the square root where the iteration ends at the floor; Newton's iteration
// itself, step by step, is the reference.
TEST(FilmLookHelpersTest, RootAgreesWithTheIteration) {
    const auto iterate = [](uint32_t n) {
        if ((n >> 1) == 0) {
            return n;
        }
        uint32_t x = n >> 1;
        uint32_t next = x;
        for (int step = 0; step < 26; ++step) {
            next = (x + n / x) >> 1;
            if (next + 1 >= x && x + 1 >= next) {
                break;
            }
            x = next;
        }
        return next;
    };
    std::vector<uint32_t> ns;
    for (uint32_t n = 0; n < 70000; ++n) {
        ns.push_back(n);
    }
    for (uint64_t s = 1; s <= 46341; ++s) {
        for (int64_t d : {-1, 0, 1}) {
            ns.push_back(static_cast<uint32_t>(s * s + 2 * s + d));  // where it may stop above
        }
    }
    for (uint32_t n : {2147483647u, 2147483648u, 2147483649u, 4294967295u}) {
        ns.push_back(n);
    }
    for (uint32_t n : ns) {
        ASSERT_EQ(kd::FilmLookRoot(n), iterate(n)) << n;
    }
}

// The values and intermediate steps below were worked through step by step, independently
// of this code, with the fixed tables (table 6: i x 43983 / 65535, table 9: i x 65535 /
// 43983, tables 10 and 11 putting working chroma 0 at 32762) and the named parameter tables.
TEST_F(FilmLookKernelTest, PixelsAtDefaultTables) {
    struct {
        const char* what;
        int32_t r, g, b, alpha;
        Words want;  // |Y|, alpha and sign, Cr, Cb
    } const cases[] = {
        // 8-bit white enters as 65280: T6 43810 -> T9 65278, a grey, so S2 = 0 and the
        // toning reads the centre of tables 7 and 8: ca = T7[32767] = 3, cb = T8[32767] =
        // -3; U = T10[22475] = 32766, V = T11[22469] = 32766, n = 2, S3 = 2 x 1,
        // H3 = 32767 + trunc(atan(1) x 32767 / pi) = 40958; Lf 65277; RGB 65276, 65276, 65277.
        {"white8", 65280, 65280, 65280, 0, {43809, 0, 7, 8}},
        {"black", 0, 0, 0, 0, {0, 0, 0, 0}},
        // 128 x 256 = 32768: tone 32766, Lc 21990, Lf 32765, RGB 32764, 32764, 32765.
        {"grey128", 32768, 32768, 32768, 0, {21989, 0, 3, 4}},
        // S1 = 65535, H1 = 0: ca = T7[65535 x 8388607 / 16777215 + 32767] = T7[65534] =
        // 22478, U = 65533, V = 32766, H3 = 65535 - 0, S3 = 65532, Lf 32766: RGB 65530, 1, 1.
        {"red16", 65535, 0, 0, 32767, {13159, 32767, 22477, uint16_t(-7576)}},
        // (200, 100, 50) x 256: H 3640, S 39321 -> tone 51199, 25599, 12799, S1 39322,
        // L1 31999; ca 12675, cb -4614; U 51241, V 39489: H3 3639, S3 39316, Lf 31997;
        // RGB 51192, 25591, 12801.
        {"orange8", 51200, 25600, 12800, 32640, {21337, 32640, 9493, uint16_t(-7344)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pixel(DefaultSettings(), c.r, c.g, c.b, c.alpha), c.want) << c.what;
    }
}

TEST_F(FilmLookKernelTest, PixelsThroughEveryStep) {
    SetConstantTables();
    // Colour mode, three quarters of the tone curve per channel, saturation 2048, hue shift
    // 100, toning mix 0.3 (single precision): tone 51758, 26158, 13357; S1 38649, L1 32557;
    // L2 37198 (brightness 2000); S2 = S1 x (((2048 - 1000) >> 3) + 1024) >> 10 = 43593;
    // H2 = 3640 + (640 x 65535 / 360 >> 7) + (100 x 65535 >> 11) = 7749; Lc 24964;
    // ca 10303, cb -8811; Lf 37382; U 47783, V 45608: H3 7379, S3 39514;
    // RGB 54356, 43342, 20407.
    kd::FilmLookSettings colour = DefaultSettings();
    colour.curveChannelShare = 384;
    colour.saturation = 2048;
    colour.hueShift = 100;
    colour.toningMix = 0.3f;
    EXPECT_EQ(Pixel(colour, 51200, 25600, 12800, 0), (Words{29544, 0, 5054, uint16_t(-9136)}));

    // Black and white through a colour filter of (65535, 30000, 0) at density 64 and filter
    // hue 0: H0 14564, S0 39321; the mixed colour keeps the luma 22541; tone (all of the
    // curve to the lightness) 37859, 36514, 7302; H1 10441, S1 44344, L1 22580 darkened to
    // 20529; L2 22634; toner values alone: ca 3000, cb -2000; Lf 23378; U 37136, V 35678:
    // H3 6130, S3 10498; RGB 27122, 23836, 19633.
    kd::FilmLookSettings bw = DefaultSettings();
    bw.monochrome = 1;
    bw.filterOn = 1;
    bw.filterColor = {65535, 30000, 0};
    bw.curveChannelShare = 0;
    bw.filterHue = 0;
    EXPECT_EQ(Pixel(bw, 30000, 40000, 10000, 0), (Words{16335, 0, 1362, uint16_t(-1819)}));
}

// One colour in every layout the kernel reads: the same look, and the alpha word of the
// layout (none: 0; 8-bit A: A x 128; 16-bit A: A >> 1; working pixels: their 15 bits).
TEST_F(FilmLookKernelTest, EveryLayoutReadsTheSameColour) {
    const Words orange = Pixel(DefaultSettings(), 51200, 25600, 12800, 0);
    struct {
        int32_t format;
        std::vector<uint16_t> samples;  // one pixel, plane by plane for planar layouts
        bool wide;
        int32_t alpha;
    } const cases[] = {
        {0x501, {50, 100, 200}, false, 0},
        {0x502, {200, 100, 50}, false, 0},
        {0x603, {200, 100, 50}, false, 0},
        {0x909, {12800, 25600, 51200}, true, 0},
        {0x90a, {51200, 25600, 12800}, true, 0},
        {0xa0b, {51200, 25600, 12800}, true, 0},
        {0x1504, {255, 200, 100, 50}, false, 32640},
        {0x1505, {200, 100, 50, 128}, false, 16384},
        {0x1506, {1, 50, 100, 200}, false, 128},
        {0x1507, {50, 100, 200, 0}, false, 0},
        {0x1608, {200, 100, 50, 255}, false, 32640},
        {0x190c, {65535, 51200, 25600, 12800}, true, 32767},
        {0x190d, {51200, 25600, 12800, 1000}, true, 500},
        {0x190e, {3, 12800, 25600, 51200}, true, 1},
        {0x190f, {12800, 25600, 51200, 40000}, true, 20000},
        {0x1a10, {51200, 25600, 12800, 65535}, true, 32767},
        // A working pixel read as R, G, B: red 51200 (sign clear), alpha 1234, green, blue.
        {0x3811, {51200, 1234, 25600, 12800}, true, 1234},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> row(c.samples.size() * 2);
        for (size_t i = 0; i < c.samples.size(); ++i) {
            if (c.wide) {
                std::memcpy(row.data() + 2 * i, &c.samples[i], 2);
            } else {
                row[i] = static_cast<uint8_t>(c.samples[i]);
            }
        }
        const bool planar = (c.format & 0x200) != 0;
        const int64_t plane = planar ? (c.wide ? 2 : 1) : 0;
        Words out{};
        ASSERT_TRUE(kd::FilmLookRow(DefaultSettings(), tables.data(), c.format, row.data(), plane,
                                    1, out.data()))
            << std::hex << c.format;
        EXPECT_EQ(out[0], orange[0]) << std::hex << c.format;
        EXPECT_EQ(out[1], c.alpha) << std::hex << c.format;
        EXPECT_EQ(out[2], orange[2]) << std::hex << c.format;
        EXPECT_EQ(out[3], orange[3]) << std::hex << c.format;
    }
}

// Grey sources are read as R = G = B (no alpha), never left unwritten; codes that are no
// source layout write nothing.
TEST_F(FilmLookKernelTest, GreyLayoutsAndUnknownCodes) {
    const Words grey = Pixel(DefaultSettings(), 32768, 32768, 32768, 0);
    const uint8_t grey8[] = {128};
    const uint16_t grey16[] = {32768};
    Words out{};
    ASSERT_TRUE(kd::FilmLookRow(DefaultSettings(), tables.data(), 0x413, grey8, 0, 1, out.data()));
    EXPECT_EQ(out, grey);
    for (int32_t format : {0x814, 0x818}) {
        out = {};
        ASSERT_TRUE(kd::FilmLookRow(DefaultSettings(), tables.data(), format,
                                    reinterpret_cast<const uint8_t*>(grey16), 0, 1, out.data()));
        EXPECT_EQ(out, grey) << std::hex << format;
        EXPECT_TRUE(kd::IsFilmLookSourceFormat(format));
    }
    for (int32_t format : {0, -1, 0x412, 0x4015, 0x4016, 0x4017}) {
        Words untouched = {1, 2, 3, 4};
        const uint8_t row[16] = {};
        EXPECT_FALSE(
            kd::FilmLookRow(DefaultSettings(), tables.data(), format, row, 0, 1, untouched.data()));
        EXPECT_EQ(untouched, (Words{1, 2, 3, 4})) << std::hex << format;
        EXPECT_FALSE(kd::IsFilmLookSourceFormat(format));
    }
}

// The row body through a kernel launch: every row of a 3-chunk image, nothing for a wrong
// argument count, a table buffer that is too small or rows at the height.
TEST_F(FilmLookKernelTest, RowBodyThroughLaunches) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test", 3));
    device->RegisterKernel(kd::kApplyKDColor, qv::filter::RowKernel<kd::apply_KD_color>);
    const int32_t width = 3;
    const int32_t height = 70;
    xImage source(device.get());
    xImage target(device.get());
    ASSERT_TRUE(source.Allocate(width, height, 0x502, 0, nullptr, true, true, 32, true, false));
    ASSERT_TRUE(
        target.Allocate(width, height, 0x3811, width * 8, nullptr, true, false, 32, true, false));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = source.GetBuffer()->RowPointer(y);
        for (int32_t i = 0; i < width * 3; ++i) {
            p[i] = static_cast<uint8_t>(y * 3 + i);
        }
        std::memset(target.GetBuffer()->RowPointer(y), 0xEE, width * 8);
    }
    std::unique_ptr<qv::parallel::xBuffer> lutBuffer(
        device->CreateBufferFromHost(1, tables.size() * 4, tables.data()));
    std::unique_ptr<qv::parallel::xBuffer> shortBuffer(
        device->CreateBufferFromHost(1, tables.size() * 4 - 4, tables.data()));
    const kd::FilmLookSettings s = DefaultSettings();
    const auto args = [&](qv::parallel::xBuffer* lutArg, int32_t rows) {
        return std::vector<qv::parallel::KernelArg>{
            source.GetBuffer(), target.GetBuffer(),  lutArg,       s.filterColor[0],
            s.filterColor[1],   s.filterColor[2],    s.monochrome, s.filterDensity,
            s.filterOn,         s.curveChannelShare, s.saturation, s.hueShift,
            s.filterHue,        s.toningMix,         width,        rows};
    };
    const auto run = [&](std::vector<qv::parallel::KernelArg> a) {
        std::unique_ptr<qv::parallel::xKernel> kernel(device->CreateKernel(""));
        kernel->SetKernelName(kd::kApplyKDColor);
        kernel->Launch(a, height);
        return kernel->RunKernel(nullptr, true);
    };
    const auto untouched = [&] {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* p = target.GetBuffer()->RowPointer(y);
            for (int32_t i = 0; i < width * 8; ++i) {
                if (p[i] != 0xEE) {
                    return false;
                }
            }
        }
        return true;
    };

    std::vector<qv::parallel::KernelArg> tooFew = args(lutBuffer.get(), height);
    tooFew.pop_back();
    ASSERT_TRUE(run(tooFew));
    ASSERT_TRUE(run(args(shortBuffer.get(), height)));
    ASSERT_TRUE(run(args(lutBuffer.get(), 0)));  // every row at or beyond the height
    EXPECT_TRUE(untouched());

    ASSERT_TRUE(run(args(lutBuffer.get(), height)));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source.GetBuffer()->RowPointer(y);
        const auto* out = reinterpret_cast<const uint16_t*>(target.GetBuffer()->RowPointer(y));
        for (int32_t x = 0; x < width; ++x) {
            const Words want =
                Pixel(s, in[3 * x] * 256, in[3 * x + 1] * 256, in[3 * x + 2] * 256, 0);
            ASSERT_EQ((Words{out[4 * x], out[4 * x + 1], out[4 * x + 2], out[4 * x + 3]}), want)
                << x << "," << y;
        }
    }
}

// The kernel function with a cache buffer after the row body's arguments gives the bytes of
// the plain launch: for an 8-bit source whose colours repeat, each pixel with an alpha of its
// own, and for a 16-bit source; with a row for every worker, rows for only some (the others
// take the plain path) and rows of a size that is no table (all plain).
TEST_F(FilmLookKernelTest, CacheBufferThroughLaunches) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test", 4));
    device->RegisterKernel(kd::kApplyKDColor, kd::apply_KD_color_rows);
    const int32_t width = 45;
    const int32_t height = 130;  // five chunks for four workers
    std::unique_ptr<qv::parallel::xBuffer> lutBuffer(
        device->CreateBufferFromHost(1, tables.size() * 4, tables.data()));
    kd::FilmLookSettings s = DefaultSettings();
    s.saturation = 900;
    s.hueShift = -300;
    const auto targetBytes = [&](const xImage& target) {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* p = target.GetBuffer()->RowPointer(y);
            bytes.insert(bytes.end(), p, p + width * 8);
        }
        return bytes;
    };
    for (const auto& [format, sampleBytes] : {std::pair{0x1505, 1}, std::pair{0x190d, 2}}) {
        xImage source(device.get());
        ASSERT_TRUE(
            source.Allocate(width, height, format, 0, nullptr, true, true, 32, true, false));
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* p = source.GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t colour = (x / 3 + y / 5) % 17 * 2654435761u;  // 17 colours
                for (int c = 0; c < 4; ++c) {
                    const uint32_t v = c < 3 ? colour >> (8 * c) : uint32_t(x * 31 + y);
                    std::memcpy(p + (x * 4 + c) * sampleBytes, &v, sampleBytes);
                }
            }
        }
        const auto run = [&](qv::parallel::xBuffer* caches) {
            xImage target(device.get());
            EXPECT_TRUE(target.Allocate(width, height, 0x3811, width * 8, nullptr, true, false, 32,
                                        true, false));
            std::vector<qv::parallel::KernelArg> args{
                source.GetBuffer(), target.GetBuffer(),  lutBuffer.get(), s.filterColor[0],
                s.filterColor[1],   s.filterColor[2],    s.monochrome,    s.filterDensity,
                s.filterOn,         s.curveChannelShare, s.saturation,    s.hueShift,
                s.filterHue,        s.toningMix,         width,           height};
            if (caches != nullptr) {
                args.emplace_back(caches);
            }
            std::unique_ptr<qv::parallel::xKernel> kernel(device->CreateKernel(""));
            kernel->SetKernelName(kd::kApplyKDColor);
            kernel->Launch(args, height);
            EXPECT_TRUE(kernel->RunKernel(nullptr, true));
            return targetBytes(target);
        };
        const std::vector<uint8_t> plain = run(nullptr);
        for (const auto& [rows, words] :
             {std::pair{4, Cache::WordsOf(12)}, std::pair{2, Cache::WordsOf(13)},
              std::pair{4, Cache::WordsOf(12) + 1}}) {
            std::vector<uint64_t> memory(rows * words, 0);
            std::unique_ptr<qv::parallel::xBuffer> caches(
                device->CreateBufferFromHost(rows, words * 8, memory.data()));
            EXPECT_EQ(run(caches.get()), plain)
                << std::hex << format << std::dec << ": " << rows << " rows of " << words;
        }
    }
}

}  // namespace
