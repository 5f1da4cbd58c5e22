/*
 * Computes an edge image and a gradient image for each level of the working pyramid and keeps them
 * in named buffers, so that a later run with the same gains can reuse them. Process obtains the
 * buffers, queues the kernels of the levels that are not current, runs them and then stores the
 * signatures that mark the images as current. Within a level the order is edge detection,
 * despeckling, two blur passes and the gradient kernels, each working on images the earlier ones
 * have used. The levels are queued from the coarsest to the finest.
 */
#include "engines/noise/EdgeDetectionProcessor.h"

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/xImage.h"
#include "compute/x_device.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/DMKernelNames.h"
#include "foundation/FourCC.h"

namespace qv::filter::processor::dm {

namespace {

constexpr int32_t kEdgeFormat = 1042;

// A null image becomes a null buffer argument, which LaunchEdgeDetector relies on for levels
// without a coarser edge image.
qv::parallel::KernelArg Buf(const SharedImage& image) {
    return qv::parallel::KernelArg(image != nullptr ? image->GetBuffer() : nullptr);
}

// The cast makes this a null buffer pointer and not a bare nullptr, so the argument keeps the
// buffer type.
qv::parallel::KernelArg NoBuffer() {
    return qv::parallel::KernelArg(static_cast<qv::parallel::xBuffer*>(nullptr));
}

int32_t Rows(const xImage* image) {
    return static_cast<int32_t>(image->GetHeight());
}

// A kept buffer of the level's size. When the pool had to make it anew (another filter
// object's image of another size stood under the name), the signature left by that object
// says nothing about these pixels, so it is cleared and the level computed again.
SharedImage AcquirePersistent(const std::u16string& name, uint64_t width, uint64_t height) {
    // Looked up before the acquire, which may replace the entry. Keeping this reference also holds
    // the old image alive, so a new one cannot appear at the same address and pass for it.
    const SharedImage before = FindSharedBuffer(name);
    SharedImage image = AcquireSharedBuffer(name, width, height, kEdgeFormat, false);
    if (image != nullptr && image != before) {
        SetNamedBufferSignature(&GetObjectRegistry(), name, {});
    }
    return image;
}

}  // namespace

xImage* EdgeDetectionProcessor::LevelImage(int32_t level) const {
    return input_->workingPyramid->GetLevel(static_cast<size_t>(level));
}

// The edge table depends on the parameter values only through the thresholds, and those use just
// the luma and chroma adjustments. A change of strength, sharpening or detail protection therefore
// leaves the kept images usable.
ObjectRegistry::ParameterSignature EdgeDetectionProcessor::MakeEdgeSignature() const {
    if (globalData_ == nullptr) {
        return {};
    }
    return {{FourCC("luma"), globalData_->lumaGain}, {FourCC("colr"), globalData_->chromaGain}};
}

bool EdgeDetectionProcessor::Process(StageInput* input, PyramidResult* output) {
    input_ = input;
    output_ = output;
    if (input == nullptr || output == nullptr || input->globalData == nullptr) {
        return false;
    }
    globalData_ = input->globalData;
    // RunEdgeKernels decides from the stored signatures which levels to skip, so it has to come
    // before they are cleared below.
    if (!AllocateEdgeBuffers() || !RunEdgeKernels()) {
        return false;
    }
    // With a kernel object owned elsewhere the launches are only queued here; running them is left
    // to its owner, and no signature is stored.
    if (!OwnsKernel()) {
        return true;
    }
    const auto levels = static_cast<int32_t>(buffers_.size());
    // Cleared before the kernels write, so that a cancelled or failed run leaves no half-written
    // image marked as current. Levels that were skipped are cleared too and get their signature
    // back after a successful run.
    for (int32_t level = 0; level < levels; ++level) {
        SetNamedBufferSignature(&GetObjectRegistry(), MakeEdgeBufferName(level), {});
        SetNamedBufferSignature(&GetObjectRegistry(), MakeGradBufferName(level), {});
    }
    if (!kernel_->RunKernel(input->cancel, false)) {
        return false;
    }
    // Only the images that were computed are marked current: an entry that was released
    // or replaced while the kernels ran keeps its empty signature.
    for (int32_t level = 0; level < levels; ++level) {
        const LevelBuffers& b = buffers_[static_cast<size_t>(level)];
        StoreSignatureFor(MakeEdgeBufferName(level), b.edge.get(), MakeEdgeSignature());
        StoreSignatureFor(MakeGradBufferName(level), b.grad.get(), MakeEdgeSignature());
    }
    return true;
}

// Gets four images per level in that level's size. The edge and grad images are kept between runs
// under a signature; edge2 and gradTmp are working space and carry none.
bool EdgeDetectionProcessor::AllocateEdgeBuffers() {
    const common::CVLPyramid* pyramid = input_->workingPyramid.get();
    if (pyramid == nullptr || pyramid->GetLevelCount() == 0 || globalData_ == nullptr ||
        globalData_->noiseProfile == nullptr || globalData_->edgeTable.empty() ||
        globalData_->combineTable.empty()) {
        return false;
    }
    buffers_.assign(pyramid->GetLevelCount(), {});
    for (size_t level = 0; level < buffers_.size(); ++level) {
        const xImage* image = pyramid->GetLevel(level);
        const uint64_t w = image->GetWidth();
        const uint64_t h = image->GetHeight();
        const auto l = static_cast<int32_t>(level);
        LevelBuffers& b = buffers_[level];
        b.edge = AcquirePersistent(MakeEdgeBufferName(l), w, h);
        b.edge2 = AcquireSharedBuffer(MakeEdge2BufferName(l), w, h, kEdgeFormat, true);
        b.grad = AcquirePersistent(MakeGradBufferName(l), w, h);
        b.gradTmp = AcquireSharedBuffer(MakeGradTmpBufferName(l), w, h, kEdgeFormat, true);
        if (b.edge == nullptr || b.edge2 == nullptr || b.grad == nullptr || b.gradTmp == nullptr) {
            return false;
        }
    }
    return true;
}

bool EdgeDetectionProcessor::RunEdgeKernels() {
    queuedLevels_ = 0;
    if (globalData_ == nullptr || input_->workingPyramid == nullptr || buffers_.empty()) {
        return false;
    }
    // A table of no records would let the kernels read nothing and the buffers be marked
    // current without being computed.
    if (globalData_->recordCount <= 0 ||
        globalData_->edgeTable.size() < static_cast<size_t>(globalData_->recordCount)) {
        return false;
    }
    qv::parallel::x_device* device = LevelImage(0)->GetDevice();
    // One record is four int32, 16 bytes, so a profile of six levels gives 6 x 23 = 138 records or
    // 2208 bytes.
    std::unique_ptr<qv::parallel::xBuffer> table(
        device != nullptr
            ? device->CreateLinearBuffer(
                  static_cast<uint64_t>(globalData_->recordCount) * sizeof(TableRecord),
                  globalData_->edgeTable.data(), true, false)
            : nullptr);
    if (table == nullptr) {
        return false;
    }
    const ObjectRegistry::ParameterSignature signature = MakeEdgeSignature();
    constexpr int32_t a = 1;
    // Coarsest first, because level 0 also takes the edge image of level 1, whose launches must
    // already stand in the queue.
    for (auto level = static_cast<int32_t>(buffers_.size()) - 1; level >= 0; --level) {
        // Both images have to be current; if either is not, the whole chain for the level is
        // queued again.
        if (IsNamedBufferCurrent(&GetObjectRegistry(), MakeEdgeBufferName(level), signature) &&
            IsNamedBufferCurrent(&GetObjectRegistry(), MakeGradBufferName(level), signature)) {
            continue;
        }
        if (!LaunchEdgeDetector(table.get(), a, level) || !LaunchDespeckle(a, level) ||
            !LaunchBlurEdges(a, level, 0) || !LaunchBlurEdges(a, level, 1) ||
            !LaunchGradientKernels(table.get(), a, level)) {
            return false;
        }
        ++queuedLevels_;
    }
    // The queued launches refer to the table and run only later, in Process, so it must outlive
    // this function.
    ownedBuffers_.push_back(std::move(table));
    return true;
}

bool EdgeDetectionProcessor::LaunchEdgeDetector(qv::parallel::xBuffer* table, int32_t a,
                                                int32_t level) {
    if (kernel_ == nullptr || table == nullptr) {
        return false;
    }
    const LevelBuffers& b = buffers_[static_cast<size_t>(level)];
    if (b.edge2 == nullptr) {
        return true;
    }
    const xImage* image = LevelImage(level);
    const auto w = static_cast<int32_t>(image->GetWidth());
    // Only level 0 gets a coarser edge image, and only when the pyramid has a second level;
    // otherwise the argument is null.
    const SharedImage coarser = level == 0 && buffers_.size() > 1 ? buffers_[1].edge : nullptr;
    kernel_->SetKernelName(kEdgeDetectorKernel);
    // With a = 1 the first two flags are set up to levels 6 and 5, so in a six-level pyramid both
    // are 1 throughout; the third tells level 0 from the rest.
    kernel_->Launch({image->GetBuffer(), NoBuffer(), table, qv::parallel::KernelArg(nullptr, 0u),
                     Buf(b.edge), Buf(b.edge2), Buf(coarser), level, int32_t(a + level < 8),
                     int32_t(a + level < 7), int32_t(level > 0), w, Rows(image), a},
                    Rows(image));
    return true;
}

bool EdgeDetectionProcessor::LaunchDespeckle(int32_t a, int32_t level) {
    // With a = 1 the lower bound is 0, so levels 0 to 8 are handled. A level outside the range
    // counts as success, with nothing queued.
    if (level < 1 - a || level > 8) {
        return true;
    }
    const LevelBuffers& b = buffers_[static_cast<size_t>(level)];
    if (kernel_ == nullptr || b.edge == nullptr) {
        return false;
    }
    const xImage* image = LevelImage(level);
    kernel_->SetKernelName(kDespeckleKernel);
    // Goes over one row fewer than the image has, while the kernel still receives the full row
    // count; the blur passes do the same.
    kernel_->Launch({Buf(b.edge2), Buf(b.edge), int32_t(level > 0), level, 64,
                     static_cast<int32_t>(image->GetWidth()), Rows(image)},
                    Rows(image) - 1);
    return true;
}

// Pass 0 goes from edge to edge2 and pass 1 back again, so the blurred result ends in edge, the
// image the gradient kernels take and the one that is kept. Running a single pass would leave it
// in the working image.
bool EdgeDetectionProcessor::LaunchBlurEdges(int32_t a, int32_t level, int32_t pass) {
    if (level < 1 - a || level > 8) {
        return true;
    }
    const LevelBuffers& b = buffers_[static_cast<size_t>(level)];
    const SharedImage& from = pass == 0 ? b.edge : b.edge2;
    const SharedImage& to = pass == 0 ? b.edge2 : b.edge;
    if (kernel_ == nullptr || to == nullptr) {
        return false;
    }
    const xImage* image = LevelImage(level);
    kernel_->SetKernelName(kBlurEdgesKernel);
    kernel_->Launch({Buf(from), Buf(to), int32_t(level > 0), level, 64,
                     static_cast<int32_t>(image->GetWidth()), Rows(image)},
                    Rows(image) - 1);
    return true;
}

// Queues the kernel that takes the finished edge image together with grad and gradTmp, then the
// correction passes over those two.
bool EdgeDetectionProcessor::LaunchGradientKernels(qv::parallel::xBuffer* table, int32_t a,
                                                   int32_t level) {
    if (table == nullptr || kernel_ == nullptr) {
        return false;
    }
    if (level < 1 - a) {
        return true;
    }
    const LevelBuffers& b = buffers_[static_cast<size_t>(level)];
    const xImage* image = LevelImage(level);
    const auto w = static_cast<int32_t>(image->GetWidth());
    kernel_->SetKernelName(kGetGradientTempBufferKernel);
    kernel_->Launch({image->GetBuffer(), table, Buf(b.edge), Buf(b.grad), Buf(b.gradTmp), level, 0,
                     w, Rows(image), a, NoBuffer()},
                    Rows(image));
    // Each pass swaps the roles of grad and gradTmp. Both counts are odd, so the last pass has the
    // same direction as the first; an even count would end with the images the other way round.
    const int passes = level == 0 ? 1 : 3;
    for (int pass = 0; pass < passes; ++pass) {
        const bool second = pass == 1;
        kernel_->SetKernelName(kGradientCorrectionKernel);
        kernel_->Launch({Buf(second ? b.gradTmp : b.grad), Buf(second ? b.grad : b.gradTmp), level,
                         w, Rows(image), a, NoBuffer()},
                        Rows(image));
    }
    return true;
}

}  // namespace qv::filter::processor::dm
