// The grain kernel: its threshold and shift, the response curve, one pixel with
// hand-computed values, every target layout, and the kernel through the launch path
// (tiling of the planes, the half-size brightness, borders, worker counts, refusals).

#include "engines/grain/GrainKernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "compute/RowKernel.h"
#include "compute/RowPath.h"
#include "compute/YccPixel.h"
#include "compute/tests/ImageFixture.h"
#include "compute/tests/LayoutFixture.h"
#include "engines/grain/KDFilterGlobalData.h"
#include "engines/grain/tests/WorkingPixelFixture.h"

namespace kd = qv::filter::processor::kd;
using kd::test::Fill;
using kd::test::Px;
using qv::filter::xImage;
using qv::filter::generic::test::BytesOf;
using qv::filter::generic::test::LayoutCase;
using qv::filter::generic::test::RowOf;
using qv::filter::generic::test::Workbench;
using qv::parallel::KernelArg;

namespace {

constexpr int32_t kYcc = qv::filter::generic::kYccFormat;
const std::array<int32_t, 11> kUnity = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};

TEST(GrainKernel, HighlightBandAndShift) {
    struct Case {
        int32_t a, band, shift;
    };
    // a = 8: trunc(12) x 16383 >> 8 = 767, x 43983 >> 14 = 2059; shift 8 / 8 + 1 = 2.
    // a = 128: 192 x 16383 >> 8 = 12287, x 43983 >> 14 = 32984; shift 17.
    // a = 1: 1 x 16383 >> 8 = 63, x 43983 >> 14 = 169. a = 255: shift 32 wraps to 0.
    // a = 508, the largest amount within 32 bits: 48764 x 43983 = 2144830995 >> 14 = 130910.
    const Case cases[] = {{0, 0, 1},        {1, 169, 1},     {8, 2059, 2},
                          {128, 32984, 17}, {255, 65625, 0}, {508, 130910, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(kd::GrainHighlightBand(c.a), c.band) << c.a;
        EXPECT_EQ(kd::GrainHighlightShift(c.a), c.shift) << c.a;
    }
}

// Entry l >> 12, interpolated towards the next one: with entries 10 k, l = 6144 gives
// (2048 x 20 + 10 x 2048) >> 12 = 15; l = 40959 gives (4095 x 100 + 90 x 1) >> 12 = 99; from
// 40960 on entry 10. Brightness outside 0 .. 43983 takes the nearer end.
TEST(GrainKernel, ResponseCurveInterpolates) {
    std::array<int32_t, 11> tens;
    for (int k = 0; k < 11; ++k) {
        tens[k] = 10 * k;
    }
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0},       {4096, 10}, {6144, 15},   {40959, 99},  {40960, 100},
        {43983, 100}, {-5, 0},    {50000, 100}, {65535, 100}, {4096 * 3 + 1, 30}};
    for (const auto& [l, s] : cases) {
        EXPECT_EQ(kd::GrainResponseAt(tens, l), s) << l;
    }
    EXPECT_EQ(kd::GrainResponseAt(kUnity, 12345), 128);
}

// Y 20000, Cr 1000, Cb -2000 with grain 300, -50, 70 at strength 64: grain 150, -25, 35;
// Y' 20150, Cr' 975, Cb' -1965; m = 20150 x 1526 = 30748900.
//   red   m + 2092 x 975 = 32788600: >> 10 = 32020, bit 10 clear -> 32020
//   green m - 1066 x 975 + 516 x 1965 = 30723490: 30003, bit 10 set -> 30005
//   blue  m - 2644 x 1965 = 25553440: 24954 (bit 9 set, bit 10 clear) -> 24954
TEST(GrainKernel, OnePixelByHand) {
    const kd::GrainRowSettings s = kd::GrainRowSettingsOf(8, false, kUnity);
    EXPECT_EQ(kd::GrainPixel(s, 20000, 1000, -2000, 300, -50, 70, 64),
              (kd::GrainRgb{32020, 30005, 24954}));
    // Strength 128 leaves the grain as stored; 0 removes it.
    EXPECT_EQ(kd::GrainPixel(s, 19850, 1025, -2035, 300, -50, 70, 128),
              (kd::GrainRgb{32020, 30005, 24954}));
    EXPECT_EQ(kd::GrainPixel(s, 20150, 975, -1965, 300, -50, 70, 0),
              (kd::GrainRgb{32020, 30005, 24954}));
}

