// The three engines in one program: each keeps its kernel set and its classes in a namespace
// of its own and shares only the frame in compute, so linking all of them clashes nowhere,
// and each registry fills only its own device.

#include <gtest/gtest.h>

#include <memory>

#include "compute/KernelRegistry.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/grain/KDFilterObject.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "engines/noise/DMFilterObject.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/FilterDataTab.h"

namespace {

using qv::parallel::xcpu_device;

struct Engine {
    const char* what;
    qv::filter::KernelRegistrar registrar;
    const char* ownKernel;  // a kernel of this engine's set only
};

TEST(EnginesInOneProgram, EachRegistryFillsOnlyItsOwnDevice) {
    const Engine engines[] = {
        {"film grain", qv::filter::processor::kd::BuildCPU_VLKernels, "kernel::kd::apply_KD_color"},
        {"noise", qv::filter::processor::dm::BuildCPU_VLKernels, "kernel::dm::CombineLevels"},
        {"portrait", vl::BuildCPU_VLKernels, "process_hGaussian_mask"},
    };
    for (const Engine& engine : engines) {
        std::unique_ptr<qv::parallel::x_device> device(
            CreateFilterDevice(u"VL_iOS", engine.registrar));
        ASSERT_NE(device, nullptr) << engine.what;
        const auto* cpu = static_cast<const xcpu_device*>(device.get());
        for (const Engine& other : engines) {
            EXPECT_EQ(cpu->FindKernel(other.ownKernel) != nullptr, &other == &engine)
                << engine.what << " device, " << other.what << " kernel";
        }
    }
}

TEST(EnginesInOneProgram, EveryEngineObjectIsMadeAndDestroyed) {
    KDFilterObject* grain = KDFilterCreate();
    EXPECT_NE(grain, nullptr);
    KDFilterDestroy(&grain);
    EXPECT_EQ(grain, nullptr);

    DMFilterObject* noise = DMFilterCreate();
    EXPECT_NE(noise, nullptr);
    DMFilterDestroy(&noise);
    EXPECT_EQ(noise, nullptr);

    std::unique_ptr<xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    std::unique_ptr<qv::filter::xImage> picture(qv::filter::xImageBuilder()
                                                    .SetDevice(device.get())
                                                    .SetWidth(320)
                                                    .SetHeight(320)
                                                    .SetFormat(0x501)
                                                    .Build());
    ASSERT_NE(picture, nullptr);
    std::unique_ptr<FilterDataTab> portrait(VLFilterCreate(picture.get(), false));
    EXPECT_NE(portrait, nullptr);
}

}  // namespace
