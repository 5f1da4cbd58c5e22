// The two kernel families no stage launches: the 12-bit blend of two working images and the
// recursive bilateral filter's three passes.

#include "engines/portrait/RecursiveBilateralKernels.h"

#include <gtest/gtest.h>

#include "engines/portrait/VLKernelNames.h"
#include "engines/portrait/tests/SmoothingFixture.h"

namespace {

using qv::parallel::KernelArg;
using vl::test::Ycc;

// One blend and its expected pixel, listed as luma, Cr, Cb, alpha. Comparing p with q picks the
// rule, weight1 and weight2 give the 12-bit factors t1 and t2, and how names the rule in a failure
// message.
struct BlendCase {
    int32_t p, q, weight1, weight2;
    Ycc expected;
    const char* how;
};

TEST(CombineBilateral, TwelveBitBlendByHand) {
    // A = (-1000, 100, -100, alpha 1234), B = (4096, 4096, -4096, alpha 9).
    const BlendCase cases[] = {
        {0, 0, 0, 0, {-1000, 100, -100, 1234}, "no weights: a copy of A"},
        // t1 = 4096 x 4095 >> 12 = 4095: Cr = (100 x 0 + 4096 x 4095) >> 12 = 4095, Cb -4095.
        {0, 1, 4096, 0, {4095, 4095, -4095, 1234}, "p <= q: luma blended with the chroma"},
        {1, 0, 4096, 0, {-1000, 4095, -4095, 1234}, "p > q without t2: luma stays"},
        // t2 = 2048 x 4095 >> 12 = 2047: Y = (-1000 x 2048 + 4096 x 2047) >> 12 = 1547.
        {1, 0, 0, 2048, {1547, 100, -100, 1234}, "p > q: t2 blends the luma only"},
    };
    // A zero weight has to leave A exactly as it is: blending with a factor of 0 would give Cr 100
    // x 4095 >> 12 = 99, not the 100 of the first case. B's alpha of 9 differs from A's 1234, so
    // an alpha taken from B would show.
    for (const BlendCase& c : cases) {
        auto device = vl::test::PortraitDevice(2);
        auto a = vl::test::YccImage(device.get(), 3, 2, {-1000, 100, -100, 1234});
        auto b = vl::test::YccImage(device.get(), 3, 2, {4096, 4096, -4096, 9});
        auto out = vl::test::YccImage(device.get(), 3, 2);
        ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kCombineBilateral,
                                     {a->GetBuffer(), b->GetBuffer(), out->GetBuffer(), 3, 2, c.p,
                                      c.q, c.weight1, c.weight2},
                                     2));
        // The last pixel of the last row is right only if the launch reached row 1 and ran to its
        // end.
        const Ycc r = vl::test::GetYcc(out.get(), 2, 1);
        EXPECT_TRUE(r == c.expected)
            << c.how << ": " << r.y << " " << r.cr << " " << r.cb << " " << r.alpha;
    }
}

TEST(RecursiveBilateral, UniformPictureComesBackThroughItsRgbViewWithAlphaZero) {
    constexpr int kW = 5, kH = 4;
    auto device = vl::test::PortraitDevice(2);
    // Grey (21992, 4, 4) has the RGB view 32781, 32767, 32784, whose YCC is (21995, 7, 8).
    auto image = vl::test::YccImage(device.get(), kW, kH, {21992, 4, 4});
    auto out = vl::test::YccImage(device.get(), kW, kH);
    // The passes share this scratch buffer: 8 floats a pixel plus 8 a column, here 160 + 40 = 200.
    std::vector<float> work(8 * kW * kH + 8 * kW, -1.0f);
    std::vector<float> table(4096, 1.0f);
    std::unique_ptr<qv::parallel::xBuffer> workBuffer(
        device->CreateLinearBuffer(work.size() * 4, work.data(), true, false));
    std::unique_ptr<qv::parallel::xBuffer> tableBuffer(
        device->CreateLinearBuffer(table.size() * 4, table.data(), true, false));
    const KernelArg w(workBuffer.get()), t(tableBuffer.get());
    vl::KernelBatch batch(device.get());
    // X is launched over rows, Y and Z over columns, hence kW as their count. X and Y are not
    // given the output image, so what they work out has to reach Z through a shared buffer and the
    // order must hold.
    batch.Launch(vl::kernel::kRecursiveBFX, {image->GetBuffer(), 0.0f, 0.0f, 0.5f, kW, kH, 3, w, t},
                 kH);
    batch.Launch(vl::kernel::kRecursiveBFY, {image->GetBuffer(), 0.0f, 0.0f, 0.5f, kW, kH, 3, w, t},
                 kW);
    batch.Launch(vl::kernel::kRecursiveBFZ,
                 {image->GetBuffer(), out->GetBuffer(), 0.0f, 0.0f, 0.5f, kW, kH, 3, w, t}, kW);
    ASSERT_TRUE(batch.Run(nullptr));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Ycc r = vl::test::GetYcc(out.get(), x, y);
            // The output starts with luma 0 and alpha 32767, so 21992 in rows 0 and 3 proves a
            // copy, and alpha 0 in rows 1 and 2 proves a filtered pixel.
            const bool copied = y == 0 || y == kH - 1;
            const Ycc expected = copied ? Ycc{21992, 4, 4, 32767} : Ycc{21995, 7, 8, 0};
            EXPECT_TRUE(r == expected)
                << x << "," << y << ": " << r.y << " " << r.cr << " " << r.cb << " " << r.alpha;
        }
    }
}

TEST(RecursiveBilateral, TooSmallWorkBufferOrOtherChannelCountsDoNothing) {
    auto device = vl::test::PortraitDevice(2);
    auto image = vl::test::YccImage(device.get(), 4, 4, {21992, 4, 4});
    auto out = vl::test::YccImage(device.get(), 4, 4);
    // This holds 8 x 16 = 128 floats, while a 4 x 4 picture needs 128 + 8 x 4 = 160 by the sizing
    // of the test above.
    std::vector<float> small(8 * 16, 0.0f), table(4096, 1.0f);
    std::unique_ptr<qv::parallel::xBuffer> workBuffer(
        device->CreateLinearBuffer(small.size() * 4, small.data(), true, false));
    std::unique_ptr<qv::parallel::xBuffer> tableBuffer(
        device->CreateLinearBuffer(table.size() * 4, table.data(), true, false));
    for (const int32_t channels : {3, 4}) {
        // Refusing the work is silent: the launch itself must still succeed.
        ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kRecursiveBFZ,
                                     {image->GetBuffer(), out->GetBuffer(), 0.0f, 0.0f, 0.5f, 4, 4,
                                      channels, workBuffer.get(), tableBuffer.get()},
                                     4));
        // A pass that ran would copy 21992 into row 0, so the 0 of the fresh output shows that
        // this pixel was not written.
        EXPECT_EQ(vl::test::GetYcc(out.get(), 1, 0).y, 0) << channels;
    }
}

}  // namespace
