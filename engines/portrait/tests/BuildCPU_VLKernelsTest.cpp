/*
 * Checks that the portrait kernels can be found and launched by name, from the name list through
 * to a batch run. The kernel table may hold only listed names, registration puts the table on a
 * CPU device, and CreateFilterDevice hands out devices that already carry it. A batch then looks
 * its launches up on such a device, and its Run result reports an unknown name, a cancellation or
 * an absent device.
 */
#include "engines/portrait/BuildCPU_VLKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::parallel::KernelArg;
using qv::parallel::xcpu_device;

// A CPU device object whose type was never set.
struct UntypedDevice : xcpu_device {
    // The object is a real device pointer, so a refusal can come only from its type and not from
    // the null check.
    UntypedDevice() { deviceType_ = -1; }
};

TEST(VLKernelNames, FiftyTwoDistinctNames) {
    // A repeated name would collapse in the set and lower its size. The two indexed checks pin
    // positions in the list as well.
    const std::set<std::string_view> names(vl::kernel::kAllNames.begin(),
                                           vl::kernel::kAllNames.end());
    EXPECT_EQ(names.size(), 52u);
    EXPECT_EQ(vl::kernel::kAllNames[6], "process__ApplySharpAndSoftImagesY24");
    EXPECT_EQ(vl::kernel::kAllNames[51], "_copy_ycc");
}

TEST(BuildCPU_VLKernels, EveryTableEntryIsAPortraitNameRegisteredOnce) {
    std::set<std::string_view> seen;
    for (const qv::filter::KernelEntry& entry : vl::VLKernels()) {
        EXPECT_TRUE(seen.insert(entry.name).second) << "twice: " << entry.name;
        // The check goes one way: each table entry must be a listed name, but a listed name
        // without a kernel passes.
        EXPECT_NE(std::find(vl::kernel::kAllNames.begin(), vl::kernel::kAllNames.end(),
                            std::string_view(entry.name)),
                  vl::kernel::kAllNames.end())
            << entry.name;
        EXPECT_NE(entry.function, nullptr) << entry.name;
    }

    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test", 2));
    ASSERT_TRUE(vl::BuildCPU_VLKernels(device.get()));
    ASSERT_TRUE(vl::BuildCPU_VLKernels(device.get()));  // a second call replaces, adds nothing
    // Equal counts after two calls show both that no entry was dropped and that none was added
    // twice.
    EXPECT_EQ(device->GetKernelCount(), vl::VLKernels().size());
    for (const qv::filter::KernelEntry& entry : vl::VLKernels()) {
        EXPECT_NE(device->FindKernel(entry.name), nullptr) << entry.name;
    }
}

TEST(BuildCPU_VLKernels, RefusesMissingAndNonCpuDevices) {
    EXPECT_FALSE(vl::BuildCPU_VLKernels(nullptr));
    UntypedDevice untyped;
    EXPECT_FALSE(vl::BuildCPU_VLKernels(&untyped));
    // Refusal comes before any registration, so the device is left without kernels.
    EXPECT_EQ(untyped.GetKernelCount(), 0u);
}

TEST(CreateFilterDevice, NamedDevicesCarryThePortraitKernels) {
    EXPECT_EQ(vl::CreateFilterDevice(u""), nullptr);
    for (const char16_t* name : {u"VLLR", u"VL_iOS"}) {
        xcpu_device* device = vl::CreateFilterDevice(name);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetDeviceType(), 3);
        EXPECT_EQ(device->GetKernelCount(), vl::VLKernels().size());
        EXPECT_NE(device->FindKernel(vl::kernel::kCopyMask16), nullptr);
        // The factory returns a raw pointer that the caller owns; the tests below hand it to a
        // unique_ptr instead.
        DeleteDevice(device);
    }
}

// A batch that launches a name the device lacks runs nothing, not even the launches queued
// before it, and fails.
TEST(KernelBatch, UnregisteredNameFailsTheRunWithoutRunningAnything) {
    // Declared first, the device is destroyed last, after the images and the batch that use it.
    std::unique_ptr<xcpu_device> device(vl::CreateFilterDevice(u"VLLR"));
    ASSERT_NE(device, nullptr);
    std::unique_ptr<qv::filter::xImage> source(new qv::filter::xImage(device.get()));
    std::unique_ptr<qv::filter::xImage> target(new qv::filter::xImage(device.get()));
    ASSERT_TRUE(source->Allocate(4, 2, 0x814, 0, nullptr, true, true, 32, true, false));
    ASSERT_TRUE(target->Allocate(4, 2, 0x814, 0, nullptr, true, true, 32, true, false));
    // The marker differs from the 0 expected in the target, so a copy that did run would show. The
    // final check relies on a freshly allocated image reading 0.
    source->GetBuffer()->RowPointer(0)[0] = 0x5A;

    vl::KernelBatch batch(device.get());
    ASSERT_TRUE(batch.IsReady());
    // This launch is valid and would copy the marker if the batch ran its launches one by one
    // until the bad name.
    batch.Launch(vl::kernel::kCopyMask16,
                 {KernelArg(source->GetBuffer()), KernelArg(target->GetBuffer()), KernelArg(4),
                  KernelArg(2)},
                 2);
    // A name outside the kernel set.
    batch.Launch("process_NoSuchKernel", {}, 2);
    EXPECT_FALSE(batch.Run(nullptr));
    EXPECT_EQ(target->GetBuffer()->RowPointer(0)[0], 0);
}

TEST(KernelBatch, AnyNonZeroCancelByteReportsACancelledRun) {
    std::unique_ptr<xcpu_device> device(vl::CreateFilterDevice(u"VLLR"));
    ASSERT_NE(device, nullptr);
    // 2 and 255 are included so that a test for exactly 1, or for a single bit, would not pass.
    for (uint8_t byte : {0, 1, 2, 255}) {
        qv::parallel::CancelByte cancel{byte};
        vl::KernelBatch batch(device.get());
        batch.Launch(vl::kernel::kCopyMask16, {}, 40);  // wrong count: the body does nothing
        // Only byte 0 lets the run succeed. The int conversion prints the byte as a number instead
        // of a character.
        EXPECT_EQ(batch.Run(&cancel), byte == 0) << int{byte};
    }
    // A batch with nothing queued succeeds, while one without a device is not ready and fails its
    // run.
    vl::KernelBatch empty(device.get());
    EXPECT_TRUE(empty.Run(nullptr));
    vl::KernelBatch none(nullptr);
    EXPECT_FALSE(none.IsReady());
    EXPECT_FALSE(none.Run(nullptr));
}

}  // namespace
