/*
 * Queues the kernels that turn each pyramid level into an edge map and a direction map, and skips
 * levels whose stored signatures still match. Process first acquires the images, then
 * RunEdgeKernels uploads the thresholds and, for each outdated level, queues the detector, the
 * blur and the gradient passes in that order, since each reads what the one before wrote. The
 * members held_ and tableBuffers_ keep the images and the uploaded table alive for those launches.
 * Signatures are cleared while queuing and written back only after a successful run on the stage's
 * own kernel.
 */
#include "engines/portrait/EdgeDetectionProcessor.h"

#include "compute/CVLPyramid.h"
#include "compute/KernelArg.h"
#include "compute/NamedBuffers.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/RunValues.h"
#include "engines/portrait/VLKernelNames.h"
#include "foundation/FourCC.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;

// Keys of the level size in the signature; no four-character code is negative.
constexpr int64_t kWidthKey = -1;
constexpr int64_t kHeightKey = -2;

// Values above INT32_MAX are capped instead of wrapping to a negative size.
int32_t AsInt(uint64_t v) {
    return static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX));
}

void Launch(qv::parallel::xKernel* kernel, const char* name, const std::vector<KernelArg>& args,
            int32_t rows) {
    kernel->SetKernelName(name);
    kernel->Launch(args, rows);
}

}  // namespace

EdgeDetectionProcessor::~EdgeDetectionProcessor() = default;

ObjectRegistry::ParameterSignature EdgeDetectionProcessor::Signature(const CValueList& values,
                                                                     uint64_t width,
                                                                     uint64_t height) {
    ObjectRegistry::ParameterSignature signature;
    for (const uint32_t key : {qv::FourCC("stvN"), qv::FourCC("stvO"), qv::FourCC("stvP"),
                               qv::FourCC("stvB"), qv::FourCC("stnP")}) {
        signature[key] = vl::RunValue(values, key);
    }
    signature[kWidthKey] = AsInt(width);
    signature[kHeightKey] = AsInt(height);
    return signature;
}

// The raw pointer stays valid because held_ keeps a share. Process empties held_ when it starts
// again, so the pointer must not be kept from one run to the next.
xImage* EdgeDetectionProcessor::Hold(const std::u16string& name) {
    std::shared_ptr<xImage> image = GetObjectRegistry().ShareImage(name);
    if (image == nullptr) {
        return nullptr;
    }
    held_.push_back(image);
    return image.get();
}

bool EdgeDetectionProcessor::AllocateEdgeBuffers() {
    // An empty threshold table is allowed: it only leaves nothing to compute.
    if (input_->pyramid == nullptr || table_->strengths.empty() || table_->weights == nullptr) {
        return false;
    }
    ObjectRegistry* registry = &GetObjectRegistry();
    const qv::filter::common::CVLPyramid& pyramid = *input_->pyramid;
    for (size_t i = 1; i < pyramid.GetLevelCount(); ++i) {
        const xImage* level = pyramid.GetLevel(i);
        const auto n = static_cast<int32_t>(i);
        // The flag is passed on as the temporary argument. It is false for the edge and grad maps
        // because a level skipped as current relies on what an earlier run left in them.
        const std::pair<std::u16string, bool> names[] = {{MakeEdgeBufferName(n), false},
                                                         {MakeEdge2BufferName(n), true},
                                                         {MakeGradBufferName(n), false},
                                                         {MakeGradTmpBufferName(n), true}};
        for (const auto& [name, temporary] : names) {
            if (AcquireNamedBuffer(registry, name, level->GetWidth(), level->GetHeight(),
                                   vl::format::kEdge, temporary) == nullptr) {
                return false;
            }
        }
    }
    return true;
}

bool EdgeDetectionProcessor::RunEdgeKernels() {
    const qv::filter::common::CVLPyramid* pyramid = input_->pyramid.get();
    if (pyramid == nullptr || pyramid->GetLevel(0) == nullptr) {
        return false;
    }
    // Leaving before the upload avoids asking for a buffer of zero bytes. computed_ stays empty,
    // so no signature changes.
    if (table_->thresholds.empty()) {
        return true;
    }
    qv::parallel::x_device* device = pyramid->GetLevel(0)->GetDevice();
    std::unique_ptr<qv::parallel::xBuffer> buffer(
        device != nullptr
            ? device->CreateLinearBuffer(table_->thresholds.size() * sizeof(ParamRecord),
                                         table_->thresholds.data(), true, false)
            : nullptr);
    if (buffer == nullptr) {
        return false;  // without its thresholds no level can be computed
    }
    thresholds_ = buffer.get();
    // The vector is only appended to, so a table from an earlier Process stays alive for launches
    // that still refer to it. Moving the owner does not move the buffer, so thresholds_ remains
    // valid.
    tableBuffers_.push_back(std::move(buffer));
    ObjectRegistry* registry = &GetObjectRegistry();
    for (size_t i = 2; i < pyramid->GetLevelCount(); ++i) {
        const xImage* level = pyramid->GetLevel(i);
        const auto n = static_cast<int32_t>(i);
        const ObjectRegistry::ParameterSignature signature =
            Signature(table_->values, level->GetWidth(), level->GetHeight());
        // Both maps must be current. If only one is, the whole chain runs again, because the
        // direction map is derived from the edge map.
        if (IsNamedBufferCurrent(registry, MakeEdgeBufferName(n), signature) &&
            IsNamedBufferCurrent(registry, MakeGradBufferName(n), signature)) {
            continue;
        }
        if (!LaunchEdgeDetector(kernel_, n) || !LaunchBlurEdges(kernel_, n) ||
            !LaunchGradientCorrection(kernel_, n)) {
            return false;
        }
        // Until the launches have run the maps are neither the old ones nor the new ones.
        SetNamedBufferSignature(registry, MakeEdgeBufferName(n), {});
        SetNamedBufferSignature(registry, MakeGradBufferName(n), {});
        computed_.push_back(n);
    }
    return true;
}

