/*
 * Checks that the kernel builder fills a two-thread CPU device with findable kernels, that a
 * second build on the same device leaves the count unchanged, and that a null device is refused.
 */
#include "engines/grain/BuildCPU_VLKernels.h"

#include <gtest/gtest.h>

#include <memory>

#include "compute/GenericKernels.h"
#include "compute/KernelRegistry.h"
#include "compute/xcpu_device.h"
#include "engines/grain/FilmLookKernel.h"
#include "engines/grain/GrainBlurKernels.h"
#include "engines/grain/GrainKernel.h"

namespace kd = qv::filter::processor::kd;

namespace {

TEST(BuildCPU_VLKernelsTest, WritesTheGenericAndTheFiveFilmGrainKernels) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test", 2));
    ASSERT_TRUE(qv::filter::processor::kd::BuildCPU_VLKernels(device.get()));
    ASSERT_TRUE(
        qv::filter::processor::kd::BuildCPU_VLKernels(device.get()));  // twice: replaced, not added
    EXPECT_EQ(device->GetKernelCount(), 20u);
    for (const char* name :
         {kd::kApplyKDColor, kd::kApplyKDHorizontalBlur, kd::kApplyKDVerticalBlur,
          kd::kApplyKDGrain, kd::kFollowHorizontalBlur}) {
        // A missing kernel is reported by name and the loop goes on, so one run lists each absent
        // name.
        EXPECT_NE(device->FindKernel(name), nullptr) << name;
    }
    for (const qv::filter::KernelEntry& entry : qv::filter::generic::GenericKernels()) {
        EXPECT_NE(device->FindKernel(entry.name), nullptr) << entry.name;
    }
    // The wrappers hand on the rows they were given.
    const qv::parallel::KernelRet range = (*device->FindKernel(kd::kApplyKDGrain))({}, 3, 7, {});
    // The call passes empty first and last arguments, so only the row range 3 to 7 can shape this
    // result.
    EXPECT_EQ(range.first, 3);
    EXPECT_EQ(range.end, 7);
}

TEST(BuildCPU_VLKernelsTest, RefusesMissingDevices) {
    EXPECT_FALSE(qv::filter::processor::kd::BuildCPU_VLKernels(nullptr));
    qv::parallel::x_device* device =
        CreateFilterDevice(u"VL_iOS", qv::filter::processor::kd::BuildCPU_VLKernels);
    // Creation takes the builder as a callback, and a null device ends the test before the delete.
    ASSERT_NE(device, nullptr);
    DeleteDevice(device);
}

}  // namespace
