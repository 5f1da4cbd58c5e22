#pragma once
// The parameter stage of a film-grain run: turns the run's values into the run's parameter
// block (BuildGlobalData) for the later stages. It launches no kernels, so it has neither
// device nor kernel object.

#include "compute/ProcessorBase.h"
#include "engines/grain/PyramidResult.h"
#include "engines/grain/StageInput.h"

namespace qv::filter::processor::kd {

class FilterParamsProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    FilterParamsProcessor() : ProcessorBase(nullptr, nullptr) {}

    // Reads input's values and source; puts a new block into output's globalData (replacing
    // one already there) with the source's size and kind. False when either record is
    // null, the input has no source or no values, or the values hold no entry.
    bool Process(StageInput* input, PyramidResult* output) override;
};

}  // namespace qv::filter::processor::kd