bool EdgeDetectionProcessor::LaunchEdgeDetector(qv::parallel::xKernel* kernel, int32_t n) {
    if (kernel == nullptr || thresholds_ == nullptr) {
        return false;
    }
    const xImage* level = input_->pyramid->GetLevel(static_cast<size_t>(n));
    xImage* edge = Hold(MakeEdgeBufferName(n));
    xImage* edge2 = Hold(MakeEdge2BufferName(n));
    if (edge2 == nullptr) {
        return true;
    }
    if (edge == nullptr) {
        return false;
    }
    const int32_t s = table_->levelShift;
    const int32_t w = AsInt(level->GetWidth()), h = AsInt(level->GetHeight());
    // The sixth argument widens the search to 5 x 5 pixels while n + s is below 8, and the seventh
    // turns on the chroma channels above level 2. With s = 0, level 2 searches the wide window in
    // luma alone, and level 8 the 3 x 3 window in all three channels.
    Launch(kernel, vl::kernel::kEdgeDetectorMultiFace,
           {level->GetBuffer(), thresholds_, edge->GetBuffer(), edge2->GetBuffer(), n,
            n + s < 8 ? 1 : 0, n > 2 ? 1 : 0, w, h, s},
           h);
    return true;
}

bool EdgeDetectionProcessor::LaunchBlurEdges(qv::parallel::xKernel* kernel, int32_t n) {
    if (kernel == nullptr) {
        return false;
    }
    // When n + shift is below 1 the detector clears the map, and above level 8 it writes nothing,
    // so there are no new strengths to spread.
    if (n + table_->levelShift < 1 || n > 8) {
        return true;
    }
    const xImage* level = input_->pyramid->GetLevel(static_cast<size_t>(n));
    xImage* edge = Hold(MakeEdgeBufferName(n));
    xImage* edge2 = Hold(MakeEdge2BufferName(n));
    if (edge == nullptr || edge2 == nullptr) {
        return false;
    }
    const int32_t w = AsInt(level->GetWidth()), h = AsInt(level->GetHeight());
    // The detector has put the same strengths into both maps, so a pixel the blur leaves alone
    // already holds its value in the destination. The kernel never writes the last row, hence h -
    // 1: for h = 100 the launch covers rows 0 to 98, and the kernel itself skips row 0.
    Launch(kernel, vl::kernel::kBlurEdges, {edge2->GetBuffer(), edge->GetBuffer(), n, w, h}, h - 1);
    return true;
}

bool EdgeDetectionProcessor::LaunchGradientCorrection(qv::parallel::xKernel* kernel, int32_t n) {
    if (kernel == nullptr || thresholds_ == nullptr) {
        return false;
    }
    if (n + table_->levelShift < 1) {
        return true;
    }
    const xImage* level = input_->pyramid->GetLevel(static_cast<size_t>(n));
    xImage* edge = Hold(MakeEdgeBufferName(n));
    xImage* grad = Hold(MakeGradBufferName(n));
    xImage* gradtmp = Hold(MakeGradTmpBufferName(n));
    if (edge == nullptr || grad == nullptr || gradtmp == nullptr) {
        return false;
    }
    const int32_t w = AsInt(level->GetWidth()), h = AsInt(level->GetHeight());
    // The codes go to gradtmp first because the vote reads a 5 x 5 window of them. Voting in place
    // would mix corrected codes with raw ones.
    Launch(kernel, vl::kernel::kGetGradientTempBuffer,
           {level->GetBuffer(), edge->GetBuffer(), gradtmp->GetBuffer(), w, h}, h);
    Launch(kernel, vl::kernel::kGradientCorrection, {grad->GetBuffer(), gradtmp->GetBuffer(), w, h},
           h);
    return true;
}

bool EdgeDetectionProcessor::Process(StageInput* input, StageOutput* output) {
    if (input == nullptr || output == nullptr || input->params == nullptr) {
        return false;
    }
    input_ = input;
    output_ = output;
    table_ = input->params;
    // Levels left over from an earlier call would otherwise be signed below without having been
    // computed in this one.
    computed_.clear();
    held_.clear();
    bool ok = AllocateEdgeBuffers() && RunEdgeKernels();
    if (ok && OwnsKernel()) {
        ok = vl::RunLaunches(kernel_, input->cancel);
        ObjectRegistry* registry = &GetObjectRegistry();
        for (const int32_t n : computed_) {
            if (!ok) {
                break;
            }
            const xImage* level = input->pyramid->GetLevel(static_cast<size_t>(n));
            // Built from the same values and size as the comparison in RunEdgeKernels, so the next
            // run with unchanged settings finds the two equal.
            const ObjectRegistry::ParameterSignature signature =
                Signature(table_->values, level->GetWidth(), level->GetHeight());
            SetNamedBufferSignature(registry, MakeEdgeBufferName(n), signature);
            SetNamedBufferSignature(registry, MakeGradBufferName(n), signature);
        }
    }
    return ok;
}
