/*
 * Queues the smoothing, blurring and combining launches for a working pyramid, then runs them if
 * the kernel is its own. FilterLevel recurses to the coarsest level first, because each finer
 * level reads the result of the next coarser one. The levels share two blur images of level 0's
 * size, so the launches have to run in the order they are queued. Images and tables that queued
 * launches use are held in members, so this object has to outlive the run.
 */
#include "engines/noise/FilterProcessor.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/GenericKernels.h"
#include "compute/NamedBuffers.h"
#include "compute/YccPixel.h"
#include "compute/xImage.h"
#include "compute/x_device.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/DMKernelNames.h"

namespace qv::filter::processor::dm {

namespace {

constexpr int32_t kBlurFormat = 16407;
constexpr int32_t kSharpFormat = 2072;
constexpr double kBlurSize = 3.0;

using qv::parallel::KernelArg;

// A missing image becomes a null buffer argument, which keeps the arguments after it in their
// places.
KernelArg Buf(const xImage* image) {
    return KernelArg(image != nullptr ? image->GetBuffer() : nullptr);
}
KernelArg NoBuffer() {
    return KernelArg(static_cast<qv::parallel::xBuffer*>(nullptr));
}
int32_t Width(const xImage* image) {
    return static_cast<int32_t>(image->GetWidth());
}
int32_t Height(const xImage* image) {
    return static_cast<int32_t>(image->GetHeight());
}

}  // namespace

// The constant for sigma below 0.5 is what the square-root formula gives at 0.5, so q does not
// jump there. The linear branch takes over well before 1 - 0.26891 x sigma turns negative, near
// 3.72. LaunchGaussian passes 0.75, for which q is about 0.268.
BlurCoefficients BlurCoefficientsFor(double sigma) {
    double q;
    if (sigma < 0.5) {
        q = 0.11477050185203552;
    } else if (sigma < 2.5) {
        q = 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma);
    } else {
        q = 0.98711 * sigma - 0.9633;
    }
    const double q2 = q * q, q3 = q2 * q;
    const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
    const double b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    const double b2 = -(1.4281 * q2 + 1.26661 * q3);
    const double b3 = 0.422205 * q3;
    // The four coefficients add up to 1, so the recursion leaves a flat area at its value.
    return {b1 / b0, b2 / b0, b3 / b0, 1.0 - (b1 + b2 + b3) / b0};
}

// Gives a power of two, at least 16, by rounding log2 of width / (32 x d) to the nearest whole
// number. A width of 6000 with 8 CPU workers gives 23, whose log2 is about 4.52, so k is 5 and a
// strip has 32 columns.
int32_t BlurStripWidth(int32_t width, uint32_t workers, bool cpu) {
    const double d = cpu ? (workers > 2 ? workers : 2) : 8;
    const double k = std::trunc(std::log2(std::floor(width / (32.0 * d))) + 0.5);
    // A width below 32 x d is floored to 0, whose log2 is minus infinity, and ends here with the
    // other small values.
    if (!std::isfinite(k) || k < 4) {
        return 16;
    }
    return static_cast<int32_t>(std::exp2(std::min(k, 30.0)));
}

bool FilterProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (input == nullptr || output == nullptr || input->workingPyramid == nullptr ||
        input->globalData == nullptr || input->workingPyramid->GetLevelCount() == 0) {
        return false;
    }
    pyramid_ = input->workingPyramid.get();
    globalData_ = input->globalData;
    if (!PrepareBuffers() || !FilterLevel(pyramid_->GetLevel(0), input->outputImage, 0)) {
        return false;
    }
    // With a kernel owned elsewhere the launches are only queued here; true then does not mean
    // that they have run.
    return !OwnsKernel() || kernel_->RunKernel(input->cancel, false);
}

