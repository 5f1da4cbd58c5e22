#include "engines/noise/CombineLevelsKernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "compute/YccPixel.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/SourceLevels.h"
#include "engines/noise/WorkingPixel.h"
#include "engines/noise/tests/KernelImages.h"

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;
using qv::filter::xImage;
using Px4 = std::array<int32_t, 4>;

namespace {

TEST(SharpenValue, HandValues) {
    struct Case {
        int32_t v, b, t, want;
    } const cases[] = {
        {5000, 5000, 100, 5000},     // d = 0
        {3000, 2000, 512, 5000},     // u = (1000 x 512 x 2) >> 9 = 2000: m = 2000
        {2000, 3000, 512, 0},        // d < 0: 2000 - 2000
        {65000, 64000, 512, 65535},  // limited
        {100, 99, 1, 100},           // u = 2 >> 9 = 0
        // 64-bit product: d = 60000, t = 40000: u = 4.8e9 >> 9 = 9375000, m = 2000 x
        // 4687.5^(2/3) = 2000 x 280.2 ..., far beyond 65535.
        {65000, 5000, 40000, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dm::SharpenValue(c.v, c.b, c.t), c.want) << c.v << " " << c.b << " " << c.t;
    }
}

// The magnitudes kept from the first use give what the float steps give, on both sides of
// where the kept ones end: with t = 256, u = d.
TEST(SharpenValue, KeptMagnitudesMatchTheFloatSteps) {
    EXPECT_EQ(dm::SharpenMagnitude(2000), 2000);
    EXPECT_EQ(dm::SharpenMagnitude(0), 0);
    for (int32_t d = -6000; d <= 6000; ++d) {
        const float ratio = static_cast<float>(d < 0 ? -d : d) / 2000.0f;
        const auto m = static_cast<int32_t>(2000.0f * std::pow(ratio, 0.6666667f));
        const int32_t want = std::min(d >= 0 ? 30000 + m : 30000 - m, 65535);
        ASSERT_EQ(dm::SharpenValue(30000, 30000 - d, 256), want) << d;
    }
}

struct CombineFixture : ::testing::Test {
    KernelImages k;
    static constexpr int32_t W = 4, H = 2;
    Px4 source{3000, 200, -100, 0x7FFF};       // Ye, Cre, Cbe
    Px4 coarseSource{2600, 150, -60, 0x7FFF};  // Yf, Crf, Cbf
    Px4 smoothed{2900, 180, -90, 0x7FFF};      // Y, Cr, Cb
    Px4 coarseResult{2500, 120, -50, 0x7FFF};  // Yh, Crh, Cbh
    std::array<int, 3> edgeBytes{0, 0, 0};
    int coarserEdge = -1;  // -1: no coarser edge buffer
    int32_t strength = 128;
    int32_t level = 1;
    int32_t lumaStrength = 128, chromaStrength = 128, lumaDetail = 0, chromaDetail = 0;
    int32_t sharpening = 0, contrast = 0, exposure = 0;
    int32_t destFormat = qv::filter::generic::kYccFormat;
    std::vector<int32_t> tone;  // empty: no tone curve buffer
    xImage* dst = nullptr;

    dm::Args Arguments() {
        const auto flat = [](Px4 v) { return [v](int32_t, int32_t) { return v; }; };
        xImage* l0 = k.Level(W, H, flat(source));
        xImage* l1 = k.Level(W, H, flat(coarseSource));
        xImage* l3 = k.Level(W, H, flat(coarseResult));
        if (destFormat == qv::filter::generic::kYccFormat) {
            dst = k.Level(W, H, flat(smoothed));
        } else {
            dst = k.Image(W, H, destFormat, 0xEE);
        }
        xImage* edge = k.Bytes4(
            W, H, [this](int32_t, int32_t, int c) { return c < 3 ? edgeBytes[size_t(c)] : 0; });
        xImage* coarser =
            coarserEdge < 0 ? nullptr
                            : k.Bytes4(2, 1, [this](int32_t, int32_t, int) { return coarserEdge; });
        xImage* blurred = k.Image(W, H, 0x818, 0);
        table.assign(6 * 23, dm::TableRecord{strength, strength, strength, 0});
        qv::parallel::KernelArg toneArg = KernelImages::None();
        if (!tone.empty()) {
            toneBuffer.reset(
                k.Device()->CreateLinearBuffer(tone.size() * 4, tone.data(), true, false));
            toneArg = qv::parallel::KernelArg(toneBuffer.get());
        }
        return {KernelImages::Buf(l0),
                KernelImages::Buf(l1),
                KernelImages::Buf(dst),
                KernelImages::Buf(l3),
                KernelImages::Buf(dst),
                KernelImages::None(),
                KernelImages::ByValue(table),
                KernelImages::None(),
                KernelImages::None(),
                KernelImages::Buf(edge),
                KernelImages::Buf(coarser),
                KernelImages::None(),
                level,
                0,
                0,
                0,
                lumaStrength,
                chromaStrength,
                lumaDetail,
                chromaDetail,
                KernelImages::Buf(blurred),
                sharpening,
                contrast,
                exposure,
                toneArg,
                W,
                H,
                1.0f,
                0.0f};
    }
    dm::Int4 Run() {
        const dm::Args args = Arguments();
        for (int32_t y = 0; y < H; ++y) {
            dm::CombineLevels(args, y);
        }
        return dm::UnpackPackedPixel(
            reinterpret_cast<const uint16_t*>(KernelImages::Px(dst, 1, 1)));
    }

