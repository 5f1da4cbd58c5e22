#include "engines/grain/FilterProcessor.h"

#include <algorithm>
#include <limits>
#include <new>

#include "compute/CVLPyramid.h"
#include "compute/FinishedRows.h"
#include "compute/NoThrow.h"
#include "compute/YccPixel.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"
#include "engines/grain/FilmLookKernel.h"
#include "engines/grain/GrainBlurKernels.h"
#include "engines/grain/GrainKernel.h"
#include "engines/grain/KDLUT.h"

namespace qv::filter::processor::kd {

namespace {

using qv::parallel::KernelArg;

constexpr uint64_t kGrainRowBytes = kGrainPlaneSide * sizeof(int32_t);
// The film look of a row reads that source row alone.
constexpr qv::parallel::RowsNeeded kFilmLookReads{1, 1, 0};
// The grain of rows [first, end) reads level-1 rows (y >> 1) and writes target rows that level
// rows up to end / 2 are made from (row a from rows 2a - 1 .. 2a + 1): in place, those must be
// made before the rows are overwritten.
constexpr qv::parallel::RowsNeeded kGrainReads{1, 2, 1};

bool IsWorkingImage(const xImage* image) {
    return image != nullptr && image->GetBuffer() != nullptr &&
           image->GetFormat() == generic::kYccFormat;
}

bool Covers(const xImage* image, uint64_t width, uint64_t height) {
    return image != nullptr && image->GetBuffer() != nullptr && image->GetWidth() >= width &&
           image->GetHeight() >= height;
}

// The pyramid was built from this source's pixels (its level 0 shares them) and its level 1
// holds the working pixel at (x >> 1, y >> 1) of every source pixel the grain kernel reads.
bool IsPyramidOf(const common::CVLPyramid* pyramid, const xImage& source) {
    if (pyramid == nullptr || pyramid->GetLevelCount() != 2) {
        return false;
    }
    const xImage* level0 = pyramid->GetLevel(0);
    const xImage* level1 = pyramid->GetLevel(1);
    return level0 != nullptr && level0->GetBuffer() == source.GetBuffer() &&
           IsWorkingImage(level1) &&
           Covers(level1, (source.GetWidth() + 1) / 2, (source.GetHeight() + 1) / 2);
}

}  // namespace

bool FilterProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (input == nullptr || output == nullptr) {
        return false;
    }
    parameters_ = input->parameters;
    if (kernel_ == nullptr) {
        return false;
    }
    // Planes still in the making are waited for after the film look and the blur when this
    // stage runs its launches; a caller's kernel object runs them later, so the planes must
    // be complete before anything is queued.
    const bool planesLater = planes_ != nullptr && OwnsKernel();
    if (planes_ != nullptr && !planesLater && !planes_->Wait(input->cancel)) {
        return false;
    }
    if (!CheckInput()) {
        return false;
    }
    // The kernels only read the table; the buffer type has no read-only wrapper.
    auto* lookup = const_cast<int32_t*>(input->lookupTables->Data());
    if (!WrapHost(lookupBuffer_, 1, uint64_t{KDLUT::kEntryCount} * sizeof(int32_t), lookup)) {
        return false;
    }
    MakeLookCaches();
    MakeLaunchTables();
    // A source still being written whose result rows a reader wants early (a save that
    // follows a decode): the planes first, so that the blur and the grain follow the source in
    // the film look's chunks. Otherwise the film look follows the source at once and the
    // planes are built beside it, as in a run on a whole source, the rows coming with the
    // grain: waiting for them held the look back by the planes' whole build where the source
    // came faster.
    if (input->sourceRows != nullptr && input->finishedRows != nullptr &&
        input->finishedRows->EarlyRowsWanted() && planesLater && !planes_->Wait(input->cancel)) {
        return false;
    }
    if (FollowsRows()) {
        // The blur and the grain run in the film look's chunks, so rows are done as chunks
        // end; the planes are there.
        if (planes_ != nullptr && !planes_->Wait(input->cancel)) {
            return false;
        }
        LaunchFilmLook(lookupBuffer_.get());
        return LaunchBlur(true) && LaunchGrain(*kernel_, true) &&
               kernel_->RunKernel(input->cancel, true);
    }
    LaunchFilmLook(lookupBuffer_.get());
    if (!LaunchBlur(false)) {
        return false;
    }
    if (!planesLater) {
        return LaunchGrain(*kernel_, false) &&
               (!OwnsKernel() || kernel_->RunKernel(input->cancel, true));
    }
    if (!kernel_->RunKernel(input->cancel, true) || !planes_->Wait(input->cancel)) {
        return false;
    }
    // A kernel object runs every launch it holds: the grain launch gets one of its own.
    const std::unique_ptr<qv::parallel::xKernel> grain(device_->CreateKernel(""));
    return grain != nullptr && grain->Prepare() && LaunchGrain(*grain, false) &&
           grain->RunKernel(input->cancel, true);
}

