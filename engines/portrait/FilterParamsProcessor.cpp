/*
 * Puts a fresh table in the output record and has BuildFaceParamTable fill it in place, so the
 * former table is gone even when building fails.
 */
#include "engines/portrait/FilterParamsProcessor.h"

#include <memory>

#include "engines/portrait/BuildFaceParamTable.h"

bool FilterParamsProcessor::Process(StageInput* input, StageOutput* output) {
    if (input == nullptr || output == nullptr || input->values == nullptr) {
        return false;
    }
    input_ = input;
    output_ = output;
    output->params = std::make_unique<FaceParamTable>();
    const bool built = BuildFaceParamTable(*output->params, *input->values, input->faces);
    input_ = nullptr;
    output_ = nullptr;
    return built;
}
