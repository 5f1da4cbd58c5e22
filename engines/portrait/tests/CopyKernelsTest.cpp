// The two copy kernels run through a batch on a portrait device, over several chunks.

#include "engines/portrait/CopyKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;

constexpr int32_t kMask16 = 0x814;
constexpr int32_t kYcc = 0x3811;
constexpr uint8_t kUntouched = 0xEE;

class CopyKernels : public ::testing::Test {
protected:
    // A chunked image of `rowsPerChunk`-row chunks; the source is filled with a pattern that
    // differs per row and byte, a target with kUntouched.
    xImage* Image(int32_t width, int32_t height, int32_t format, uint64_t rowBytes, bool pattern,
                  int32_t rowsPerChunk = 32) {
        auto image = std::make_unique<xImage>(device.get());
        EXPECT_TRUE(image->Allocate(width, height, format, rowBytes, nullptr, true, true,
                                    rowsPerChunk, true, false));
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = image->GetBuffer()->RowPointer(y);
            for (uint64_t i = 0; i < image->GetBuffer()->GetChunkInfo(y).rowBytes; ++i) {
                row[i] = pattern ? static_cast<uint8_t>(y * 7 + i + 1) : kUntouched;
            }
        }
        images.push_back(std::move(image));
        return images.back().get();
    }

    bool Run(const char* name, const std::vector<KernelArg>& args, int32_t rows) {
        vl::KernelBatch batch(device.get());
        batch.Launch(name, args, rows);
        return batch.Run(nullptr);
    }

    // How many of the first `bytes` bytes of row y equal the source's.
    static uint64_t SameBytes(const xImage* a, const xImage* b, int32_t y, uint64_t bytes) {
        const uint8_t* ra = a->GetBuffer()->RowPointer(y);
        const uint8_t* rb = b->GetBuffer()->RowPointer(y);
        uint64_t same = 0;
        for (uint64_t i = 0; i < bytes; ++i) {
            same += ra[i] == rb[i];
        }
        return same;
    }

    static bool Untouched(const xImage* image, int32_t y, uint64_t from, uint64_t to) {
        const uint8_t* row = image->GetBuffer()->RowPointer(y);
        for (uint64_t i = from; i < to; ++i) {
            if (row[i] != kUntouched) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
    std::vector<std::unique_ptr<xImage>> images;
};

TEST_F(CopyKernels, Mask16CopiesWidthValuesOfRowsBelowHeight) {
    // 70 rows: chunks [0, 32), [32, 64), [64, 70); rows of 32 bytes, 10 values copied.
    const xImage* src = Image(16, 70, kMask16, 32, true);
    const xImage* dst = Image(16, 70, kMask16, 32, false);
    ASSERT_TRUE(Run(
        vl::kernel::kCopyMask16,
        {KernelArg(src->GetBuffer()), KernelArg(dst->GetBuffer()), KernelArg(10), KernelArg(66)},
        70));
    for (int32_t y = 0; y < 70; ++y) {
        if (y < 66) {
            EXPECT_EQ(SameBytes(src, dst, y, 20), 20u) << y;
            EXPECT_TRUE(Untouched(dst, y, 20, 32)) << y;  // past width
        } else {
            EXPECT_TRUE(Untouched(dst, y, 0, 32)) << y;  // at or past height
        }
    }
}

TEST_F(CopyKernels, Mask16OntoItselfLeavesTheMask) {
    const xImage* mask = Image(8, 40, kMask16, 16, true);
    const xImage* before = Image(8, 40, kMask16, 16, true);
    ASSERT_TRUE(Run(
        vl::kernel::kCopyMask16,
        {KernelArg(mask->GetBuffer()), KernelArg(mask->GetBuffer()), KernelArg(8), KernelArg(40)},
        40));
    for (int32_t y = 0; y < 40; ++y) {
        EXPECT_EQ(SameBytes(mask, before, y, 16), 16u) << y;
    }
}

TEST_F(CopyKernels, Mask16CopiesNothingForBadArguments) {
    const xImage* src = Image(8, 40, kMask16, 16, true);
    const xImage* dst = Image(8, 40, kMask16, 16, false);
    const xImage* narrow = Image(4, 40, kMask16, 8, false);
    KernelArg s(src->GetBuffer());
    KernelArg d(dst->GetBuffer());
    const std::vector<std::vector<KernelArg>> cases = {
        {s, d, KernelArg(8)},                               // three arguments
        {s, d, KernelArg(8), KernelArg(40), KernelArg(0)},  // five
        {s, d, KernelArg(0), KernelArg(40)},                // width 0
        {s, d, KernelArg(-3), KernelArg(40)},               // negative width
        {s, d, KernelArg(8), KernelArg(0)},                 // height 0
        {s, d, KernelArg(8), KernelArg(-1)},
        {s, KernelArg(1), KernelArg(8), KernelArg(40)},  // destination is no buffer
        {KernelArg(9), d, KernelArg(8), KernelArg(40)},  // source is no buffer
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(Run(vl::kernel::kCopyMask16, cases[i], 40)) << i;
        for (int32_t y = 0; y < 40; ++y) {
            ASSERT_TRUE(Untouched(dst, y, 0, 16)) << "case " << i << " row " << y;
        }
    }
    // Rows too short for the width: nothing is written past their end.
    ASSERT_TRUE(Run(vl::kernel::kCopyMask16,
                    {s, KernelArg(narrow->GetBuffer()), KernelArg(8), KernelArg(40)}, 40));
    for (int32_t y = 0; y < 40; ++y) {
        ASSERT_TRUE(Untouched(narrow, y, 0, 8)) << y;
    }
}

TEST_F(CopyKernels, CancelBytesOnlySkipChunksThatTheRunWouldNotSkip) {
    const xImage* src = Image(8, 32, kMask16, 16, true);
    const xImage* dst = Image(8, 32, kMask16, 16, false);
    const std::vector<KernelArg> args = {KernelArg(src->GetBuffer()), KernelArg(dst->GetBuffer()),
                                         KernelArg(8), KernelArg(32)};
    // 2 makes the chunk do nothing, as the run itself skips chunks once the byte reads 1.
    qv::parallel::CancelByte two{2};
    vl::CopyMask16(args, 0, 32, {0, 0, &two});
    EXPECT_TRUE(Untouched(dst, 0, 0, 16));
    // A copy that has started finishes its chunk: no test inside it.
    qv::parallel::CancelByte one{1};
    const qv::parallel::KernelRet range = vl::CopyMask16(args, 0, 32, {0, 0, &one});
    EXPECT_EQ(SameBytes(src, dst, 31, 16), 16u);
    EXPECT_EQ(range.first, 0);
    EXPECT_EQ(range.end, 32);
}

TEST_F(CopyKernels, YccCopiesRowsOfTheSameChunkLayout) {
    // Rows of exactly 8 x width bytes, 32-row chunks, 45 rows.
    const xImage* src = Image(5, 45, kYcc, 40, true);
    const xImage* dst = Image(5, 45, kYcc, 40, false);
    ASSERT_TRUE(
        Run(vl::kernel::kCopyYcc,
            {KernelArg(src->GetBuffer()), KernelArg(dst->GetBuffer()), KernelArg(5), KernelArg(40)},
            45));
    for (int32_t y = 0; y < 45; ++y) {
        if (y < 40) {
            EXPECT_EQ(SameBytes(src, dst, y, 40), 40u) << y;
        } else {
            EXPECT_TRUE(Untouched(dst, y, 0, 40)) << y;
        }
    }
}

TEST_F(CopyKernels, YccLeavesADestinationOfAnotherChunkLayoutAlone) {
    const xImage* src = Image(4, 40, kYcc, 32, true, 32);
    const xImage* dst = Image(4, 40, kYcc, 32, false, 16);  // rows lie elsewhere in chunks
    ASSERT_TRUE(
        Run(vl::kernel::kCopyYcc,
            {KernelArg(src->GetBuffer()), KernelArg(dst->GetBuffer()), KernelArg(4), KernelArg(40)},
            40));
    for (int32_t y = 0; y < 40; ++y) {
        // A row is copied where it sits at the same index of its chunk in both buffers
        // (rows 0 to 15 and 32 to 39); rows 16 to 31 sit at y - 16 in the destination's
        // chunk but at y in the source's, and are skipped.
        if (y % 32 == y % 16) {
            EXPECT_EQ(SameBytes(src, dst, y, 32), 32u) << y;
        } else {
            EXPECT_TRUE(Untouched(dst, y, 0, 32)) << y;
        }
    }
    // Chunks of one row of 32 bytes cannot hold five pixels of 8 bytes: nothing is written.
    const xImage* oneRowSrc = Image(4, 6, kYcc, 32, true, 1);
    const xImage* oneRowDst = Image(4, 6, kYcc, 32, false, 1);
    ASSERT_TRUE(Run(vl::kernel::kCopyYcc,
                    {KernelArg(oneRowSrc->GetBuffer()), KernelArg(oneRowDst->GetBuffer()),
                     KernelArg(5), KernelArg(6)},
                    6));
    for (int32_t y = 0; y < 6; ++y) {
        EXPECT_TRUE(Untouched(oneRowDst, y, 0, 32)) << y;
    }
}

// Stage phases, seen through the mask copy: a phase runs what is queued on the stage's own
// kernel object, later launches go to a fresh one, and the finished images read as zeros
// with their size and layout; on a caller's kernel object nothing runs or is renewed.
TEST_F(CopyKernels, StagePhasesRunInOrderAndRenewFinishedImages) {
    xImage* src = Image(16, 70, kMask16, 32, true);
    const xImage* pattern = Image(16, 70, kMask16, 32, true);
    const xImage* mid = Image(16, 70, kMask16, 32, false);
    const xImage* dst = Image(16, 70, kMask16, 32, false);
    const auto copy = [](qv::parallel::xKernel* kernel, const xImage* from, const xImage* to) {
        kernel->SetKernelName(vl::kernel::kCopyMask16);
        kernel->Launch({KernelArg(from->GetBuffer()), KernelArg(to->GetBuffer()), KernelArg(16),
                        KernelArg(70)},
                       70);
    };
    const auto sameRows = [&](const xImage* a, const xImage* b) {
        uint64_t same = 0;
        for (int32_t y = 0; y < 70; ++y) {
            same += SameBytes(a, b, y, 32);
        }
        return same;
    };
    for (const uint8_t owned : {uint8_t{1}, uint8_t{0}}) {
        qv::parallel::xKernel* kernel = device->CreateKernel("");
        ASSERT_TRUE(kernel != nullptr && kernel->Prepare());
        uint8_t flag = owned;
        copy(kernel, src, mid);
        ASSERT_TRUE(vl::RunStagePhase(kernel, flag, device.get(), nullptr, {src, nullptr}));
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(flag, owned);
        if (owned == 1) {
            EXPECT_EQ(sameRows(mid, pattern), 70u * 32) << "the phase ran";
            EXPECT_EQ(src->GetWidth(), 16u);
            EXPECT_EQ(src->GetHeight(), 70u);
            EXPECT_EQ(src->GetFormat(), kMask16);
            EXPECT_EQ(src->GetRowBytes(), 32u);
            for (int32_t y = 0; y < 70; ++y) {
                const uint8_t* row = src->GetBuffer()->RowPointer(y);
                ASSERT_NE(row, nullptr) << y;
                EXPECT_EQ(std::count(row, row + 32, 0), 32) << "renewed row " << y;
            }
            copy(kernel, mid, dst);  // on the fresh kernel object, after the first copy
            ASSERT_TRUE(vl::RunLaunches(kernel, nullptr));
            EXPECT_EQ(sameRows(dst, pattern), 70u * 32);
        } else {
            EXPECT_EQ(sameRows(src, pattern), 70u * 32) << "nothing renewed";
            ASSERT_TRUE(vl::RunLaunches(kernel, nullptr)) << "the launch is still queued";
            EXPECT_EQ(sameRows(mid, pattern), 70u * 32);
        }
        delete kernel;
        src = Image(16, 70, kMask16, 32, true);
        mid = Image(16, 70, kMask16, 32, false);
    }
    // A cancelled phase fails and renews nothing.
    qv::parallel::xKernel* kernel = device->CreateKernel("");
    ASSERT_TRUE(kernel != nullptr && kernel->Prepare());
    uint8_t owned = 1;
    const qv::parallel::CancelByte cancel{1};
    copy(kernel, src, mid);
    EXPECT_FALSE(vl::RunStagePhase(kernel, owned, device.get(), &cancel, {src}));
    EXPECT_EQ(sameRows(src, pattern), 70u * 32);
    delete kernel;
}

}  // namespace
