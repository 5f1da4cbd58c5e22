#pragma once
// The source-pyramid stage of the film-grain engine: a two-level pyramid of the source,
// the source itself and a half-size copy in working pixels, which the filter stage reads
// for the brightness around each pixel and the histogram is counted on.

#include "compute/ProcessorBase.h"
#include "engines/grain/PyramidResult.h"
#include "engines/grain/StageInput.h"

namespace qv::filter::processor::kd {

// The pyramid's levels, and the working format of its half-size level.
inline constexpr int32_t kPyramidLevels = 2;
inline constexpr int32_t kPyramidLevelFormat = 14353;

class KDPyramidProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    // Given only a device, the stage makes and owns its kernel object.
    KDPyramidProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : ProcessorBase(device, kernel) {}

    // Puts a new pyramid into output (dropping the one there) and builds it from input's
    // source on the source's device, stopping early when input's cancel byte is set. False
    // when either record is null, the input has no source or the source no device, the
    // halving scratch cannot be had, or the build fails.
    bool Process(StageInput* input, PyramidResult* output) override;

    // Acquires the halving scratch (AcquirePyramidScratch) in the process-wide registry in
    // format 16406, as a temporary entry; false when no usable image came back.
    bool PrepareScratchBuffer();
};

}  // namespace qv::filter::processor::kd
