#pragma once
// The grain stage of a film-grain run: builds the three grain planes of the run's
// parameters (GrainPlaneBuilder) and stores them, with the grain amounts and responses,
// into the run's parameter block for the filter stage. It reads the input's parameter block
// and cancel byte and writes only the block's grainAmounts, grainResponses and grainPlanes;
// the output record is not used. The run makes one per run and destroys it after Process.
//
// Without a plane cache the stage builds on the calling thread. Given the engine's plane
// cache (GrainPlaneCache.h), it writes the amounts and responses and only starts the planes:
// they are taken from the cache, or built on a thread of their own while the filter stage
// begins, and the filter stage, given the same cache, hands them from there to its grain
// launch; the block's planes are then left as they are.

#include "compute/ProcessorBase.h"
#include "engines/grain/GrainPlaneBuilder.h"
#include "engines/grain/GrainPlaneCache.h"
#include "engines/grain/PyramidResult.h"
#include "engines/grain/StageInput.h"

namespace qv::filter::processor::kd {

class FilterGrainProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    // The stage set-up of every stage (given only a device, it makes and owns a kernel
    // object); planes, when given, is the engine's plane cache, which outlives the stage.
    FilterGrainProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel,
                         GrainPlaneCache* planes = nullptr)
        : ProcessorBase(device, kernel), planes_(planes) {}

    // False for a null record, a missing parameter block, or a cancel byte at 1 before,
    // during or after the planes are built here (the block's grain fields are then
    // unchanged). With a plane cache: false only for a null record, a missing block or a
    // cancel byte at 1 at the start.
    bool Process(StageInput* input, PyramidResult* output) override;

    const GrainPlaneBuilder& GetBuilder() const { return builder_; }

private:
    GrainPlaneCache* planes_;
    GrainPlaneBuilder builder_;  // makes no planes when the cache builds them
};

}  // namespace qv::filter::processor::kd
