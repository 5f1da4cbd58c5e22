/*
 * Tests averaging with a sliding window along rows and columns, on 16-bit values and on three-byte
 * pixels. MotionBlurWindow turns a requested length into an odd window that fits the line, and the
 * kernels, launched by name through the fixture's Run, are expected to follow the same rule. Near
 * both ends the first or last full window is used again instead of a shorter one. A work item is
 * one row for the horizontal kernels and one column for the vertical ones, so the launch count
 * depends on the direction.
 */
#include "engines/portrait/MotionBlurKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;

// The request is raised to an odd number of at least 3, then cut to the longest odd length the
// line holds. A request of 7 on a line of 4 is already odd and is cut to 3; on a line of 2 only 1
// is left, an average over one value and so a copy.
TEST(MotionBlurWindow, OddAndFittingTheLine) {
    struct Case {
        int32_t requested, extent, expected;
        const char* how;
    };
    const Case cases[] = {
        {0, 100, 3, "0 becomes 3"},
        {1, 100, 3, "1 becomes 3"},
        {2, 100, 3, "even: 2 + 1"},
        {3, 100, 3, "odd stays"},
        {4, 100, 5, "even: 4 + 1"},
        {-7, 100, 3, "negative counts as below 3"},
        {5, 5, 5, "as long as the line: the whole line, no window of length 0"},
        {9, 5, 5, "longer than the line: the whole line"},
        {7, 4, 3, "longer than an even line: the longest odd window inside it"},
        {3, 2, 1, "a line of 2: copied"},
        {3, 1, 1, "a line of 1: copied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vl::MotionBlurWindow(c.requested, c.extent), c.expected) << c.how;
    }
}

class MotionBlur : public ::testing::Test {
protected:
    xImage* Make(int32_t w, int32_t h, int32_t format, uint64_t rowBytes) {
        auto image = std::make_unique<xImage>(device.get());
        EXPECT_TRUE(image->Allocate(w, h, format, rowBytes, nullptr, true, true, 32, true, false));
        images.push_back(std::move(image));
        return images.back().get();
    }
    static uint16_t* Row16(const xImage* image, int32_t y) {
        return reinterpret_cast<uint16_t*>(image->GetBuffer()->RowPointer(y));
    }
    // The argument rows is the number of work items, whichever direction the kernel works in. A
    // failing ASSERT_TRUE leaves only this helper, not the test that called it.
    void Run(const char* name, const std::vector<KernelArg>& args, int32_t rows) {
        vl::KernelBatch batch(device.get());
        batch.Launch(name, args, rows);
        ASSERT_TRUE(batch.Run(nullptr));
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
    std::vector<std::unique_ptr<xImage>> images;
};

TEST_F(MotionBlur, RowsOfSixteenBitValues) {
    struct Case {
        std::vector<uint16_t> row;
        int32_t requested;
        std::vector<uint16_t> expected;
        const char* how;
    };
    // With window 3 the first mean, (10 + 20 + 30) / 3 = 20, serves positions 0 and 1, and the
    // last, 40, serves positions 3 and 4. Three values of 65535 add up to 196605, so the sum needs
    // more than 16 bits.
    const Case cases[] = {
        {{10, 20, 30, 40, 50}, 3, {20, 20, 30, 40, 40}, "first window, running means, last window"},
        {{10, 20, 30, 40, 50}, 0, {20, 20, 30, 40, 40}, "0 gives 3"},
        {{10, 20, 30, 40, 50}, 5, {30, 30, 30, 30, 30}, "a window as long as the line"},
        {{0, 0, 2}, 3, {0, 0, 0}, "means truncate: (0 + 0 + 2) / 3"},
        {{65535, 65535, 65535, 65535}, 3, {65535, 65535, 65535, 65535}, "no overflow"},
    };
    for (const Case& c : cases) {
        const auto w = static_cast<int32_t>(c.row.size());
        xImage* src = Make(w, 2, 0x814, w * 2);
        xImage* dst = Make(w, 2, 0x814, w * 2);
        std::copy(c.row.begin(), c.row.end(), Row16(src, 0));
        std::copy(c.row.begin(), c.row.end(), Row16(src, 1));
        Run(vl::kernel::kHMotionBlur,
            {KernelArg(src->GetBuffer()), KernelArg(dst->GetBuffer()), KernelArg(w), KernelArg(1),
             KernelArg(c.requested)},
            2);
        EXPECT_EQ(std::vector<uint16_t>(Row16(dst, 0), Row16(dst, 0) + w), c.expected) << c.how;
        // Row 1 lies at the height given (1): untouched.
        EXPECT_EQ(std::vector<uint16_t>(Row16(dst, 1), Row16(dst, 1) + w),
                  std::vector<uint16_t>(static_cast<size_t>(w), 0))
            << c.how;
    }
}

TEST_F(MotionBlur, ColumnsOfSixteenBitValues) {
    // Column x holds 10, 20, 30, 40, 50 times (x + 1); 40 rows cross a chunk boundary.
    const int32_t w = 3, h = 40;
    xImage* src = Make(w, h, 0x814, w * 2);
    xImage* dst = Make(w, h, 0x814, w * 2);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // The pattern restarts every five rows, so a window across the restart differs from
            // its centre value: in column 0, row 4 averages 40, 50 and 10 to 33.
            Row16(src, y)[x] = static_cast<uint16_t>(10 * (y % 5 + 1) * (x + 1));
        }
    }
    Run(vl::kernel::kVMotionBlur,
        {KernelArg(src->GetBuffer()), KernelArg(dst->GetBuffer()), KernelArg(w), KernelArg(h),
         KernelArg(3)},
        w + 2);  // work items past the width do nothing
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t y = 1; y < h - 1; ++y) {
            const int32_t sum = Row16(src, y - 1)[x] + Row16(src, y)[x] + Row16(src, y + 1)[x];
            EXPECT_EQ(Row16(dst, y)[x], sum / 3) << x << ", " << y;
        }
        // Row 0 has no full window centred on it and takes that of rows 0 to 2, the same as row 1;
        // the last row does likewise at the other end.
        EXPECT_EQ(Row16(dst, 0)[x], Row16(dst, 1)[x]);
        EXPECT_EQ(Row16(dst, h - 1)[x], Row16(dst, h - 2)[x]);
    }
}