TEST(GrainKernel, WhiteClampsAndHighlightEaseOff) {
    const kd::GrainRowSettings s = kd::GrainRowSettingsOf(8, false, kUnity);
    // Y' = 43983: f(43983 x 1526) = 65544, clamped: pure white, also with grain pushing
    // above white. Amount 0 has no highlight band.
    const kd::GrainRowSettings none = kd::GrainRowSettingsOf(0, false, kUnity);
    EXPECT_EQ(kd::GrainPixel(none, 43983, 0, 0, 0, 0, 0, 128), (kd::GrainRgb{65535, 65535, 65535}));
    // With amount 8 white itself lies in the band: (2059 - 0) >> 2 = 514 less, Y' = 43469,
    // 66333694 >> 10 = 64778.
    EXPECT_EQ(kd::GrainPixel(s, 43983, 0, 0, 0, 0, 0, 128), (kd::GrainRgb{64778, 64778, 64778}));
    EXPECT_EQ(
        kd::GrainPixel(kd::GrainRowSettingsOf(128, false, kUnity), 43983, 0, 0, 9000, 0, 0, 128),
        (kd::GrainRgb{65535, 65535, 65535}));
    // Y 43000 lies 983 below white, within the band of 2059: the grain drops by
    // (2059 - 43983 + 43000) >> 2 = 269, Y' = 42731, f(42731 x 1526) = 63681.
    EXPECT_EQ(kd::GrainPixel(s, 43000, 0, 0, 0, 0, 0, 128), (kd::GrainRgb{63681, 63681, 63681}));
    // The ease-off applies also when the response removes the grain.
    EXPECT_EQ(kd::GrainPixel(s, 43000, 0, 0, 500, 0, 0, 0), (kd::GrainRgb{63681, 63681, 63681}));
    // Below zero and chroma beyond its range clamp: Y' 0, Cr' 22479 -> red f(2092 x 22479).
    EXPECT_EQ(kd::GrainPixel(s, 100, 22000, -22000, -500, 900, -900, 128),
              (kd::GrainRgb{kd::GrainChannelOf(2092 * 22479),
                            kd::GrainChannelOf(-1066 * 22479 + 516 * 22472),
                            kd::GrainChannelOf(-2644 * 22472)}));
}

// A monochrome source: red = green = blue = f(Y' x 1526) whatever the chroma says.
TEST(GrainKernel, MonochromeIgnoresChroma) {
    const kd::GrainRowSettings s = kd::GrainRowSettingsOf(8, true, kUnity);
    // Y' = 1000 + 2054 = 3054: 4660404 >> 10 = 4551, bit 10 set -> 4553.
    EXPECT_EQ(kd::GrainPixel(s, 1000, 5000, -5000, 2054, 700, 700, 128),
              (kd::GrainRgb{4553, 4553, 4553}));
}

TEST(GrainKernel, TargetFormats) {
    for (const LayoutCase& layout : qv::filter::generic::test::AllRgbLayouts()) {
        EXPECT_TRUE(kd::IsGrainTargetFormat(layout.format)) << layout.format;
    }
    EXPECT_TRUE(kd::IsGrainTargetFormat(kYcc));
    for (int32_t format : {0, 0x413, 0x814, 0x818, 0x412, 0x4016, -1}) {
        EXPECT_FALSE(kd::IsGrainTargetFormat(format)) << format;
    }
}

// Images and planes on a device with the grain kernel registered.
class GrainKernelTest : public ::testing::Test {
protected:
    explicit GrainKernelTest(uint32_t workers = 3) { Reset(workers); }

