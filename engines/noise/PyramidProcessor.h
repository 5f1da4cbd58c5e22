#pragma once
// The pyramid stage: six levels of the prepared image in the working format. With the build
// flag (a preparation) it builds them from the input image by halving; otherwise (a run) it
// makes a working pyramid whose levels share the source pyramid's pixels and carry scratch
// images of their own for the filter stage to write into.

#include "compute/ProcessorBase.h"
#include "engines/noise/NamedBufferShares.h"
#include "engines/noise/PyramidResult.h"
#include "engines/noise/StageInput.h"

namespace qv::filter::processor::dm {

inline constexpr int32_t kPyramidLevels = 6;

class PyramidProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    PyramidProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : ProcessorBase(device, kernel) {}
    // False for missing records, a missing input image or one without device, and (a run)
    // without a source pyramid of six levels.
    bool Process(StageInput* input, PyramidResult* output) override;
    // The halving scratch "tempBc" + 0 at the input image's size, held by the stage.
    bool PrepareScratchBuffer();

private:
    SharedImage scratch_;
};

// One run of the colour conversion from source into destination (working pixels) on the
// source's device; false when either is missing or the run fails.
bool ConvertImageToYCC(const xImage* source, const xImage* destination);

}  // namespace qv::filter::processor::dm