    std::vector<dm::TableRecord> table;
    std::unique_ptr<qv::parallel::xBuffer> toneBuffer;
};

TEST_F(CombineFixture, FlatPixelTakesTheCoarseResultPlusTheGivenDetail) {
    // Strength 128: exactly the coarse result; alpha Ah + (Ae - Af) (twice the field).
    dm::Int4 v = Run();
    EXPECT_EQ(v.y, 2500);
    EXPECT_EQ(v.cr, 120);
    EXPECT_EQ(v.cb, -50);
    EXPECT_EQ(v.alpha, 2 * 0x7FFF);
    // Strength 0: the coarse result plus the source's detail Ye - Yf.
    strength = 0;
    v = Run();
    EXPECT_EQ(v.y, 2500 + 400);
    EXPECT_EQ(v.cr, 120 + 50);
    EXPECT_EQ(v.cb, -50 - 40);
    // Levels above 5: strengths 0 whatever the table holds.
    strength = 128;
    level = 6;
    v = Run();
    EXPECT_EQ(v.y, 2900);
}

TEST_F(CombineFixture, LumaEdgePullsHandValues) {
    smoothed = {1000, 0, 0, 0x7FFF};
    coarseResult = {2000, 0, 0, 0x7FFF};
    // Edge 255 (k = 0): the smoothed luma stays.
    edgeBytes = {255, 0, 0};
    EXPECT_EQ(Run().y, 1000);
    // Edge 200, level 1: k = 55, w = K = 128: first = 128 x 1000 x 55^4 / 255^4 = 277,
    // second 0: 1000 + 277 / 128 = 1002.
    edgeBytes = {200, 0, 0};
    EXPECT_EQ(Run().y, 1002);
    // With a coarser edge byte of 100: w = min(128, 100 x 128 / (2 x 200)) = 32:
    // first = 32 x 1000 x 55^4 / 255^4 = 69, second = 96 x 1000 x 55 / 255 = 20705:
    // 1000 + 20774 / 128 = 1162.
    coarserEdge = 100;
    EXPECT_EQ(Run().y, 1162);
    // Luma detail 128: DY = 8, so an edge byte of 16 scales to 255 and keeps the value.
    coarserEdge = -1;
    lumaDetail = 128;
    edgeBytes = {16, 0, 0};
    EXPECT_EQ(Run().y, 1000);
    // An edge strength of exactly the threshold (3 above level 0) counts as no edge.
    lumaDetail = 0;
    edgeBytes = {3, 0, 0};
    EXPECT_EQ(Run().y, 2000);
}

TEST_F(CombineFixture, ChromaEdgeOnLevelOne) {
    // eCr = 127 on level 1 (n = 127): k = 0, wc = min(E0 x 128 / 127, 128, 128) = 0:
    // Cr = Cr + (0 + 128 x D x 0) / 128 = the smoothed chroma.
    edgeBytes = {0, 127, 4};
    const dm::Int4 v = Run();
    EXPECT_EQ(v.cr, 180);
    // eCb = 4 > 3, k = 123, wc = 0: Cb + (128 x (-50 + 90) x 123 / 127) / 128 = -90 + 38.
    EXPECT_EQ(v.cb, -90 + (128 * 40 * 123 / 127) / 128);
}

TEST_F(CombineFixture, LevelZeroBlendsWithTheSourceAndWritesRgb) {
    level = 0;
    destFormat = 0x90a;                 // 16-bit R, G, B
    lumaStrength = chromaStrength = 0;  // the source itself
    Run();
    const uint16_t* p = reinterpret_cast<const uint16_t*>(KernelImages::Px(dst, 2, 1));
    // The destination started as 0xEEEE: smoothed = its YCC; with strengths 0 the result is
    // the source (3000, 200, -100).
    const dm::Rgb16 want = dm::YccToRgb16(3000, 200, -100);
    EXPECT_EQ(p[0], want.r);
    EXPECT_EQ(p[1], want.g);
    EXPECT_EQ(p[2], want.b);
    // The tone curve with exposure: an all-zero table maps chroma to 0 and keeps luma
    // (never below its input): a grey of 3000.
    exposure = 64;
    tone.assign(qv::filter::dm::kToneCurveEntries, 0);
    Run();
    p = reinterpret_cast<const uint16_t*>(KernelImages::Px(dst, 2, 1));
    const dm::Rgb16 grey = dm::YccToRgb16(3000, 0, 0);
    EXPECT_EQ(p[0], grey.r);
    EXPECT_EQ(p[1], grey.r);
    EXPECT_EQ(p[2], grey.r);
}

TEST_F(CombineFixture, RefusedCallsLeaveTheRowAlone) {
    const auto untouched = [&](const dm::Args& args, int32_t y) {
        const std::vector<uint8_t> before(KernelImages::Px(dst, 0, 0),
                                          KernelImages::Px(dst, 0, 0) + 8 * W);
        dm::CombineLevels(args, y);
        return std::vector<uint8_t>(KernelImages::Px(dst, 0, 0),
                                    KernelImages::Px(dst, 0, 0) + 8 * W) == before;
    };
    dm::Args args = Arguments();
    EXPECT_TRUE(untouched(args, H));  // row index equal to the height
    dm::Args shortArgs(args.begin(), args.end() - 1);
    EXPECT_TRUE(untouched(shortArgs, 0));
    dm::Args longArgs = args;
    longArgs.push_back(0);
    EXPECT_TRUE(untouched(longArgs, 0));
    destFormat = 16406;
    args = Arguments();
    const std::vector<uint8_t> before(KernelImages::Px(dst, 0, 0),
                                      KernelImages::Px(dst, 0, 0) + 16);
    dm::CombineLevels(args, 0);
    EXPECT_EQ(std::vector<uint8_t>(KernelImages::Px(dst, 0, 0), KernelImages::Px(dst, 0, 0) + 16),
              before);
}

}  // namespace