    void Reset(uint32_t workers) {
        static const qv::filter::KernelEntry kEntries[] = {
            {kd::kApplyKDGrain, qv::filter::RowKernel<kd::apply_KD_grain>}};
        bench = kd::test::BenchWith(workers, kEntries);
        for (std::vector<int32_t>& plane : planes) {
            plane.assign(static_cast<size_t>(kd::kGrainPlaneEntries), 0);
        }
    }

    // The film look and the level-1 image for a w x h picture.
    void MakeImages(int w, int h, const std::function<Px(int, int)>& look,
                    const std::function<int32_t(int, int)>& brightness) {
        lookImage = bench->Image(w, h, kYcc);
        level1 = bench->Image((w + 1) / 2, (h + 1) / 2, kYcc);
        Fill(lookImage, look);
        Fill(level1, [&](int x, int y) { return Px{brightness(x, y), 0, 0, 0}; });
    }

    std::vector<KernelArg> Args(xImage* target, int32_t lumaAmount, int32_t monochrome,
                                const std::array<int32_t, 11>& curve) {
        response.luma = curve;
        for (size_t k = 0; k < 3; ++k) {
            planeBuffers[k].reset(bench->device()->CreateBufferFromHost(
                kd::kGrainPlaneSide, kd::kGrainPlaneSide * 4, planes[k].data()));
        }
        return {lookImage->GetBuffer(),
                target->GetBuffer(),
                level1->GetBuffer(),
                planeBuffers[0].get(),
                planeBuffers[1].get(),
                planeBuffers[2].get(),
                kd::kGrainPlaneSide,
                lumaAmount,
                0,
                0,
                monochrome,
                KernelArg(&response, static_cast<uint32_t>(sizeof response)),
                static_cast<int32_t>(lookImage->GetWidth()),
                static_cast<int32_t>(lookImage->GetHeight())};
    }

    bool Run(std::vector<KernelArg> args) {
        return bench->Run(
            {{kd::kApplyKDGrain, std::move(args), static_cast<int32_t>(lookImage->GetHeight())}});
    }

    std::unique_ptr<Workbench> bench;
    std::array<std::vector<int32_t>, 3> planes;
    std::array<std::unique_ptr<qv::parallel::xBuffer>, 3> planeBuffers;
    kd::GrainResponse response;
    xImage* lookImage = nullptr;
    xImage* level1 = nullptr;
};

// The pixel of OnePixelByHand (red 32020, green 30005, blue 24954; as bytes 125, 117, 97)
// with A15 = 32640 (alpha byte 255, 16-bit 65280) in every layout the kernel writes,
// planar planes included, on 3 x 37 pixels (a last chunk of 5 rows).
TEST_F(GrainKernelTest, EveryTargetLayout) {
    MakeImages(
        3, 37,
        [](int, int) {
            return Px{20150, 975, -1965, 32640};
        },
        [](int, int) { return 0; });
    for (const LayoutCase& layout : qv::filter::generic::test::AllRgbLayouts()) {
        xImage* target = bench->Image(3, 37, layout.format);
        ASSERT_TRUE(Run(Args(target, 0, 0, kUnity)));
        const qv::parallel::ChunkInfo info = target->GetBuffer()->GetChunkInfo(36);
        const uint8_t* row = RowOf<uint8_t>(target, 36);
        const int64_t planeBytes = static_cast<int64_t>(info.rows * info.rowBytes);
        for (size_t c = 0; c < layout.order.size(); ++c) {
            const char name = layout.order[c];
            const int32_t value16 = name == 'R'   ? 32020
                                    : name == 'G' ? 30005
                                    : name == 'B' ? 24954
                                                  : 65280;
            const int32_t expected = layout.bytesPerSample == 1 ? value16 >> 8 : value16;
            // The last pixel of the last row.
            const int64_t offset =
                layout.planar
                    ? static_cast<int64_t>(c) * planeBytes + 2 * layout.bytesPerSample
                    : (2 * static_cast<int64_t>(layout.order.size()) + static_cast<int64_t>(c)) *
                          layout.bytesPerSample;
            int32_t got = row[offset];
            if (layout.bytesPerSample == 2) {
                got = reinterpret_cast<const uint16_t*>(row + offset)[0];
            }
            EXPECT_EQ(got, expected) << layout.format << " channel " << name;
        }
    }
    // The working-pixel container: red, A15, green, blue.
    xImage* container = bench->Image(3, 37, kYcc);
    ASSERT_TRUE(Run(Args(container, 0, 0, kUnity)));
    const uint16_t* p = RowOf<uint16_t>(container, 36) + 2 * 4;
    EXPECT_EQ(std::vector<uint16_t>(p, p + 4), (std::vector<uint16_t>{32020, 32640, 30005, 24954}));
}