bool FilterProcessor::PrepareBuffers() {
    const xImage* level0 = pyramid_->GetLevel(0);
    const uint64_t w0 = level0->GetWidth(), h0 = level0->GetHeight();
    // Each level's blur writes the top-left level-sized part of both images (the horizontal
    // pass every float of its rows, the upward pass every word) before the vertical passes
    // and the combination read that part, and nothing reads outside it: they need no
    // clearing, and may take kept blocks as they are.
    enhanceBlur_ =
        AcquireSharedBuffer(MakeEnhanceBlurBufferName(0), w0, h0, kBlurFormat, true, true);
    enhanceSharp_ =
        AcquireSharedBuffer(MakeEnhanceSharpBufferName(0), w0, h0, kSharpFormat, true, true);
    return enhanceBlur_ != nullptr && enhanceSharp_ != nullptr;
}

// The coarser level's result must be queued before this level's combination reads it, and the
// smoothing before the blur and the combination, which both start from the smoothed pixels in
// result.
bool FilterProcessor::FilterLevel(xImage* level, xImage* result, int32_t d) {
    if (level == nullptr || result == nullptr) {
        return false;
    }
    auto* pyramidLevel = dynamic_cast<common::CVLPyramidLevel*>(level);
    common::CVLPyramidLevel* coarser =
        pyramidLevel != nullptr ? pyramidLevel->GetNextLevel() : nullptr;
    // The coarsest level has nothing to be combined with, so its smoothed image is its final
    // result.
    if (coarser == nullptr || d + 1 >= static_cast<int32_t>(pyramid_->GetLevelCount())) {
        return SmoothEdgesStep(level, result, d);
    }
    xImage* coarseResult = coarser->GetScratchA();
    if (!FilterLevel(coarser, coarseResult, d + 1) || !SmoothEdgesStep(level, result, d)) {
        return false;
    }
    // The blur is left out only on level 0, when neither sharpening nor contrast is above 0.
    if ((d == 0 && globalData_->sharpening > 0) || globalData_->contrast > 0 || d > 0) {
        BlurForSharpening(result, d);
    }
    // The combination enlarges the rows of the coarser level's source and result it reads
    // itself, the same values the doubling gives, instead of reading two enlarged images.
    return CombineLevelsStep(level, coarser, result, coarseResult, d);
}

// Makes a linear buffer of count table records. ownedBuffers_ keeps it, since the caller and the
// queued launch get a plain pointer. Null without a device or records.
qv::parallel::xBuffer* FilterProcessor::TableBuffer(const void* records, int32_t count) {
    qv::parallel::x_device* device = pyramid_->GetLevel(0)->GetDevice();
    if (device == nullptr || count <= 0) {
        return nullptr;
    }
    ownedBuffers_.emplace_back(device->CreateLinearBuffer(
        static_cast<uint64_t>(count) * sizeof(TableRecord), records, true, false));
    return ownedBuffers_.back().get();
}

// The direction buffer of level d must already be in the registry. Without it the whole stage
// fails, whereas CombineLevelsStep accepts a missing edge buffer.
bool FilterProcessor::SmoothEdgesStep(xImage* level, xImage* result, int32_t d) {
    SharedImage grad = FindSharedBuffer(MakeGradBufferName(d));
    if (level == nullptr || result == nullptr || grad == nullptr || kernel_ == nullptr) {
        return false;
    }
    qv::parallel::xBuffer* table =
        TableBuffer(globalData_->edgeTable.data(), globalData_->recordCount);
    if (table == nullptr) {
        return false;
    }
    kernel_->SetKernelName(kSmoothEdgesKernel);
    kernel_->Launch({Buf(level), Buf(result), table, Buf(grad.get()),
                     d < kMaxTableLevels ? globalData_->smoothingMode[d] : 0, 0, d, Width(level),
                     Height(level)},
                    Height(level));
    // The launch was given only the buffer's pointer; this share keeps the image alive if the
    // registry drops its entry before the run.
    held_.push_back(std::move(grad));
    return true;
}

// Level 0 takes the Y kernel for the horizontal pass and coarser levels the Ycc one; the vertical
// passes are the same for both.
void FilterProcessor::BlurForSharpening(const xImage* image, int32_t d) {
    LaunchGaussian(d != 0 ? generic::kHGaussianPixelYcc : generic::kHGaussianPixelY, image);
}

