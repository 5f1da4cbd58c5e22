/*
 * Fills the grain fields of the run's parameter block, through the plane cache when there is one
 * and otherwise by a build on the calling thread.
 */
#include "engines/grain/FilterGrainProcessor.h"

namespace qv::filter::processor::kd {

bool FilterGrainProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (input == nullptr || output == nullptr || input->parameters == nullptr ||
        qv::parallel::IsCancelled(input->cancel)) {
        return false;
    }
    KDFilterGlobalData& block = *input->parameters;
    if (planes_ != nullptr) {
        block.grainAmounts = GrainAmountsOf(block.params);
        // Each entry gets the same response; the grain launch reads entry 0.
        block.grainResponses.fill(GrainResponseOf(block.params));
        planes_->Start(block);
        return true;
    }
    builder_.Prepare(block);
    if (!builder_.BuildPlanes(input->cancel) || qv::parallel::IsCancelled(input->cancel)) {
        return false;
    }
    return builder_.CopyResult(block);
}

}  // namespace qv::filter::processor::kd
