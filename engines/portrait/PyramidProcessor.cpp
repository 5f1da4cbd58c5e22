/*
 * Builds an image pyramid by repeated halving, or from the levels of an existing pyramid. Process
 * picks the route; BuildFromSource first creates all levels, then queues two launches per halving
 * and calls RunLaunches once for the whole queue. Level n is made from level n - 1 and all
 * halvings go through the same scratch image, so the launches must take effect in the order they
 * were queued. Level 0 keeps the source's format, so only the first halving can need an RGB pair.
 */
#include "engines/portrait/PyramidProcessor.h"

#include <memory>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/CVLPyramidLevel.h"
#include "compute/xKernel.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::filter::xImage;
using qv::filter::common::CVLPyramid;
using qv::filter::common::CVLPyramidLevel;
using qv::parallel::KernelArg;

constexpr int32_t kWorkingFormat = 0x3811;

// Which halving pair makes a level from an image of a format; null names for formats the
// source pyramid does not take.
struct HalvingPair {
    // The two names are set together, so callers test stage1 alone.
    const char* stage1 = nullptr;
    const char* stage2 = nullptr;
    // Picks the argument order in ScaleDownPyramidLevel, which differs between the YCC and RGB
    // pairs.
    bool ycc = false;
};

HalvingPair HalvingPairOf(int32_t format) {
    namespace k = vl::kernel;
    if (vl::format::IsRgbKernel8(format)) {
        return {k::kScaleDownRgb8Stage1, k::kScaleDownRgb8Stage2, false};
    }
    if (vl::format::IsRgbKernel16(format)) {
        return {k::kScaleDownRgb16Stage1, k::kScaleDownRgb16Stage2, false};
    }
    if (format == kWorkingFormat) {
        return {k::kScaleDownYccStage1, k::kScaleDownYccStage2, true};
    }
    return {};
}

// The size of the level after a w x h level, in single precision.
uint64_t NextWidth(uint64_t w) {
    // 5 gives 3 and 4 gives 2.
    return static_cast<uint64_t>(static_cast<float>(w) * 0.5f + 0.5f);
}
uint64_t NextHeight(uint64_t h) {
    // 5 gives 3 and so does 4: an even height gets one row more than its half. A 1024 x 1024
    // source goes on with 512 x 513, 256 x 257 and 128 x 129.
    return static_cast<uint64_t>(static_cast<float>(h) * 0.5f + 1.0f);
}

// Hands the level over to the pyramid. The count test fails unless the level landed at position
// index, so levels must be added from 0 upwards with none left out.
bool AddLevel(CVLPyramid& pyramid, std::unique_ptr<CVLPyramidLevel> level, int32_t index) {
    level->SetLevelIndex(index);
    level->SetOwnerPyramid(&pyramid);
    pyramid.AddLevel(std::move(level));
    return pyramid.GetLevelCount() == static_cast<size_t>(index) + 1;
}

}  // namespace

int32_t PyramidLevelCount(uint64_t width, uint64_t height) {
    if (width >= 1024 && height >= 1024) {
        return 8;
    }
    // The shorter side decides: 4000 x 600 gives 7 and 4000 x 500 gives 6.
    return width >= 512 && height >= 512 ? 7 : 6;
}

std::vector<LevelSize> PyramidLevelSizes(uint64_t width, uint64_t height) {
    std::vector<LevelSize> sizes = {{width, height}};
    for (int32_t n = 1; n < PyramidLevelCount(width, height); ++n) {
        sizes.push_back({NextWidth(sizes.back().width), NextHeight(sizes.back().height)});
    }
    return sizes;
}