bool FilterProcessor::Blurs() const {
    return input_->scratchB != nullptr && parameters_->params.blurAmount > 0;
}

bool FilterProcessor::FollowsRows() const {
    // Planes still in the making would hold every chunk back: the launches then run one after
    // another, the planes' build beside the film look, and the rows come with the grain.
    return (input_->finishedRows != nullptr || input_->sourceRows != nullptr) && OwnsKernel() &&
           (planes_ == nullptr || planes_->IsReady()) &&
           (!Blurs() ||
            BlurRadius(parameters_->params.blurAmount) <= qv::parallel::xKernel::kChunkRows);
}

bool FilterProcessor::Bind(qv::parallel::xKernel& kernel, std::string_view name,
                           const std::vector<KernelArg>& args) {
    kernel.SetKernelName(name);
    std::vector<KernelArg>& current = kernel.GetArguments();
    return qv::parallel::TryAllocate([&] { current = args; }) && kernel.Bind();
}

bool FilterProcessor::BuildBlurWeights(float x) {
    return ComputeBlurWeights(x, weights_);
}

bool FilterProcessor::CheckInput() const {
    const StageInput& in = *input_;
    const xImage* source = in.source;
    if (parameters_ == nullptr || in.lookupTables == nullptr ||
        in.lookupTables->Data() == nullptr || source == nullptr || source->GetBuffer() == nullptr ||
        source->GetDevice() == nullptr) {
        return false;
    }
    const uint64_t width = source->GetWidth();
    const uint64_t height = source->GetHeight();
    constexpr uint64_t kMaxSide = std::numeric_limits<int32_t>::max();
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        !IsFilmLookSourceFormat(source->GetFormat())) {
        return false;
    }
    for (const qv::parallel::HostArray<int32_t>& plane : parameters_->grainPlanes) {
        if (planes_ == nullptr && plane.size() != static_cast<size_t>(kGrainPlaneEntries)) {
            return false;
        }
    }
    const bool scratchFits = IsWorkingImage(in.scratchA) && Covers(in.scratchA, width, height) &&
                             (in.scratchB == nullptr ||
                              (IsWorkingImage(in.scratchB) && Covers(in.scratchB, width, height)));
    return scratchFits && Covers(in.target, width, height) &&
           IsGrainTargetFormat(in.target->GetFormat()) && IsPyramidOf(in.pyramid, *source);
}

// The caches hold the results of one launch's settings and tables, so they are handed only
// to a film look this stage runs itself, once; on a caller's kernel object the launches may
// run more than once, the look then takes its plain path.
void FilterProcessor::MakeLaunchTables() {
    launchBuffer_.reset();
    if (!OwnsKernel() || (launchTables_.size() != static_cast<size_t>(kFilmLookLaunchEntries) &&
                          !launchTables_.Allocate(kFilmLookLaunchEntries))) {
        return;
    }
    const KDFilterGlobalData& p = *parameters_;
    const FilmLookSettings settings{p.filterColor, p.monochrome,        p.filterDensity,
                                    p.filterOn,    p.curveChannelShare, p.saturation,
                                    p.hueShift,    p.filterHue,         p.toningMix};
    BuildFilmLookLaunchTables(settings, input_->lookupTables->Data(), launchTables_.data());
    if (!WrapHost(launchBuffer_, 1, uint64_t{kFilmLookLaunchEntries} * sizeof(int32_t),
                  launchTables_.data())) {
        launchBuffer_.reset();
    }
}

