/*
 * Makes the kernel list on the first call, generic kernels first and the film-grain ones after
 * them, and registers that same list with the device of every call.
 */
#include "engines/grain/BuildCPU_VLKernels.h"

#include <array>
#include <vector>

#include "compute/GenericKernels.h"
#include "compute/RowKernel.h"
#include "engines/grain/FilmLookKernel.h"
#include "engines/grain/GrainBlurKernels.h"
#include "engines/grain/GrainKernel.h"

namespace qv::filter::processor::kd {

bool BuildCPU_VLKernels(qv::parallel::x_device* device) {
    static const std::vector<KernelEntry> kKernels = [] {
        std::vector<KernelEntry> kernels(generic::GenericKernels().begin(),
                                         generic::GenericKernels().end());
        // Registered without RowKernel because it needs the worker's thread index to pick its own
        // row of the cache buffer.
        kernels.push_back({kApplyKDColor, apply_KD_color_rows});  // the row wrapper, or with caches
        kernels.push_back({kApplyKDHorizontalBlur, RowKernel<apply_KD_horizontal_blur>});
        kernels.push_back({kApplyKDVerticalBlur, RowKernel<apply_KD_vertical_blur>});
        kernels.push_back({kFollowHorizontalBlur, follow_horizontal_blur});
        kernels.push_back({kApplyKDGrain, RowKernel<apply_KD_grain>});
        return kernels;
    }();
    return RegisterKernels(device, kKernels);
}

}  // namespace qv::filter::processor::kd
