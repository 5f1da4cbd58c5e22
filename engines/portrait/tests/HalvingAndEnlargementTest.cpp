// The portrait's halving and 2x enlargement kernels on small images, values worked out by
// hand, with every buffer exactly as large as its image so that the sanitizer build catches
// any read or write past a row or image end.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLKernelNames.h"
#include "engines/portrait/tests/PortraitImageFixture.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;
using vl::test::YccPixel;

TEST(PyramidLevelSizes, HandComputedSizes) {
    EXPECT_EQ(PyramidLevelSizes(6000, 4000), (std::vector<LevelSize>{{6000, 4000},
                                                                     {3000, 2001},
                                                                     {1500, 1001},
                                                                     {750, 501},
                                                                     {375, 251},
                                                                     {188, 126},
                                                                     {94, 64},
                                                                     {47, 33}}));
    EXPECT_EQ(
        PyramidLevelSizes(600, 400),
        (std::vector<LevelSize>{{600, 400}, {300, 201}, {150, 101}, {75, 51}, {38, 26}, {19, 14}}));
}

class SmallImages : public ::testing::Test {
protected:
    xImage* Make(uint64_t w, uint64_t h, int32_t format, uint64_t rowBytes) {
        auto image = std::make_unique<xImage>(device.get());
        EXPECT_TRUE(image->Allocate(w, h, format, rowBytes, nullptr, true, true, 32, true, false));
        images.push_back(std::move(image));
        return images.back().get();
    }

    static void SetYcc(xImage* image, int32_t x, int32_t y, YccPixel p) {
        auto* row = reinterpret_cast<uint16_t*>(image->GetBuffer()->RowPointer(y));
        row[4 * x] = p.y;
        row[4 * x + 1] = p.alpha;
        row[4 * x + 2] = p.cr;
        row[4 * x + 3] = p.cb;
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
    std::vector<std::unique_ptr<xImage>> images;
};

// A grey 4 x 2 picture halves to 2 x 2. Horizontal sums (columns 2x - 1, 2x, 2x + 1, the
// left edge repeating column 0): row 0 [10 20 30 40] -> 40, 90; row 1 [50 60 70 80] -> 160,
// 210. Destination row 0 is (2 x row 0 + row 1) / 9 + 0.5: 27, 43. Row 1 is the last, and
// the source height is even: the row below it does not exist, so it is 3 x row 1 / 9 + 0.5:
// 53, 70. A grey v gives Y = (v x 1407488) >> 13 and Cr = Cb = (v x 256) >> 13.
TEST_F(SmallImages, HalvingOfAnEvenHeightByHand) {
    xImage* source = Make(4, 2, 0x501, 12);
    xImage* target = Make(2, 2, 0x3811, 16);
    xImage* temp = Make(4, 2, 0x4016, 64);
    const uint8_t grey[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    for (int32_t y = 0; y < 2; ++y) {
        uint8_t* row = source->GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < 4; ++x) {
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey[y][x];
        }
    }
    vl::KernelBatch batch(device.get());
    ScaleDownPyramidLevel(batch.GetKernel(), source, target, temp);
    ASSERT_TRUE(batch.Run(nullptr));
    EXPECT_EQ(vl::test::YccAt(target, 0, 0), (YccPixel{4638, 0x7FFF, 0, 0}));   // 27
    EXPECT_EQ(vl::test::YccAt(target, 1, 0), (YccPixel{7387, 0x7FFF, 1, 1}));   // 43
    EXPECT_EQ(vl::test::YccAt(target, 0, 1), (YccPixel{9106, 0x7FFF, 1, 1}));   // 53
    EXPECT_EQ(vl::test::YccAt(target, 1, 1), (YccPixel{12026, 0x7FFF, 2, 2}));  // 70
}

TEST_F(SmallImages, HalvingQueuesNothingForOtherFormats) {
    xImage* source = Make(4, 2, 0x814, 8);
    xImage* target = Make(2, 2, 0x3811, 16);
    xImage* temp = Make(4, 2, 0x4016, 64);
    vl::KernelBatch batch(device.get());
    ScaleDownPyramidLevel(batch.GetKernel(), source, target, temp);  // a 16-bit mask
    ScaleDownPyramidLevel(batch.GetKernel(), target, source, temp);  // target not 0x3811
    ScaleDownPyramidLevel(nullptr, target, target, temp);
    ASSERT_TRUE(batch.Run(nullptr));
    EXPECT_EQ(vl::test::YccAt(target, 1, 1), (YccPixel{0, 0, 0, 0}));
}

// 4 x 2 working pixels enlarge to 7 x 3 (the level above a 4 x 2 level), launched as the
// filter stage does: stage 1 over source height + 1 rows, stage 2 after it. Row y of the
// source has Y = 1000, 2000, 4000, 8000. Even columns copy the source; odd column 1 is the
// two-tap mean 1500, column 3 the four-tap (9 x 2000 + 9 x 4000 - 1000 - 8000) / 16 =
// 2812.5 -> 2812, column 5 the two-tap mean 6000; column 7 and row 4 lie outside the
// destination and are not written. Odd row 1 interpolates rows 0 and 2, which are equal.
TEST_F(SmallImages, EnlargementWritesOnlyInsideTheDestination) {
    xImage* source = Make(4, 2, 0x3811, 32);
    xImage* target = Make(7, 3, 0x3811, 56);
    xImage* scratch = Make(7, 3, 0x4016, 112);
    const uint16_t luma[4] = {1000, 2000, 4000, 8000};
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            SetYcc(source, x, y, {luma[x], 0x7FFF, 0, 0});
        }
    }
    const KernelArg s(source->GetBuffer()), d(target->GetBuffer()), t(scratch->GetBuffer());
    vl::KernelBatch batch(device.get());
    batch.Launch(vl::kernel::kScaleUpYccStage1,
                 {s, d, t, KernelArg(0), KernelArg(4), KernelArg(2), KernelArg(7), KernelArg(3)},
                 3);
    batch.Launch(vl::kernel::kScaleUpYccStage2,
                 {d, t, KernelArg(0), KernelArg(4), KernelArg(2), KernelArg(7), KernelArg(3)}, 3);
    ASSERT_TRUE(batch.Run(nullptr));
    const uint16_t expected[7] = {1000, 1500, 2000, 2812, 4000, 6000, 8000};
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            EXPECT_EQ(vl::test::YccAt(target, x, y), (YccPixel{expected[x], 0x7FFF, 0, 0}))
                << x << ", " << y;
        }
    }
}

}  // namespace
