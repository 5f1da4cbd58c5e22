#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compute/KernelRegistry.h"
#include "compute/RowKernel.h"
#include "compute/xCPUKernel.h"
#include "compute/xcpu_device.h"

namespace {

using qv::filter::RowKernel;
using qv::filter::RowRange;
using qv::parallel::CancelByte;
using qv::parallel::KernelArg;
using qv::parallel::KernelRet;
using qv::parallel::xcpu_device;

// Row bodies write 1 into byte y of the buffer of argument 0 (one byte per row), and set
// the cancel byte of argument 1 (a by-value pointer) when they reach the row in argument 2.
void MarkRow(const std::vector<KernelArg>& args, int32_t y) {
    if (args.size() != 1) {
        return;
    }
    static_cast<uint8_t*>(args[0].Data())[y] = 1;
}

void MarkRowThenCancel(const std::vector<KernelArg>& args, int32_t y) {
    if (args.size() != 3) {
        return;
    }
    static_cast<uint8_t*>(args[0].Data())[y] = 1;
    if (y == args[2].intValue) {
        CancelByte* cancel = nullptr;
        std::memcpy(&cancel, args[1].Data(), sizeof(cancel));
        cancel->exchange(1);
    }
}

class RowKernelTest : public ::testing::Test {
protected:
    std::vector<KernelArg> Marks(int32_t rows) {
        buffer.reset(device->CreateLinearBuffer(rows, nullptr, false, true));
        return {KernelArg(buffer.get())};
    }
    // The rows a body marked, as a string of 0 and 1.
    std::string Marked() const {
        std::string text;
        for (uint64_t i = 0; i < buffer->GetSize(); ++i) {
            text += buffer->GetData()[i] ? '1' : '0';
        }
        return text;
    }

