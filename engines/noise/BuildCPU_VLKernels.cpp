/*
 * Makes the noise engine's kernel list and registers it on the given device. The generic kernels
 * are copied in first and the engine's own row functions are appended after them, each paired with
 * the name that launches look it up by.
 */
#include "engines/noise/BuildCPU_VLKernels.h"

#include <vector>

#include "compute/GenericKernels.h"
#include "compute/RowKernel.h"
#include "engines/noise/CombineLevelsKernel.h"
#include "engines/noise/DMKernelNames.h"
#include "engines/noise/EdgeKernels.h"
#include "engines/noise/SmoothEdgesKernel.h"

namespace qv::filter::processor::dm {

bool BuildCPU_VLKernels(qv::parallel::x_device* device) {
    // The list is built on the first call and reused for later devices; C++ makes this
    // initialization thread-safe, and nothing changes the list afterwards.
    static const std::vector<KernelEntry> kKernels = [] {
        std::vector<KernelEntry> kernels(generic::GenericKernels().begin(),
                                         generic::GenericKernels().end());
        kernels.push_back({kCombineLevelsKernel, RowKernel<CombineLevels>});
        kernels.push_back({kCombineLevelsEnlargedKernel, RowKernel<CombineLevelsEnlarged>});
        kernels.push_back({kEdgeDetectorKernel, RowKernel<EdgeDetector>});
        kernels.push_back({kGetGradientTempBufferKernel, RowKernel<GetGradientTempBuffer>});
        kernels.push_back({kGradientCorrectionKernel, RowKernel<GradientCorrection>});
        kernels.push_back({kSmoothEdgesKernel, RowKernel<SmoothEdges>});
        kernels.push_back({kBlurEdgesKernel, RowKernel<BlurEdges>});
        kernels.push_back({kDespeckleKernel, RowKernel<Despeckle>});
        return kernels;
    }();
    return RegisterKernels(device, kKernels);
}

}  // namespace qv::filter::processor::dm
