// The portrait row wrapper: which rows of a chunk run, where a cancel stops them, and the
// row range each range rule hands on.

#include "engines/portrait/VLRowKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::parallel::CancelByte;
using qv::parallel::KernelArg;

// What the recording body sees: the rows it ran, and the row at which it sets the cancel
// byte to a value (as another thread would while the chunk runs).
struct Recorder {
    std::vector<int32_t> rows;
    CancelByte* cancel = nullptr;
    int32_t setAtRow = -1;
    uint8_t setTo = 0;
};

void RecordRow(const std::vector<KernelArg>& args, int32_t y) {
    Recorder* recorder = *static_cast<Recorder* const*>(args[0].Data());
    recorder->rows.push_back(y);
    if (y == recorder->setAtRow) {
        recorder->cancel->store(recorder->setTo);
    }
}

std::vector<int32_t> Rows(int32_t first, int32_t last) {
    std::vector<int32_t> rows;
    for (int32_t y = first; y <= last; ++y) {
        rows.push_back(y);
    }
    return rows;
}

TEST(VLRowKernel, CancelTestPointsStopTheChunk) {
    struct Case {
        const char* what;
        int32_t first, end;
        uint8_t initial;  // the byte before the call
        int32_t setAtRow;
        uint8_t setTo;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"not cancelled", 0, 32, 0, -1, 0, Rows(0, 31)},
        {"set before the chunk: rows 0 to 14, the test before row 15 stops", 0, 32, 1, -1, 0,
         Rows(0, 14)},
        {"2 set at row 5 stops at the next test point as 1 does", 0, 32, 0, 5, 2, Rows(0, 14)},
        {"255 set at row 40 of [32, 64): rows up to 46", 32, 64, 0, 40, 255, Rows(32, 46)},
        // The device's run skips chunks that start once the byte reads 1; for any other
        // non-zero value the wrapper skips them itself.
        {"a chunk that starts under 2 runs nothing", 0, 32, 2, -1, 0, {}},
        {"set at row 40 of [32, 64): rows up to 46, the test before 47 stops", 32, 64, 0, 40, 1,
         Rows(32, 46)},
        {"set at row 15 itself: row 15 already passed its test", 0, 32, 0, 15, 1, Rows(0, 30)},
        {"a short last chunk [64, 77) with the byte set stops before row 79, never reached", 64, 77,
         1, -1, 0, Rows(64, 76)},
        {"test points count from row 0 of the launch, not the chunk: [40, 72)", 40, 72, 1, -1, 0,
         Rows(40, 46)},
    };
    for (const Case& c : cases) {
        CancelByte cancel{c.initial};
        Recorder recorder{{}, &cancel, c.setAtRow, c.setTo};
        const Recorder* pointer = &recorder;
        const std::vector<KernelArg> args = {KernelArg(&pointer, sizeof(pointer))};
        const qv::parallel::KernelRet range =
            vl::RowKernel<RecordRow>(args, c.first, c.end, {0, 0, &cancel});
        EXPECT_EQ(recorder.rows, c.expected) << c.what;
        // A loop that stopped early hands on the same range as a complete one.
        EXPECT_EQ(range.first, c.first) << c.what;
        EXPECT_EQ(range.end, c.end) << c.what;
    }
}

TEST(VLRowKernel, NullCancelByteNeverStopsAndEmptyChunksCallNothing) {
    Recorder recorder;
    const Recorder* pointer = &recorder;
    const std::vector<KernelArg> args = {KernelArg(&pointer, sizeof(pointer))};
    vl::RowKernel<RecordRow>(args, 0, 32, {0, 0, nullptr});
    EXPECT_EQ(recorder.rows, Rows(0, 31));

    recorder.rows.clear();
    const qv::parallel::KernelRet range =
        vl::RowKernel<RecordRow, qv::filter::RowRange::kHalved>(args, 7, 7, {});
    EXPECT_TRUE(recorder.rows.empty());
    EXPECT_EQ(range.first, 3);  // 7 >> 1
    EXPECT_EQ(range.end, 4);    // (7 + 1) >> 1
}

class RegisteredRanges : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(device, nullptr); }

    qv::parallel::KernelRet Call(const char* name, int32_t first, int32_t end) {
        const qv::parallel::xcpu_device::KernelFunction* function = device->FindKernel(name);
        EXPECT_NE(function, nullptr) << name;
        // No arguments: the body does nothing, only the wrapper's range is seen.
        return function != nullptr ? (*function)({}, first, end, {}) : qv::parallel::KernelRet{};
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
};

TEST_F(RegisteredRanges, EachKernelHandsOnItsRangeRule) {
    namespace k = vl::kernel;
    struct Case {
        const char* name;
        int32_t first, end;
        int32_t expectedFirst, expectedEnd;
    };
    const Case cases[] = {
        {k::kScaleDownRgb8Stage1, 64, 77, 32, 39},  // 64 >> 1, (77 + 1) >> 1
        {k::kScaleDownRgb8Stage1, 32, 64, 16, 32},  // (64 + 1) >> 1 = 32
        {k::kScaleDownRgb16Stage1, 0, 31, 0, 16},
        {k::kScaleDownYccStage1, 96, 101, 48, 51},
        {k::kScaleUpYccStage2, 16, 32, 32, 64},  // doubled
        {k::kScaleUpYccStage1, 16, 32, 16, 32},  // same
        {k::kScaleDownYccStage2, 64, 77, 64, 77},
        {k::kConvertAllToBGR24, 5, 9, 5, 9},
        {k::kCopyMask16, 32, 64, 32, 64},  // range kernels return their own range
        {k::kCopyYcc, 3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        const qv::parallel::KernelRet range = Call(c.name, c.first, c.end);
        EXPECT_EQ(range.first, c.expectedFirst) << c.name << " [" << c.first << ", " << c.end;
        EXPECT_EQ(range.end, c.expectedEnd) << c.name << " [" << c.first << ", " << c.end;
    }
}

}  // namespace
