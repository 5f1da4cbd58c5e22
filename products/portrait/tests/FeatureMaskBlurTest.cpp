// The feature masks' blur amounts and the 8-bit mask blur.

#include "products/portrait/FeatureMaskBlur.h"

#include <gtest/gtest.h>

#include <memory>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"

namespace {

using Table = std::vector<std::pair<int32_t, int32_t>>;

// Amounts are cut to whole numbers, not rounded: 5.77 gives 5 and 1.15 gives 1. The amount for 2
// follows the face size instead: 40 x 8 / 20 = 16. The tables compare as vectors, so the order of
// the pairs counts too.
TEST(FeatureMaskBlur, AmountsFollowThePictureAndFaceSizes) {
    // d = 75: sqrt(75) = 8.660 -> 40 x 8.660 / 150 = 2.31, 20 x ... = 1.15, 100 x ... = 5.77.
    EXPECT_EQ(velisse::FeatureBlurTable(75, 40, 50), (Table{{13, 2},
                                                            {1, 8},
                                                            {2, 16},
                                                            {3, 30},
                                                            {4, 4},
                                                            {6, 3},
                                                            {5, 4},
                                                            {7, 3},
                                                            {8, 6},
                                                            {9, 3},
                                                            {10, 1},
                                                            {14, 1},
                                                            {15, 5}}));
    // d = 100: 2.67, 1.33, 6.67; a small face counts as 10: 10 x 8 / 20 = 4.
    const Table large = velisse::FeatureBlurTable(100, 5, 50);
    // These positions rest on the order checked above: 0 holds key 13, 2 holds key 2 and 12 holds
    // key 15.
    EXPECT_EQ(large[0], (std::pair{13, 2}));
    EXPECT_EQ(large[2], (std::pair{2, 4}));
    EXPECT_EQ(large[12], (std::pair{15, 6}));
    // d = 5 (the smallest): every square-root amount is 0, which blurs nothing.
    const Table small = velisse::FeatureBlurTable(5, 5, 50);
    // 40 x 2.236 / 150 = 0.60, and for key 10 below 20 x 2.236 / 150 = 0.30; both are cut to 0.
    EXPECT_EQ(small[0].second, 0);
    EXPECT_EQ(small[10].second, 0);
    EXPECT_EQ(small[12].second, 1);  // 100 x 2.236 / 150 = 1.49
    // Amount 30 on a 200 x 300 mask: 30 x 200 / 100 + 1 = 61, a sigma of 15.25.
    EXPECT_DOUBLE_EQ(velisse::FeatureBlurSize(30, 200, 300), 61.0);
    // 0 x 200 / 100 + 1 = 1, so a zero amount still has a size, one below the 1.5 that the blur
    // leaves alone in the test further down.
    EXPECT_DOUBLE_EQ(velisse::FeatureBlurSize(0, 200, 300), 1.0);
}

class MaskBlur : public ::testing::Test {
protected:
    void SetUp() override {
        device.reset(vl::CreateFilterDevice(u"test"));
        // A fatal failure in SetUp keeps the test body from running, so the tests use the device
        // and kernel without checking them again.
        ASSERT_NE(device, nullptr);
        kernel.reset(device->CreateKernel(""));
        ASSERT_NE(kernel, nullptr);
    }
    // A mask 64 wide: 0 left of column 32, 255 from it on.
    std::unique_ptr<qv::filter::xImage> StepMask() {
        std::unique_ptr<qv::filter::xImage> mask(qv::filter::xImageBuilder()
                                                     .SetDevice(device.get())
                                                     .SetWidth(64)
                                                     .SetHeight(40)
                                                     .SetRowBytes(64)
                                                     .SetFormat(0x413)
                                                     .Build());
        for (int32_t y = 0; y < 40; ++y) {
            uint8_t* row = mask->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < 64; ++x) {
                row[x] = x < 32 ? 0 : 255;
            }
        }
        return mask;
    }
    struct DeviceDeleter {
        void operator()(qv::parallel::x_device* d) const { delete d; }
    };
    // Members are destroyed in reverse order, so the kernel goes before the device that created
    // it. Keep the two in this order.
    std::unique_ptr<qv::parallel::x_device, DeviceDeleter> device;
    std::unique_ptr<qv::parallel::xKernel> kernel;
};

TEST_F(MaskBlur, SoftensAStepInPlaceAndLeavesSmallSizesAlone) {
    std::unique_ptr<qv::filter::xImage> mask = StepMask();
    EXPECT_EQ(velisse::GaussianBlurMask8(kernel.get(), mask.get(), mask.get(), 1.5), nullptr);
    // The hard edge between columns 31 and 32 is still there, so size 1.5 changed nothing.
    EXPECT_EQ(mask->GetBuffer()->RowPointer(5)[31], 0);
    EXPECT_EQ(mask->GetBuffer()->RowPointer(5)[32], 255);
    EXPECT_EQ(velisse::GaussianBlurMask8(nullptr, mask.get(), mask.get(), 20), nullptr);
    EXPECT_EQ(velisse::GaussianBlurMask8(kernel.get(), nullptr, mask.get(), 20), nullptr);

    // Null stood for "not blurred" above; a blur that ran hands back a buffer, which the caller
    // owns, while the result itself is in the mask.
    std::unique_ptr<qv::parallel::xBuffer> intermediate =
        velisse::GaussianBlurMask8(kernel.get(), mask.get(), mask.get(), 20);
    ASSERT_NE(intermediate, nullptr);
    const uint8_t* row = mask->GetBuffer()->RowPointer(20);
    // Either side of the step moves towards the middle; the far ends stay where they were.
    EXPECT_GT(row[31], 60);
    // 195 is 255 - 60, so both sides of the step have to move by more than 60.
    EXPECT_LT(row[32], 195);
    EXPECT_LE(row[0], 1);
    EXPECT_GE(row[63], 254);
    // Values that do not fall along the row rule out ringing and a byte that wrapped past 0 or
    // 255.
    for (int32_t x = 1; x < 64; ++x) {
        EXPECT_GE(row[x], row[x - 1]) << x;
    }
}

}  // namespace
