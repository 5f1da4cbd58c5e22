/*
 * Gathers the source's size, monochrome flag and channel depth, then lets BuildGlobalData fill the
 * block and decide the stage's result.
 */
#include "engines/grain/FilterParamsProcessor.h"

#include "compute/xImage.h"
#include "engines/grain/BuildGlobalData.h"

namespace qv::filter::processor::kd {

namespace {

constexpr int32_t kSixteenBitChannels = 0x800;

}  // namespace

bool FilterParamsProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (!input || !output || !input->source || !input->values)
        return false;
    const xImage& source = *input->source;
    // The output owns the block before it is filled, so a failing BuildGlobalData still leaves the
    // new one there.
    output->globalData = std::make_unique<KDFilterGlobalData>();
    KDFilterGlobalData& block = *output->globalData;
    block.sourceWidth = static_cast<int32_t>(source.GetWidth());
    block.sourceHeight = static_cast<int32_t>(source.GetHeight());
    // Counts the whole pixel's bits: three 8-bit channels make 24, hence not monochrome.
    const bool monochrome = source.GetBitsPerPixel() == 8 || source.GetBitsPerPixel() == 16;
    const bool deep = (source.GetFormat() & kSixteenBitChannels) != 0;
    return BuildGlobalData(block, *input->values, monochrome, deep);
}

}  // namespace qv::filter::processor::kd
