/*
 * Checks a CPU device from creation to use: what it reports about the machine, how it plans
 * workers, which buffer requests it refuses, and how it stores kernels and makes kernel objects.
 * Each test makes its own device, so kernels registered in one test are not seen by another.
 * Factory calls return raw pointers that the tests put in unique_ptr, declared after the device so
 * that they are destroyed before it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compute/HostMemoryRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xCPUBuffer.h"
#include "compute/xKernel.h"
#include "compute/xcpu_device.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/text/TextConversion.h"

namespace {

using qv::parallel::CreateCpuDevice;
using qv::parallel::HostMemoryRegistry;
using qv::parallel::KernelRet;
using qv::parallel::xBuffer;
using qv::parallel::xcpu_device;

TEST(CpuDevice, DescribesTheMachine) {
    std::unique_ptr<xcpu_device> device(CreateCpuDevice("VL_iOS"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceType(), 3);
    EXPECT_EQ(device->GetDescription(), u"Software Accelerated device");
    // The reported name is the processor's; the string given to CreateCpuDevice does not appear in
    // it.
    EXPECT_EQ(device->GetName(), qv::platform::Utf8ToUtf16(qv::platform::GetProcessorName()));
    EXPECT_EQ(device->GetTotalMemory(), qv::platform::GetMemoryStatus().totalPhysical);
    EXPECT_GE(device->GetWorkerCount(), 1u);
    EXPECT_EQ(device->GetKernelCount(), 0u);
}

TEST(CpuDevice, PlansForTheReportedHardwareThreads) {
    struct Case {
        uint32_t reported;
        uint32_t workers;
    };
    // A platform that cannot tell (0) plans for 2; a single core keeps 1 (runs still start
    // 2 threads).
    for (Case c : {Case{0, 2}, Case{1, 1}, Case{16, 16}}) {
        // The second argument stands in for the detected thread count, which makes the expected
        // values independent of the machine running the test.
        std::unique_ptr<xcpu_device> device(CreateCpuDevice("", c.reported));
        EXPECT_EQ(device->GetWorkerCount(), c.workers) << c.reported;
    }
}

TEST(CpuDevice, RefusedBuffersLeakNothing) {
    std::unique_ptr<xcpu_device> device(CreateCpuDevice("x"));
    // The registry is shared by the whole process, so the test compares with a starting count and
    // does not expect zero.
    const uint64_t before = HostMemoryRegistry::Instance().GetBytesInUse();
    uint8_t memory[64] = {};
    // Each request has a zero size argument or lacks a pointer it needs. A null data pointer alone
    // is no reason for refusal in CreateLinearBuffer: the next test passes one with size 16 and
    // gets a buffer.
    const std::vector<xBuffer*> refused = {
        device->CreateBuffer(0, 4, 16, nullptr, false, false, 32, false, false),
        device->CreateBuffer(4, 4, 0, nullptr, false, true, 32, false, false),
        device->CreateBuffer(0, 4, 16, nullptr, false, false, 32, true, false),
        device->CreateLinearBuffer(0, nullptr, false, true),
        device->CreateBufferFromHost(4, 16, nullptr),
        device->CreateBufferFromHost(0, 16, memory),
        device->CreateChunkedBuffer(4, 4, 16, nullptr, false),
        device->CreateChunkedBuffer(0, 4, 16, memory, false),
        device->CreateChunkedBuffer(4, 4, 0, memory, false),
        device->CreateSubBuffer(nullptr),
        device->CreateBufferLike(nullptr),
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(refused[i], nullptr) << "case " << i;
    }
    EXPECT_EQ(HostMemoryRegistry::Instance().GetBytesInUse(), before);
}

TEST(CpuDevice, SubBufferNeedsHostMemory) {
    std::unique_ptr<xcpu_device> device(CreateCpuDevice("x"));
    // A buffer object that was never allocated has no memory location yet.
    qv::parallel::xCPUBuffer fresh(device.get());
    EXPECT_EQ(device->CreateSubBuffer(&fresh), nullptr);
    std::unique_ptr<xBuffer> source(device->CreateLinearBuffer(16, nullptr, false, true));
    // The alias shares the source's memory and is declared after it, so it is destroyed first.
    std::unique_ptr<xBuffer> alias(device->CreateSubBuffer(source.get()));
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->GetData(), source->GetData());
}

TEST(CpuDevice, RegisteringANameTwiceKeepsTheLast) {
    std::unique_ptr<xcpu_device> device(CreateCpuDevice("x"));
    // Builds kernels that ignore their arguments and return their own number, which shows which
    // registration a lookup found.
    auto answer = [](int32_t first) {
        return [first](const std::vector<qv::parallel::KernelArg>&, int32_t, int32_t,
                       xcpu_device::KernelInfo) {
            return KernelRet{first, 0};
        };
    };
    device->RegisterKernel("kernel::generic::k", answer(1));
    device->RegisterKernel("kernel::generic::k", answer(2));
    // A count of 1 shows that the second registration replaced the entry and did not add another.
    ASSERT_EQ(device->GetKernelCount(), 1u);
    const auto* function = device->FindKernel("kernel::generic::k");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ((*function)({}, 0, 0, {}).first, 2);
    // Names are compared exactly.
    EXPECT_EQ(device->FindKernel("kernel::generic::K"), nullptr);
}

TEST(CpuDevice, KernelObjectsCarryTheirNameAndExtents) {
    std::unique_ptr<xcpu_device> device(CreateCpuDevice("x"));
    std::unique_ptr<qv::parallel::xKernel> named(device->CreateKernel("a"));
    std::unique_ptr<qv::parallel::xKernel> rows(device->CreateKernel("", 7));
    std::unique_ptr<qv::parallel::xKernel> extents(device->CreateKernel("b", 3, 4));
    EXPECT_EQ(named->GetKernelName(), "a");
    EXPECT_EQ(rows->GetRows(), 7);
    EXPECT_EQ(extents->GetFirstExtent(), 3);
    EXPECT_EQ(extents->GetSecondExtent(), 4);
    EXPECT_EQ(extents->GetDevice(), device.get());
    // Prepare succeeds although no kernel called "a" was registered on this device.
    EXPECT_TRUE(named->Prepare());
}

}  // namespace