void FilterProcessor::MakeLookCaches() {
    lookCacheBuffer_.reset();
    const xImage& source = *input_->source;
    if (!OwnsKernel() || FilmLookCachedDepth(source.GetFormat()) == 0) {
        return;
    }
    // A launch runs on at least two workers, each with a thread index below the count.
    const uint64_t workers = std::max<uint32_t>(2, kernel_->GetDevice()->GetWorkerCount());
    const auto pixels = static_cast<int64_t>(source.GetWidth() * source.GetHeight());
    const uint64_t words =
        FilmLookCacheWords(source.GetFormat(), (pixels + static_cast<int64_t>(workers) - 1) /
                                                   static_cast<int64_t>(workers));
    // One block per worker, left uninitialised: each worker clears its own row before its
    // first use. A batch of images of one size takes the same blocks again (compute's host
    // memory keeps them). Without the memory the look takes its plain path.
    lookCacheBuffer_.reset(source.GetDevice()->CreateBuffer(
        workers, words, words * sizeof(uint64_t), nullptr, true, false, 1, false, false));
    if (lookCacheBuffer_ == nullptr) {
        return;
    }
    for (uint64_t t = 0; t < workers; ++t) {
        auto* header =
            reinterpret_cast<uint64_t*>(lookCacheBuffer_->RowPointer(static_cast<int32_t>(t)));
        if (header == nullptr) {
            lookCacheBuffer_.reset();
            return;
        }
        *header = 0;  // fresh
    }
}

void FilterProcessor::LaunchFilmLook(qv::parallel::xBuffer* lookupBuffer) {
    const StageInput& in = *input_;
    const KDFilterGlobalData& p = *parameters_;
    const auto width = static_cast<int32_t>(in.source->GetWidth());
    const auto height = static_cast<int32_t>(in.source->GetHeight());
    std::vector<KernelArg> args{in.source->GetBuffer(),
                                in.scratchA->GetBuffer(),
                                lookupBuffer,
                                p.filterColor[0],
                                p.filterColor[1],
                                p.filterColor[2],
                                p.monochrome,
                                p.filterDensity,
                                p.filterOn,
                                p.curveChannelShare,
                                p.saturation,
                                p.hueShift,
                                p.filterHue,
                                p.toningMix,
                                width,
                                height};
    if (lookCacheBuffer_ != nullptr || launchBuffer_ != nullptr) {
        args.emplace_back(lookCacheBuffer_.get());  // a null buffer: no caches
    }
    if (launchBuffer_ != nullptr) {
        args.emplace_back(launchBuffer_.get());
    }
    kernel_->SetKernelName(kApplyKDColor);
    kernel_->Launch(args, height);
    if (in.sourceRows != nullptr) {
        kernel_->FollowRows(in.sourceRows, kFilmLookReads);
    }
}

