#pragma once
// The parameter stage, first of every portrait run: reads the run's values and faces
// (StageInput::values and ::faces) and writes a new FaceParamTable into the output record
// (StageOutput::params), replacing any table there. It launches no kernels and runs
// without device or kernel object.

#include "compute/ProcessorBase.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

class FilterParamsProcessor : public qv::filter::processor::ProcessorBase<StageInput, StageOutput> {
public:
    FilterParamsProcessor() : ProcessorBase(nullptr, nullptr) {}

    // False for a null record or a run without values; otherwise BuildFaceParamTable's
    // answer. A run without a face map is treated as one with no faces.
    bool Process(StageInput* input, StageOutput* output) override;
};