void ScaleDownPyramidLevel(qv::parallel::xKernel* kernel, const xImage* from, const xImage* to,
                           const xImage* temp) {
    if (kernel == nullptr || from == nullptr || to == nullptr || temp == nullptr ||
        from->GetDevice() == nullptr || from->GetDevice() != to->GetDevice() ||
        to->GetFormat() != kWorkingFormat) {
        return;
    }
    const HalvingPair pair = HalvingPairOf(from->GetFormat());
    if (pair.stage1 == nullptr) {
        return;
    }
    const KernelArg source(from->GetBuffer()), scratch(temp->GetBuffer()), target(to->GetBuffer());
    const auto wf = static_cast<int32_t>(from->GetWidth());
    const auto hf = static_cast<int32_t>(from->GetHeight());
    const auto wt = static_cast<int32_t>(to->GetWidth());
    const auto ht = static_cast<int32_t>(to->GetHeight());
    // 1024 to 512 gives 1, while 5 to 3 gives 0 because the width was rounded up.
    const int32_t exact = from->GetWidth() == 2 * to->GetWidth() ? 1 : 0;
    // Both stages share one kernel object, so the name is set right before each launch. Stage 2
    // also runs over hf rows, the finer height, although its target has ht.
    const auto launch = [&](const char* name, const std::vector<KernelArg>& args) {
        kernel->SetKernelName(name);
        kernel->Launch(args, hf);
    };
    if (pair.ycc) {
        launch(pair.stage1,
               {source, scratch, KernelArg(wf), KernelArg(hf), KernelArg(wt), KernelArg(exact)});
        // Stage 2 is not given the source, only what stage 1 left in the scratch, so it has to
        // come second.
        launch(pair.stage2, {target, scratch, KernelArg(hf), KernelArg(wt), KernelArg(ht)});
    } else {
        // Height comes before width here, the reverse of the YCC stage 1, and stage 2 takes wt
        // twice. All are plain integers, so a swap would compile without complaint.
        launch(pair.stage1,
               {source, scratch, KernelArg(hf), KernelArg(wf), KernelArg(wt), KernelArg(exact)});
        launch(pair.stage2,
               {target, scratch, KernelArg(hf), KernelArg(wt), KernelArg(ht), KernelArg(wt)});
    }
}

bool PyramidProcessor::BuildFromSource(CVLPyramid& pyramid, xImage* source, int32_t levelCount,
                                       const qv::parallel::CancelByte* cancel) {
    // A source format no halving kernel reads would leave every level unwritten.
    if (HalvingPairOf(source->GetFormat()).stage1 == nullptr || kernel_ == nullptr) {
        return false;
    }
    const xImage* temp = qv::filter::common::AcquirePyramidScratch(source);
    if (temp == nullptr) {
        return false;
    }
    auto base = std::make_unique<CVLPyramidLevel>(source->GetDevice());
    if (!base->ShareFrom(source) || !AddLevel(pyramid, std::move(base), 0)) {
        return false;
    }
    // Process derives levelCount from the same width and height, so sizes has an entry for each n
    // below.
    const std::vector<LevelSize> sizes = PyramidLevelSizes(source->GetWidth(), source->GetHeight());
    for (int32_t n = 1; n < levelCount; ++n) {
        const LevelSize size = sizes[n];
        auto level = std::make_unique<CVLPyramidLevel>(source->GetDevice());
        // Eight bytes per pixel are the four 16-bit words of a working pixel.
        if (!level->Allocate(size.width, size.height, kWorkingFormat, size.width * 8, nullptr, true,
                             true, 32, true, false) ||
            !AddLevel(pyramid, std::move(level), n)) {
            return false;
        }
    }
    // Queuing starts once all levels exist, so a failed allocation returns with no halving queued.
    for (int32_t n = 1; n < levelCount; ++n) {
        ScaleDownPyramidLevel(kernel_, pyramid.GetLevel(n - 1), pyramid.GetLevel(n), temp);
    }
    return vl::RunLaunches(kernel_, cancel);
}

bool PyramidProcessor::Process(StageInput* input, StageOutput* output) {
    if (input == nullptr || output == nullptr || input->source == nullptr ||
        input->source->GetDevice() == nullptr) {
        return false;
    }
    input_ = input;
    output_ = output;
    const int32_t levelCount =
        PyramidLevelCount(input->source->GetWidth(), input->source->GetHeight());
    // A new pyramid is made for each call, so a holder of the previous shared pointer keeps its
    // levels.
    output->pyramid = std::make_shared<CVLPyramid>();
    bool built = false;
    // The source build wins when a source pyramid is given too; with neither, built stays false.
    if (input->buildFromSource) {
        built = BuildFromSource(*output->pyramid, input->source, levelCount, input->cancel);
    } else if (input->sourcePyramid != nullptr) {
        built = qv::filter::common::BuildPyramidFromLevels(output->pyramid.get(), input->values,
                                                           input->sourcePyramid.get(), levelCount);
    }
    if (!built) {
        // After a failed build the output holds an empty pyramid, not a null one; the early return
        // above leaves the output untouched.
        output->pyramid->Clear();
    }
    input_ = nullptr;
    output_ = nullptr;
    return built;
}
