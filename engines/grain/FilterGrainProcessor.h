#pragma once
// The grain stage of a film-grain run: builds the three grain planes of the run's
// parameters (GrainPlaneBuilder) and stores them, with the grain amounts and responses,
// into the run's parameter block for the filter stage. It reads the input's parameter block
// and cancel byte and writes only the block's grainAmounts, grainResponses and grainPlanes;
// the output record is not used. The stage runs on the calling thread; the run makes one
// per run and destroys it after Process.

#include "compute/ProcessorBase.h"
#include "engines/grain/GrainPlaneBuilder.h"
#include "engines/grain/PyramidResult.h"
#include "engines/grain/StageInput.h"

namespace qv::filter::processor::kd {

class FilterGrainProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    // The stage set-up of every stage (given only a device, it makes and owns a kernel
    // object), then three zeroed work planes of 16 MiB each.
    FilterGrainProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : ProcessorBase(device, kernel) {}

    // False for a null record, a missing parameter block, or a cancel byte at 1 before,
    // during or after the planes are built (the block's grain fields are then unchanged).
    bool Process(StageInput* input, PyramidResult* output) override;

    const GrainPlaneBuilder& GetBuilder() const { return builder_; }

private:
    GrainPlaneBuilder builder_;
};

}  // namespace qv::filter::processor::kd