void FilterProcessor::LaunchGaussian(const char* horizontal, const xImage* image) {
    if (kernel_ == nullptr || image == nullptr || enhanceSharp_ == nullptr) {
        return;
    }
    const BlurCoefficients c = BlurCoefficientsFor(kBlurSize * 0.25);
    const KernelArg coefficients(&c, sizeof c);
    const int32_t w = Width(image), h = Height(image);
    const qv::parallel::x_device* device = kernel_->GetDevice();
    const int32_t strip = BlurStripWidth(
        w, device != nullptr ? device->GetWorkerCount() : 0,
        device != nullptr && device->GetDeviceType() == qv::parallel::x_device::kCpuDeviceType);
    kernel_->SetKernelName(horizontal);
    kernel_->Launch({Buf(image), Buf(enhanceBlur_.get()), coefficients, w, h}, h);
    for (const char* vertical : {generic::kVGaussianDown, generic::kVGaussianUp}) {
        kernel_->SetKernelName(vertical);
        // The extra strip takes the columns left over by the division: with w = 6000 and strips of
        // 32, 187 strips cover 5984 columns and one more the last 16.
        kernel_->Launch(
            {Buf(enhanceSharp_.get()), Buf(enhanceBlur_.get()), coefficients, w, h, strip},
            w / strip + 1);
    }
}

// Combines in place: result holds the level's smoothed pixels on entry and the finished ones after
// the run. kernel_ is not tested here, because SmoothEdgesStep has already refused a null one for
// the same level.
bool FilterProcessor::CombineLevelsStep(xImage* level, const xImage* coarseSource, xImage* result,
                                        const xImage* coarseResult, int32_t d) {
    if (level == nullptr || coarseSource == nullptr || result == nullptr ||
        coarseResult == nullptr) {
        return false;
    }
    qv::parallel::xBuffer* table =
        TableBuffer(globalData_->combineTable.data(), globalData_->recordCount);
    if (table == nullptr) {
        return false;
    }
    SharedImage edge = FindSharedBuffer(MakeEdgeBufferName(d));
    if (edge == nullptr) {
        return true;  // the level keeps its smoothed result
    }
    SharedImage coarserEdge = FindSharedBuffer(MakeEdgeBufferName(d + 1));
    const auto* tone = input_->toneCurve.get();
    // The arguments are told apart by position, so the null buffers and zeros have to stay where
    // they are. The tone curve is not held here; the input record must keep it until the run is
    // over.
    std::vector<KernelArg> args = {Buf(level),
                                   Buf(coarseSource),
                                   Buf(result),
                                   Buf(coarseResult),
                                   Buf(result),
                                   NoBuffer(),
                                   table,
                                   NoBuffer(),
                                   NoBuffer(),
                                   Buf(edge.get()),
                                   Buf(coarserEdge.get()),
                                   NoBuffer(),
                                   d,
                                   0,
                                   0,
                                   0,
                                   globalData_->lumaStrength,
                                   globalData_->chromaStrength,
                                   globalData_->lumaDetail,
                                   globalData_->chromaDetail,
                                   Buf(enhanceSharp_.get()),
                                   globalData_->sharpening,
                                   globalData_->contrast,
                                   globalData_->exposure,
                                   KernelArg(const_cast<qv::parallel::xBuffer*>(tone)),
                                   Width(level),
                                   Height(level),
                                   input_->levelsGain,
                                   input_->levelsOffset};
    // A number of its own for every launch: the kernel keeps enlarged rows between the rows
    // of one launch only.
    static std::atomic<int32_t> launches{0};
    // The counter is atomic, so filters running on several threads do not get the same number,
    // which would let rows kept from one launch pass for another's.
    args.insert(args.end(), {Width(coarseSource), Height(coarseSource), launches++});
    kernel_->SetKernelName(kCombineLevelsEnlargedKernel);
    kernel_->Launch(std::move(args), Height(level));
    held_.push_back(std::move(edge));
    held_.push_back(std::move(coarserEdge));
    return true;
}

}  // namespace qv::filter::processor::dm
