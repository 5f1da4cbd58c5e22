#pragma once
// The parameter stage of a noise run: the run's values and a copy of the noise profile
// become a new DMFilterGlobalData, left in the output record. Needs no device.

#include "compute/ProcessorBase.h"
#include "engines/noise/PyramidResult.h"
#include "engines/noise/StageInput.h"

namespace qv::filter::processor::dm {

class FilterParamsProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    FilterParamsProcessor() : ProcessorBase(nullptr, nullptr) {}
    // False for a missing record, values or noise profile.
    bool Process(StageInput* input, PyramidResult* output) override;
};

}  // namespace qv::filter::processor::dm