    std::unique_ptr<xcpu_device> device{qv::parallel::CreateCpuDevice("test", 4)};
    std::unique_ptr<qv::parallel::xBuffer> buffer;
};

TEST_F(RowKernelTest, HandsOnTheRangeOfItsRule) {
    struct Case {
        RowRange range;
        int32_t first, end;
        KernelRet expected;
    };
    // Halved: source rows 2k and 2k + 1 feed destination row k, so [first, end) feeds
    // [first >> 1, (end + 1) >> 1); doubled: source row k makes rows 2k and 2k + 1.
    const Case cases[] = {
        {RowRange::kSame, 32, 64, {32, 64}},   {RowRange::kHalved, 7, 7, {3, 4}},
        {RowRange::kHalved, 32, 64, {16, 32}}, {RowRange::kHalved, 0, 5, {0, 3}},
        {RowRange::kDoubled, 3, 7, {6, 14}},
    };
    for (const Case& c : cases) {
        const KernelRet got = qv::filter::HandOnRange(c.range, c.first, c.end);
        EXPECT_EQ(got.first, c.expected.first) << c.first << " " << c.end;
        EXPECT_EQ(got.end, c.expected.end) << c.first << " " << c.end;
    }
}

TEST_F(RowKernelTest, AnEmptyRangeCallsNoBodyAndStillHandsOn) {
    auto args = Marks(8);
    const KernelRet got = RowKernel<MarkRow, RowRange::kHalved>(args, 7, 7, {});
    EXPECT_EQ(got.first, 3);
    EXPECT_EQ(got.end, 4);
    EXPECT_EQ(Marked(), "00000000");
}

TEST_F(RowKernelTest, CancelIsTestedBeforeRowsOfTheForm16kPlus15) {
    CancelByte set{1};
    struct Case {
        const CancelByte* cancel;
        int32_t first;
        int32_t doneRows;  // rows marked from first on
    };
    // Set before the call: rows up to 14 still run (the first test is before row 15);
    // starting at row 15 nothing runs; without a cancel byte all 32 rows run.
    const Case cases[] = {{&set, 0, 15}, {&set, 15, 0}, {&set, 16, 15}, {nullptr, 0, 32}};
    for (const Case& c : cases) {
        auto args = Marks(64);
        const KernelRet got =
            RowKernel<MarkRow, RowRange::kHalved>(args, c.first, c.first + 32, {0, 0, c.cancel});
        // A loop that stopped early returns the same range as a complete one.
        EXPECT_EQ(got.first, c.first >> 1);
        EXPECT_EQ(got.end, (c.first + 33) >> 1);
        const std::string expected = std::string(c.first, '0') + std::string(c.doneRows, '1') +
                                     std::string(64 - c.first - c.doneRows, '0');
        EXPECT_EQ(Marked(), expected) << c.first;
    }
}

TEST_F(RowKernelTest, ABodyGivenTheWrongArgumentCountDoesNothing) {
    auto args = Marks(4);
    args.push_back(KernelArg(0));
    const KernelRet got = RowKernel<MarkRow>(args, 0, 4, {});
    EXPECT_EQ(got.end, 4);
    EXPECT_EQ(Marked(), "0000");
}

// A launch cancelled from inside its only chunk (a 32-row launch, so one thread runs it in
// order) runs the rows before the next 16-row test and returns false; a later launch of the
// same run is skipped.
TEST_F(RowKernelTest, ACancelledLaunchStopsAtTheNextSixteenRowTest) {
    ASSERT_TRUE(qv::filter::RegisterKernels(
        device.get(), std::vector<qv::filter::KernelEntry>{
                          {"kernel::generic::markThenCancel", RowKernel<MarkRowThenCancel>},
                          {"kernel::generic::mark", RowKernel<MarkRow>}}));
    CancelByte cancel{0};
    CancelByte* cancelPointer = &cancel;
    auto args = Marks(64);
    std::unique_ptr<qv::parallel::xKernel> kernel(device->CreateKernel(""));
    kernel->SetKernelName("kernel::generic::markThenCancel");
    kernel->Launch({args[0], KernelArg(&cancelPointer, sizeof(cancelPointer)), KernelArg(3)}, 32);
    kernel->SetKernelName("kernel::generic::mark");
    kernel->Launch({args[0]}, 64);
    EXPECT_FALSE(kernel->RunKernel(&cancel, true));
    // Rows 0 to 14 ran; the test before row 15 saw the byte set.
    EXPECT_EQ(Marked(), std::string(15, '1') + std::string(49, '0'));
}

// Registers a set whose bodies tell the entries apart.
bool RegisterTwo(qv::parallel::x_device* device) {
    static const qv::filter::KernelEntry kEntries[] = {
        {"kernel::generic::a", RowKernel<MarkRow>},
        {"kernel::kd::b", RowKernel<MarkRow, RowRange::kDoubled>},
    };
    return qv::filter::RegisterKernels(device, kEntries);
}

bool Refuse(qv::parallel::x_device*) {
    return false;
}

// A device whose type was never set.
struct UntypedDevice : xcpu_device {
    UntypedDevice() { deviceType_ = -1; }
};

TEST(KernelRegistry, RefusesDevicesThatAreNotCpuDevices) {
    EXPECT_FALSE(RegisterTwo(nullptr));
    UntypedDevice untyped;
    EXPECT_FALSE(RegisterTwo(&untyped));
    EXPECT_EQ(untyped.GetKernelCount(), 0u);
    // Launches on it are refused as well, keeping their arguments.
    std::unique_ptr<qv::parallel::xKernel> kernel(untyped.CreateKernel("kernel::generic::a", 8));
    kernel->GetArguments().push_back(KernelArg(1));
    EXPECT_FALSE(kernel->Dispatch());
    EXPECT_EQ(kernel->GetArguments().size(), 1u);
}

TEST(KernelRegistry, RegisteringTwiceLeavesTheSameEntries) {
    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    ASSERT_TRUE(RegisterTwo(device.get()));
    ASSERT_TRUE(RegisterTwo(device.get()));
    EXPECT_EQ(device->GetKernelCount(), 2u);
    ASSERT_NE(device->FindKernel("kernel::kd::b"), nullptr);
    EXPECT_EQ((*device->FindKernel("kernel::kd::b"))({}, 3, 7, {}).end, 14);
}

TEST(KernelRegistry, CreateFilterDeviceCarriesTheKernels) {
    qv::parallel::x_device* device = CreateFilterDevice(u"VL_iOS", RegisterTwo);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceType(), 3);
    EXPECT_EQ(dynamic_cast<xcpu_device*>(device)->GetKernelCount(), 2u);
    DeleteDevice(device);
    DeleteDevice(nullptr);
}

TEST(KernelRegistry, CreateFilterDeviceRefusalsLeaveNothingBehind) {
    EXPECT_EQ(CreateFilterDevice(u"", RegisterTwo), nullptr);
    EXPECT_EQ(CreateFilterDevice(u"VLLR", nullptr), nullptr);
    // The device made for a failed registration is deleted again (ASan checks the leak).
    EXPECT_EQ(CreateFilterDevice(u"VLLR", Refuse), nullptr);
}

}  // namespace