bool FilterProcessor::LaunchBlur(bool bound) {
    const StageInput& in = *input_;
    const KDFilterParams& p = parameters_->params;
    if (!Blurs()) {
        return true;
    }
    BuildBlurWeights(static_cast<float>(p.blurAmount) / 20.0f);
    if (!WrapHost(weightsBuffer_, 1, weights_.size() * sizeof(int32_t), weights_.data())) {
        return false;
    }
    const auto width = static_cast<int32_t>(in.source->GetWidth());
    const auto height = static_cast<int32_t>(in.source->GetHeight());
    qv::parallel::xBuffer* a = in.scratchA->GetBuffer();
    qv::parallel::xBuffer* b = in.scratchB->GetBuffer();
    const std::vector<KernelArg> horizontal{
        a, b, weightsBuffer_.get(), p.blurAmount, p.grainStyle, width, height};
    const std::vector<KernelArg> vertical{
        b, a, weightsBuffer_.get(), p.blurAmount, p.grainStyle, width, height};
    if (!bound) {
        kernel_->SetKernelName(kApplyKDHorizontalBlur);
        kernel_->Launch(horizontal, height);
        kernel_->SetKernelName(kApplyKDVerticalBlur);
        kernel_->Launch(vertical, height);
        return true;
    }
    // In the film look's chunks: the vertical pass of each chunk's rows waits for the
    // horizontal pass of the chunks around them (follow_horizontal_blur).
    constexpr int32_t kChunkRows = qv::parallel::xKernel::kChunkRows;
    const auto chunks = static_cast<size_t>((height - 1) / kChunkRows + 1);
    if (!qv::parallel::TryAllocate([&] { chunkFlags_.assign(chunks, 0); }) ||
        !WrapHost(flagsBuffer_, 1, chunks, chunkFlags_.data())) {
        return false;
    }
    return Bind(*kernel_, kApplyKDHorizontalBlur, horizontal) &&
           Bind(*kernel_, kFollowHorizontalBlur, {flagsBuffer_.get(), kChunkRows, height}) &&
           Bind(*kernel_, kApplyKDVerticalBlur, vertical);
}

bool FilterProcessor::LaunchGrain(qv::parallel::xKernel& kernel, bool bound) {
    const StageInput& in = *input_;
    KDFilterGlobalData& p = *parameters_;
    for (size_t k = 0; k < grainBuffers_.size(); ++k) {
        // The grain kernel only reads the planes; the buffer type has no read-only wrapper.
        int32_t* plane = planes_ != nullptr
                             ? const_cast<int32_t*>(planes_->Plane(static_cast<int>(k)))
                             : p.grainPlanes[k].data();
        if (!WrapHost(grainBuffers_[k], kGrainPlaneSide, kGrainRowBytes, plane)) {
            return false;
        }
    }
    const auto width = static_cast<int32_t>(in.source->GetWidth());
    const auto height = static_cast<int32_t>(in.source->GetHeight());
    const GrainAmount& amount = p.grainAmounts[0];
    const GrainResponse& response = p.grainResponses[0];
    const std::vector<KernelArg> args{in.scratchA->GetBuffer(),
                                      in.target->GetBuffer(),
                                      in.pyramid->GetLevel(1)->GetBuffer(),
                                      grainBuffers_[0].get(),
                                      grainBuffers_[1].get(),
                                      grainBuffers_[2].get(),
                                      kGrainPlaneSide,
                                      amount.luma,
                                      amount.chromaRed,
                                      amount.chromaBlue,
                                      p.monochromeSource != 0 ? 1 : 0,
                                      KernelArg(&response, static_cast<uint32_t>(sizeof response)),
                                      width,
                                      height};
    if (bound) {
        if (!Bind(kernel, kApplyKDGrain, args)) {
            return false;
        }
    } else {
        kernel.SetKernelName(kApplyKDGrain);
        kernel.Launch(args, height);
    }
    if (in.levelRows != nullptr) {
        kernel.FollowRows(in.levelRows, kGrainReads);
    }
    // The grain writes the target's last pixels: a reader may take each chunk of this launch
    // as it ends.
    if (in.finishedRows != nullptr && OwnsKernel()) {
        kernel.MarkFinishedRows(in.finishedRows);
    }
    return !kernel.HasFailed();
}

bool FilterProcessor::WrapHost(std::unique_ptr<qv::parallel::xBuffer>& slot, uint64_t rows,
                               uint64_t rowBytes, void* memory) {
    slot.reset();
    slot.reset(input_->source->GetDevice()->CreateBufferFromHost(rows, rowBytes, memory));
    return slot != nullptr;
}

}  // namespace qv::filter::processor::kd