// Alpha 0 gives the alpha byte 0; a 3-channel target ignores alpha.
TEST_F(GrainKernelTest, AlphaBytes) {
    MakeImages(
        2, 2,
        [](int x, int) {
            return Px{0, 0, 0, x == 0 ? 0 : 32767};
        },
        [](int, int) { return 0; });
    xImage* rgba = bench->Image(2, 2, 0x1505);
    ASSERT_TRUE(Run(Args(rgba, 0, 0, kUnity)));
    EXPECT_EQ(RowOf<uint8_t>(rgba, 1)[3], 0);
    EXPECT_EQ(RowOf<uint8_t>(rgba, 1)[7], 255);  // 32767 >> 7
    xImage* rgb = bench->Image(2, 2, 0x502);
    ASSERT_TRUE(Run(Args(rgb, 0, 0, kUnity)));
    EXPECT_EQ(RowOf<uint8_t>(rgb, 1)[6], 0xEE);  // the byte after the row's pixels
}

// Plane value i at index i: pixel (1030, 2050) reads index (2050 mod 1024) x 1024 +
// (1030 mod 1024) = 2054, as does pixel (6, 2); with Y 1000 on a monochrome source both
// give f((1000 + 2054) x 1526) = 4553 in every channel.
TEST_F(GrainKernelTest, PlanesTileFromTheTopLeftPixel) {
    std::iota(planes[0].begin(), planes[0].end(), 0);
    MakeImages(
        1031, 2051,
        [](int, int) {
            return Px{1000, 0, 0, 0};
        },
        [](int, int) { return 0; });
    xImage* target = bench->Image(1031, 2051, 0x90a);
    ASSERT_TRUE(Run(Args(target, 0, 1, kUnity)));
    for (const auto& [x, y] : {std::pair{1030, 2050}, std::pair{6, 2}}) {
        const uint16_t* p = RowOf<uint16_t>(target, y) + 3 * x;
        EXPECT_EQ(std::vector<uint16_t>(p, p + 3), (std::vector<uint16_t>{4553, 4553, 4553}))
            << x << ", " << y;
    }
}

// The strength comes from level-1 pixel (x >> 1, y >> 1): only level-1 pixel (1, 1) is
// bright (entry 10 of the curve, 0), so the grain of 2000 is removed from pixels 2 .. 3 of
// rows 2 .. 3 and kept elsewhere, on a 5 x 5 picture (odd: level 1 is 3 x 3).
TEST_F(GrainKernelTest, StrengthFollowsTheHalfSizeBrightness) {
    std::fill(planes[0].begin(), planes[0].end(), 2000);
    std::array<int32_t, 11> curve = kUnity;
    curve[10] = 0;
    MakeImages(
        5, 5,
        [](int, int) {
            return Px{10000, 0, 0, 0};
        },
        [](int x, int y) { return x == 1 && y == 1 ? 43983 : 0; });
    xImage* target = bench->Image(5, 5, 0x90a);
    ASSERT_TRUE(Run(Args(target, 0, 1, curve)));
    const int32_t plain = kd::GrainChannelOf(10000 * 1526);
    const int32_t grained = kd::GrainChannelOf(12000 * 1526);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool removed = (x == 2 || x == 3) && (y == 2 || y == 3);
            EXPECT_EQ(RowOf<uint16_t>(target, y)[3 * x], removed ? plain : grained)
                << x << ", " << y;
        }
    }
}