TEST_F(MotionBlur, PixelBytesNeverMix) {
    const int32_t w = 6, h = 5;
    xImage* src = Make(w, h, 0x501, w * 3);
    xImage* across = Make(w, h, 0x501, w * 3);
    xImage* down = Make(w, h, 0x501, w * 3);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = src->GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < w; ++x) {
            // Just the first byte of each pixel is set, so averaging neighbouring bytes instead of
            // neighbouring pixels would show as values between 0 and 255. The requested window of
            // 4 becomes 5, inside the width of 6 and equal to the height.
            row[3 * x] = 255;
        }
    }
    const std::vector<KernelArg> h24 = {KernelArg(src->GetBuffer()), KernelArg(across->GetBuffer()),
                                        KernelArg(w), KernelArg(h), KernelArg(4)};
    Run(vl::kernel::kMotionBlurPixel24H, h24, h);
    Run(vl::kernel::kMotionBlurPixel24V,
        {KernelArg(src->GetBuffer()), KernelArg(down->GetBuffer()), KernelArg(w), KernelArg(h),
         KernelArg(4)},
        w);
    for (const xImage* out : {across, down}) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = out->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < w; ++x) {
                EXPECT_EQ(row[3 * x], 255);
                EXPECT_EQ(row[3 * x + 1], 0);
                EXPECT_EQ(row[3 * x + 2], 0);
            }
        }
    }
}

TEST_F(MotionBlur, WrongArgumentCountsAndShortRowsWriteNothing) {
    xImage* src = Make(5, 3, 0x814, 10);
    xImage* dst = Make(5, 3, 0x814, 10);
    xImage* narrow = Make(4, 3, 0x814, 8);
    for (int32_t x = 0; x < 5; ++x) {
        // One filled row is enough for both directions: a window of 3 would write 100 along the
        // row, or 100 / 3 = 33 down each column.
        Row16(src, 0)[x] = 100;
    }
    const KernelArg s(src->GetBuffer()), d(dst->GetBuffer());
    for (const char* name : {vl::kernel::kHMotionBlur, vl::kernel::kVMotionBlur}) {
        Run(name, {s, d, KernelArg(5), KernelArg(3)}, 5);                              // four
        Run(name, {s, d, KernelArg(5), KernelArg(3), KernelArg(3), KernelArg(0)}, 5);  // six
        // A row of narrow has 8 bytes, but width 5 needs 10. The kernel has to write nothing at
        // all instead of the part that fits, and the batch still reports success.
        Run(name, {s, KernelArg(narrow->GetBuffer()), KernelArg(5), KernelArg(3), KernelArg(3)}, 5);
    }
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(Row16(dst, y)[x], 0);
        }
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(Row16(narrow, y)[x], 0);
        }
    }
}

}  // namespace
