/*
 * Tests two operations on 16-bit masks, the strength curve and the enlargement to twice the size,
 * on images small enough to work out by hand. Input is built from nested vectors, kernels are
 * queued on a KernelBatch and run, and the output is read back as nested vectors for comparison.
 * Nothing is written before the run. The fixture owns the images until the test ends, so queued
 * work can refer to them by plain pointer.
 */
#include "engines/portrait/MaskScaleKernels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/KernelBatch.h"

namespace {

using qv::filter::xImage;
using Rows = std::vector<std::vector<uint16_t>>;

class MaskKernels : public ::testing::Test {
protected:
    // A mask image with exactly the bytes its values need per row.
    xImage* Mask(const Rows& rows) {
        // There must be at least one row, and each must be as long as the first: the image is
        // sized from row 0, and a longer row would be copied past its end.
        const auto h = static_cast<int32_t>(rows.size());
        const auto w = static_cast<int32_t>(rows[0].size());
        xImage* image = Make(w, h, 0x814, w * 2);
        for (int32_t y = 0; y < h; ++y) {
            std::copy(rows[y].begin(), rows[y].end(), Row(image, y));
        }
        return image;
    }
    xImage* Make(int32_t w, int32_t h, int32_t format, uint64_t rowBytes) {
        auto image = std::make_unique<xImage>(device.get());
        EXPECT_TRUE(image->Allocate(w, h, format, rowBytes, nullptr, true, true, 32, true, false));
        // The vector may move its unique_ptrs as it grows, but the images themselves stay where
        // they are, so pointers returned earlier remain valid.
        images.push_back(std::move(image));
        return images.back().get();
    }
    static uint16_t* Row(const xImage* image, int32_t y) {
        return reinterpret_cast<uint16_t*>(image->GetBuffer()->RowPointer(y));
    }
    static Rows RowsOf(const xImage* image) {
        Rows rows;
        for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
            rows.emplace_back(Row(image, y), Row(image, y) + image->GetWidth());
        }
        return rows;
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
    std::vector<std::unique_ptr<xImage>> images;
};

TEST_F(MaskKernels, UseMaskStrength) {
    struct Case {
        int32_t strength;
        std::vector<uint16_t> expected;
        const char* how;
    };
    // Input 0, 1000, 65535; out = (strength x (in - 65535) + 8388480) >> 7.
    const Case cases[] = {
        {128, {0, 1000, 65535}, "128 keeps the mask"},
        {0, {65535, 65535, 65535}, "0 fills it"},
        {64, {32767, 33267, 65535}, "(-4194240 + 8388480) >> 7 = 32767; 33267.5 -> 33267"},
    };
    for (const Case& c : cases) {
        xImage* in = Mask({{0, 1000, 65535}});
        xImage* out = Make(3, 1, 0x814, 6);
        vl::KernelBatch batch(device.get());
        // Both launches share one batch, and the in-place one must come second because it
        // overwrites the input of the first. At strength 64 a 0 that had already become 32767
        // would come out as 49151.
        vl::LaunchUseMask(batch.GetKernel(), in, out, c.strength, 3, 1);
        vl::LaunchUseMask(batch.GetKernel(), in, in, c.strength, 3, 1);  // in place
        ASSERT_TRUE(batch.Run(nullptr));
        EXPECT_EQ(RowsOf(out), Rows{c.expected}) << c.how;
        EXPECT_EQ(RowsOf(in), Rows{c.expected}) << c.how;
    }
}

// 3 x 3 to 5 x 5 and 6 x 6: even rows and columns copy the source, odd columns are the
// mean of their neighbours, odd rows the mean of the rows around them (fixed point with 6
// fraction bits, truncated); a 6-wide row ends with the last source value again and the last
// of 6 rows repeats row 4.
TEST_F(MaskKernels, BilinearEnlargementByHand) {
    const Rows source = {{0, 100, 200}, {300, 400, 500}, {600, 700, 800}};
    const Rows five = {{0, 50, 100, 150, 200},
                       {150, 200, 250, 300, 350},
                       {300, 350, 400, 450, 500},
                       {450, 500, 550, 600, 650},
                       {600, 650, 700, 750, 800}};
    const Rows six = {{0, 50, 100, 150, 200, 200},    {150, 200, 250, 300, 350, 350},
                      {300, 350, 400, 450, 500, 500}, {450, 500, 550, 600, 650, 650},
                      {600, 650, 700, 750, 800, 800}, {600, 650, 700, 750, 800, 800}};
    // The two target sizes are 2 x 3 - 1 and 2 x 3. Value (1, 1) is the mean of 50 above it and
    // 350 below it, 200.
    for (const Rows* expected : {&five, &six}) {
        const auto n = static_cast<int32_t>(expected->size());
        xImage* from = Mask(source);
        xImage* to = Make(n, n, 0x814, n * 2);
        // A scratch row holds 2 x 3 values of 4 bytes, 24 bytes in all, for the 5-wide target too,
        // where five values would take only 20.
        xImage* scratch = Make(n, n, 0x4016, 3 * 2 * 4);  // rows of exactly 2 x sw values
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(vl::UpscaleMask2x(batch.GetKernel(), from, to, scratch));
        ASSERT_TRUE(batch.Run(nullptr));
        EXPECT_EQ(RowsOf(to), *expected) << n;
    }
}

TEST_F(MaskKernels, EnlargementRefusals) {
    xImage* mask = Mask({{1, 2}, {3, 4}});
    xImage* big = Make(4, 4, 0x814, 8);
    xImage* scratch = Make(4, 4, 0x4016, 16);
    xImage* grey = Make(4, 4, 0x413, 4);
    vl::KernelBatch batch(device.get());
    EXPECT_FALSE(vl::UpscaleMask2x(nullptr, mask, big, scratch));
    EXPECT_FALSE(vl::UpscaleMask2x(batch.GetKernel(), nullptr, big, scratch));
    EXPECT_FALSE(vl::UpscaleMask2x(batch.GetKernel(), mask, big, nullptr));
    // Another format: success with nothing queued.
    EXPECT_TRUE(vl::UpscaleMask2x(batch.GetKernel(), mask, grey, scratch));
    ASSERT_TRUE(batch.Run(nullptr));
    // The target is still zero, so the refused calls that named big queued nothing either.
    EXPECT_EQ(RowsOf(big), (Rows(4, std::vector<uint16_t>(4, 0))));
}

}  // namespace
