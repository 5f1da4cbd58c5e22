#include "engines/grain/FilterGrainProcessor.h"

namespace qv::filter::processor::kd {

bool FilterGrainProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (input == nullptr || output == nullptr || input->parameters == nullptr) {
        return false;
    }
    builder_.Prepare(*input->parameters);
    if (qv::parallel::IsCancelled(input->cancel) || !builder_.BuildPlanes(input->cancel) ||
        qv::parallel::IsCancelled(input->cancel)) {
        return false;
    }
    builder_.CopyResult(*input->parameters);
    return true;
}

}  // namespace qv::filter::processor::kd
