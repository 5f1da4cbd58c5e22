/*
 * Builds the two-level source pyramid, borrowing the shared halving scratch just before the build
 * and giving it back right after, whether or not the build succeeded.
 */
#include "engines/grain/KDPyramidProcessor.h"

#include "compute/CVLPyramid.h"
#include "compute/xImage.h"

namespace qv::filter::processor::kd {

bool KDPyramidProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (!input || !output)
        return false;
    xImage* source = input->source;
    if (!source || !source->GetDevice())
        return false;
    // Output gets the new pyramid before the scratch and the build can fail, so after a false from
    // here on it may be incomplete.
    output->pyramid = std::make_shared<common::CVLPyramid>();
    if (!PrepareScratchBuffer())
        return false;
    const bool built =
        common::BuildPyramid(output->pyramid.get(), input->values, source->GetDevice(), source,
                             kPyramidLevels, kPyramidLevelFormat, false, input->cancel);
    // Only the halving reads the scratch: its memory goes to the film look's working image.
    common::ReleasePyramidScratch();
    return built;
}

bool KDPyramidProcessor::PrepareScratchBuffer() {
    return common::AcquirePyramidScratch(input_ ? input_->source : nullptr) != nullptr;
}

}  // namespace qv::filter::processor::kd
