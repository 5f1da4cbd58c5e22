#include "engines/grain/KDPyramidProcessor.h"

#include <string>

#include "compute/CVLPyramid.h"
#include "compute/ObjectRegistry.h"
#include "compute/xImage.h"
#include "engines/grain/AcquireNamedBuffer.h"

namespace qv::filter::processor::kd {

namespace {

constexpr int32_t kLevelCount = 2;
constexpr int32_t kWorkingFormat = 14353;
constexpr int32_t kScratchFormat = 16406;  // four 32-bit sums a pixel

}  // namespace

bool KDPyramidProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (!input || !output)
        return false;
    xImage* source = input->source;
    if (!source || !source->GetDevice())
        return false;
    output->pyramid = std::make_shared<common::CVLPyramid>();
    if (!PrepareScratchBuffer())
        return false;
    return common::BuildPyramid(output->pyramid.get(), input->values, source->GetDevice(), source,
                                kLevelCount, kWorkingFormat, false, input->cancel);
}

bool KDPyramidProcessor::PrepareScratchBuffer() {
    const xImage* source = input_ ? input_->source : nullptr;
    if (!source)
        return false;
    return AcquireNamedBuffer(&GetObjectRegistry(), std::u16string(common::kPyramidScratchName),
                              source->GetWidth(), source->GetHeight(), kScratchFormat,
                              true) != nullptr;
}

}  // namespace qv::filter::processor::kd