// 1 x 1: level 1 is the same one pixel.
TEST_F(GrainKernelTest, OnePixelPicture) {
    planes[0][0] = 300;
    planes[1][0] = -50;
    planes[2][0] = 70;
    std::array<int32_t, 11> curve = kUnity;
    curve[4] = 64;  // brightness 16384 reads entry 4
    MakeImages(
        1, 1,
        [](int, int) {
            return Px{20000, 1000, -2000, 0};
        },
        [](int, int) { return 16384; });
    xImage* target = bench->Image(1, 1, 0x90a);
    ASSERT_TRUE(Run(Args(target, 8, 0, curve)));
    const uint16_t* p = RowOf<uint16_t>(target, 0);
    EXPECT_EQ(std::vector<uint16_t>(p, p + 3), (std::vector<uint16_t>{32020, 30005, 24954}));
}

// Negative values keep their sign: film-look Y -500 with grain 1000 gives Y' 500 and
// f(500 x 1526) = 747; the level-1 brightness -3000 counts as 0, so the curve's first entry
// (128, the grain unscaled) applies, not the 34 that a brightness of +3000 would give
// between the entries 128 and 0.
TEST_F(GrainKernelTest, NegativeLumaKeepsItsSign) {
    std::fill(planes[0].begin(), planes[0].end(), 1000);
    MakeImages(
        3, 3,
        [](int, int) {
            return Px{-500, 0, 0, 0};
        },
        [](int, int) { return -3000; });
    xImage* target = bench->Image(3, 3, 0x90a);
    ASSERT_TRUE(Run(Args(target, 0, 1, {128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    const uint16_t* p = RowOf<uint16_t>(target, 2) + 2 * 3;
    EXPECT_EQ(std::vector<uint16_t>(p, p + 3), (std::vector<uint16_t>{747, 747, 747}));
}

TEST_F(GrainKernelTest, SameBytesWithTwoAndEightWorkers) {
    std::vector<std::vector<uint8_t>> results;
    for (uint32_t workers : {2u, 8u}) {
        Reset(workers);
        for (size_t k = 0; k < 3; ++k) {
            for (size_t i = 0; i < planes[k].size(); ++i) {
                planes[k][i] = static_cast<int32_t>((i * 2654435761u + k) % 8001) - 4000;
            }
        }
        MakeImages(
            77, 131,
            [](int x, int y) {
                return Px{(x * 7919 + y * 104729) % 43984, (x * 31 - y * 17) % 22000,
                          (x * y) % 20000 - 10000, (x + y) % 32768};
            },
            [](int x, int y) { return (x * 977 + y * 131) % 43984; });
        xImage* target = bench->Image(77, 131, 0x1505);
        ASSERT_TRUE(Run(Args(target, 8, 0, {0, 13, 26, 39, 52, 64, 77, 90, 103, 116, 128})));
        results.push_back(BytesOf(target, 77 * 4));
    }
    EXPECT_EQ(results[0], results[1]);
}

// The target row stays as it was for a wrong argument count, a format the kernel does not
// write, a plane or response record that is too small, and rows at or beyond the height.
TEST_F(GrainKernelTest, RefusedRowsStayUntouched) {
    MakeImages(
        4, 40,
        [](int, int) {
            return Px{10000, 0, 0, 0};
        },
        [](int, int) { return 0; });
    xImage* target = bench->Image(4, 40, 0x502);
    const std::vector<uint8_t> untouched = BytesOf(target, 12);
    const auto expectUntouched = [&](std::vector<KernelArg> args) {
        ASSERT_TRUE(Run(std::move(args)));
        EXPECT_EQ(BytesOf(target, 12), untouched);
    };
    std::vector<KernelArg> args = Args(target, 0, 0, kUnity);
    args.pop_back();
    expectUntouched(args);

    xImage* grey = bench->Image(4, 40, 0x413);
    const std::vector<uint8_t> greyBytes = BytesOf(grey, 4);
    ASSERT_TRUE(Run(Args(grey, 0, 0, kUnity)));
    EXPECT_EQ(BytesOf(grey, 4), greyBytes);

    std::vector<int32_t> small(1024 * 1023);
    std::unique_ptr<qv::parallel::xBuffer> shortPlane(
        bench->device()->CreateBufferFromHost(1023, 4096, small.data()));
    args = Args(target, 0, 0, kUnity);
    args[4] = shortPlane.get();
    expectUntouched(args);

    args = Args(target, 0, 0, kUnity);
    args[11] = KernelArg(&response, 40);  // fewer than the 11 luma entries
    expectUntouched(args);

    args = Args(target, 0, 0, kUnity);
    args[13] = 35;
    ASSERT_TRUE(Run(args));
    EXPECT_NE(RowOf<uint8_t>(target, 34)[0], 0xEE);
    EXPECT_EQ(RowOf<uint8_t>(target, 35)[0], 0xEE);
    EXPECT_EQ(RowOf<uint8_t>(target, 39)[11], 0xEE);
}

}  // namespace

namespace {

using kd::test::Mix;

// The baseline and the AVX2 build of the row loop write the same bytes into every layout,
// for colour and monochrome sources, at widths around the vector lengths; the inputs are
// any words (brightness outside the range included) and grain of either sign.
TEST(GrainRowPath, BothBuildsAgree) {
    if (!qv::filter::generic::WidePathAvailable()) {
        GTEST_SKIP() << "this processor has no AVX2: only the baseline build runs";
    }
    std::array<std::vector<int32_t>, 3> grain;
    for (size_t k = 0; k < 3; ++k) {
        for (uint32_t i = 0; i < 1024; ++i) {
            grain[k].push_back(static_cast<int32_t>(Mix(i * 3 + k) % 60001) - 30000);
        }
    }
    const std::array<const int32_t*, 3> rows = {grain[0].data(), grain[1].data(), grain[2].data()};
    std::vector<int32_t> formats = {kYcc};
    for (const LayoutCase& layout : qv::filter::generic::test::AllRgbLayouts()) {
        formats.push_back(layout.format);
    }
    for (bool monochrome : {false, true}) {
        const kd::GrainRowSettings s = kd::GrainRowSettingsOf(
            monochrome ? 128 : 8, monochrome, {0, 13, 26, 39, 52, 64, 77, 90, 103, 116, 128});
        for (int width : {1, 2, 3, 7, 8, 9, 16, 17, 33, 65, 300}) {
            std::vector<uint16_t> look(static_cast<size_t>(width) * 4);
            std::vector<uint16_t> level1(static_cast<size_t>(width + 1) / 2 * 4);
            for (size_t i = 0; i < look.size(); ++i) {
                look[i] = static_cast<uint16_t>(Mix(static_cast<uint32_t>(i + 7 * width)));
            }
            for (size_t i = 0; i < level1.size(); ++i) {
                level1[i] = static_cast<uint16_t>(Mix(static_cast<uint32_t>(i + 99 * width)));
            }
            for (int32_t format : formats) {
                const int64_t planeBytes = int64_t{width} * 2 + 8;
                std::vector<uint8_t> out[2];
                for (int wide = 0; wide < 2; ++wide) {
                    qv::filter::generic::EnableWidePath(wide == 1);
                    out[wide].assign(static_cast<size_t>(planeBytes * 4 + width * 8), 0xEE);
                    ASSERT_TRUE(kd::GrainRow(s, look.data(), level1.data(), rows, format,
                                             out[wide].data(), planeBytes, width));
                }
                qv::filter::generic::EnableWidePath(true);
                EXPECT_EQ(out[0], out[1]) << "format " << format << " width " << width;
            }
        }
    }
}

}  // namespace
