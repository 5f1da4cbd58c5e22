/*
 * Builds the parameter object of a run from the input's values and a copy of its noise profile.
 */
#include "engines/noise/FilterParamsProcessor.h"

#include "engines/noise/DMFilterGlobalData.h"

namespace qv::filter::processor::dm {

bool FilterParamsProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (input == nullptr || output == nullptr) {
        return false;
    }
    auto data = std::make_unique<DMFilterGlobalData>();
    DMFilterGlobalData& global = *data;
    // Handed over before it is filled, so the object stays in the output even when
    // BuildFilterParams fails.
    output->object = std::move(data);
    if (input->noiseProfile != nullptr) {
        global.noiseProfile = std::make_unique<qv::filter::dm::NoiseProfile>(*input->noiseProfile);
    }
    return input->values != nullptr && BuildFilterParams(global, *input->values);
}

}  // namespace qv::filter::processor::dm
