#include "engines/grain/KDFilterDataTab.h"

#include <optional>

#include "compute/CVLPyramid.h"
#include "compute/StageTimer.h"
#include "compute/YccPixel.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/grain/FilterGrainProcessor.h"
#include "engines/grain/FilterParamsProcessor.h"
#include "engines/grain/FilterProcessor.h"
#include "engines/grain/KDLUT.h"
#include "engines/grain/KDParameterTable.h"
#include "engines/grain/KDPyramidProcessor.h"
#include "engines/grain/LuminanceHistogram.h"
#include "engines/grain/SourcePyramidFollower.h"

namespace qv::filter::processor::kd {

namespace {

bool SameSize(const xImage* image, const xImage& source) {
    return image != nullptr && image->GetWidth() == source.GetWidth() &&
           image->GetHeight() == source.GetHeight();
}

// The film look writes every pixel of scratch A and the horizontal blur every pixel of B
// before anything reads them: blocks a batch kept from the image before (the halving
// scratch's, of the same chunk size) are taken without being cleared.
std::unique_ptr<xImage> NewScratch(const xImage& source) {
    return std::unique_ptr<xImage>(xImageBuilder()
                                       .SetDevice(source.GetDevice())
                                       .SetWidth(source.GetWidth())
                                       .SetHeight(source.GetHeight())
                                       .SetRowBytes(source.GetWidth() * 8)
                                       .SetFormat(generic::kYccFormat)
                                       .SetWrittenBeforeRead(true)
                                       .Build());
}

}  // namespace

KDFilterDataTab::KDFilterDataTab() : FilterDataTab(BuildCPU_VLKernels) {}

KDFilterDataTab::~KDFilterDataTab() {
    Stop();
}

bool KDFilterDataTab::Run(const CValueList& values, const qv::parallel::CancelByte* cancel,
                          const ProgressCallback& progress) {
    const auto report = [&progress](int32_t begin, int32_t end) {
        if (progress) {
            progress(begin, end);
        }
    };
    report(0, 5);
    const StageTimer allStages("[_L_D_[All Filter]:");
    // The run keeps its own references, so images replaced meanwhile stay alive until it ends.
    const std::shared_ptr<xImage> source = source_;
    const std::shared_ptr<xImage> target = target_;
    std::shared_ptr<common::CVLPyramid> pyramid = pyramid_;
    if (source == nullptr || target == nullptr || values.entries.empty() ||
        qv::parallel::IsCancelled(cancel)) {
        return false;
    }
    // A source still being written: the run makes its own pyramid, level 1 following the
    // source's rows on a thread of its own while the stages run.
    std::optional<SourcePyramidFollower> follower;
    if (sourceRows_ != nullptr) {
        follower.emplace();
        if (!follower->Start(source.get(), sourceRows_)) {
            return false;
        }
        pyramid = follower->GetPyramid();
    }
    // The stages only read the values.
    auto* runValues = const_cast<CValueList*>(&values);

    report(5, 10);
    std::optional<StageTimer> stage(std::in_place, "_L_D_FILTER[Params]");
    PyramidResult parameters;
    StageInput parameterInput;
    parameterInput.values = runValues;
    parameterInput.source = source.get();
    parameterInput.cancel = cancel;
    if (!FilterParamsProcessor().Process(&parameterInput, &parameters)) {
        return false;
    }
    KDFilterGlobalData* block = parameters.globalData.get();

    report(10, 20);
    // The grain planes are built on a thread of their own from the parameter block alone:
    // they start before the look-up tables, which they do not need, so that a filter stage
    // that waits for them (one whose rows a reader follows) waits less.
    stage.emplace("_L_D_FILTER[Calc_GRAIN]");
    {
        PyramidResult unused;
        StageInput grainInput;
        grainInput.parameters = block;
        grainInput.source = source.get();
        grainInput.cancel = cancel;
        if (!FilterGrainProcessor(device_, nullptr, &grainPlanes_).Process(&grainInput, &unused)) {
            return false;
        }
    }
    stage.emplace("_L_D_FILTER[Calc_Update_LUT]");
    if (lookupTables_ == nullptr) {
        auto tables = std::make_shared<KDLUT>();
        if (!tables->Build(true)) {
            return false;
        }
        lookupTables_ = std::move(tables);
    }
    lookupTables_->Update(block->params);

    report(20, 30);
    const KDFilterParams& derived = block->params;
    if (!EnsureScratchImages(source.get(), derived.blurAmount > 0 && derived.grainStyle == 0)) {
        return false;
    }

    report(40, 70);
    stage.emplace("_L_D_FILTER[Filter]");
    {
        PyramidResult unused;
        StageInput filterInput{runValues,           nullptr,         block,        source.get(),
                               scratchA_.get(),     scratchB_.get(), target.get(), pyramid.get(),
                               lookupTables_.get(), cancel,          finishedRows_};
        if (follower) {
            filterInput.sourceRows = sourceRows_;
            filterInput.levelRows = follower->GetLevelRows();
        }
        const bool filtered =
            FilterProcessor(device_, nullptr, &grainPlanes_).Process(&filterInput, &unused);
        if (follower && !follower->Finish(!filtered)) {
            return false;
        }
        if (!filtered) {
            return false;
        }
    }
    if (follower) {
        // The run prepared the engine for this source, as KDFilterPrepare would have.
        pyramid_ = pyramid;
        source->SetOwnerPyramid(pyramid.get());
        histogram_.swap(follower->GetHistogram());
    }
    report(100, 100);
    return !qv::parallel::IsCancelled(cancel);
}

void KDFilterDataTab::BuildParameterTable() {
    auto values = std::make_unique<CValueList>();
    BuildKDParameterList(*values);
    values_ = std::move(values);
}

bool KDFilterDataTab::InitPyramid() {
    if (source_ == nullptr) {
        return false;
    }
    PyramidResult result;
    StageInput input;
    input.source = source_.get();
    if (!KDPyramidProcessor(device_, nullptr).Process(&input, &result)) {
        return false;
    }
    pyramid_ = std::move(result.pyramid);
    return true;
}

std::vector<ParameterRange> KDFilterDataTab::GetParameterRanges() const {
    return ::GetParameterRanges(values_.get(), kKDParameterCount);
}

bool KDFilterDataTab::ComputeHistogram() {
    return ComputePyramidHistogram(pyramid_, histogram_);
}

bool KDFilterDataTab::StartGrainPlanes() {
    if (source_ == nullptr || values_ == nullptr) {
        return false;
    }
    PyramidResult parameters;
    StageInput parameterInput;
    parameterInput.values = values_.get();
    parameterInput.source = source_.get();
    if (!FilterParamsProcessor().Process(&parameterInput, &parameters)) {
        return false;
    }
    PyramidResult unused;
    StageInput grainInput;
    grainInput.parameters = parameters.globalData.get();
    grainInput.source = source_.get();
    return FilterGrainProcessor(device_, nullptr, &grainPlanes_).Process(&grainInput, &unused);
}

bool KDFilterDataTab::EnsureScratchImages(const xImage* source, bool blur) {
    if (source == nullptr) {
        return false;
    }
    if (!blur) {
        scratchB_.reset();
    }
    // Scratch images of an earlier, smaller source would be written past their ends.
    for (std::unique_ptr<xImage>* scratch : {&scratchA_, &scratchB_}) {
        if ((scratch == &scratchA_ || blur) && !SameSize(scratch->get(), *source)) {
            scratch->reset();
            *scratch = NewScratch(*source);
        }
    }
    return scratchA_ != nullptr && (!blur || scratchB_ != nullptr);
}

}  // namespace qv::filter::processor::kd
