#include "engines/portrait/EnhanProcessor.h"

#include <cmath>
#include <string>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/NoThrow.h"
#include "compute/ObjectRegistry.h"
#include "compute/xImage.h"
#include "engines/portrait/EnhancementKernels.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/KernelBatch.h"
#include "engines/portrait/MaskGaussianKernels.h"
#include "engines/portrait/MaskScaleKernels.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/RunValues.h"
#include "foundation/FourCC.h"
#include "foundation/GetScaledParameterValue.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

// Registry names: the text and one code unit 0 (level 0).
std::u16string Named(const char16_t* base) {
    std::u16string name(base);
    name.push_back(u'\0');
    return name;
}

xImage* Find(const char16_t* base) {
    return FindNamedBuffer(&GetObjectRegistry(), Named(base));
}

}  // namespace

int32_t EnhanProcessor::MaskBlurFor(int32_t scaledPortraitSize) {
    const float inner = static_cast<float>(scaledPortraitSize * 128) / 192.0f + 128.0f;
    return static_cast<int32_t>(std::trunc(std::trunc(inner) / 19.2));
}

int32_t EnhanProcessor::LumaBlurFor(int32_t portraitSize, int32_t amount) {
    const int32_t g = portraitSize * 75 / 100 + 25;
    return g * amount * 100 / 12800;
}

std::unique_ptr<vl::CColorToneFilter> EnhanProcessor::MakeToneFilter(int32_t contrast,
                                                                     int32_t brightness,
                                                                     int32_t tint, int32_t warmth) {
    auto filter = qv::parallel::MakeUniqueOrNull<vl::CColorToneFilter>();
    if (filter == nullptr || !filter->AllocateTables()) {
        return nullptr;
    }
    filter->BuildToneCurve(0, 0, 0, 0, contrast < 0 ? contrast / 2 : contrast, 0, 0, brightness, 0);
    filter->SetTint(tint);
    filter->SetWarmth(warmth);
    filter->BuildHueCurves(2 * tint / 3, tint, 2 * tint / 3, tint / 2, 0, 0, tint / 2,
                           128 * warmth / 60, 128 * warmth / 60, 128 * warmth / 40,
                           128 * warmth / 80, 0, 0, 128 * warmth / 80);
    return filter;
}

bool EnhanProcessor::Process(StageInput* input, StageOutput* output) {
    if (input == nullptr || output == nullptr || input->params == nullptr ||
        input->pyramid == nullptr || input->target == nullptr) {
        return false;
    }
    input_ = input;
    output_ = output;
    const qv::filter::common::CVLPyramidLevel* level0 = input->pyramid->GetLevel(0);
    if (level0 == nullptr || input->pyramid->GetLevel(1) == nullptr) {
        return false;
    }
    if (input->enhancements) {
        // Without its scratch images the stage would skip the sharpening or softening it
        // was asked for and still report success, so it fails instead.
        if (!AllocateEnhancementBuffers(*level0)) {
            return false;
        }
        state_ = qv::parallel::MakeUniqueOrNull<EnhancementState>();
        if (state_ == nullptr) {
            return false;
        }
        FaceParamTable& params = *input->params;
        state_->values = &params.values;
        state_->valueData = &params.valueData;
        const int32_t p =
            GetScaledParameterValue(FourCC("stnP"), params.valueData, params.values, true, 0);
        state_->maskBlur = MaskBlurFor(p);
        state_->useMask = params.useMask;
        state_->portraitSize = vl::RunValue(params.values, FourCC("stnP"));
        if (!ConfigureToneFilter() || !RunEnhancement(input->target, input->target)) {
            return false;
        }
    }
    // The transparency output is the skin-tone mask itself, not the enhancement mask that Use
    // Mask lifts toward full (at its default 0 to 65535 everywhere, which would leave the whole
    // layer opaque). Queued after the passes that read the enhancement mask, it replaces it.
    if ((!input->enhancements || input->transparency) &&
        !UpscaleEdgeMask(Find(u"maskhalf"), Find(u"Edgemask"))) {
        return false;
    }
    return !OwnsKernel() || vl::RunLaunches(kernel_, input->cancel);
}

bool EnhanProcessor::AllocateEnhancementBuffers(const xImage& level0) {
    ObjectRegistry* registry = &GetObjectRegistry();
    const uint64_t w = level0.GetWidth();
    const uint64_t h = level0.GetHeight();
    return AcquireNamedBuffer(registry, Named(u"tmpEnhBlur"), w, h, vl::format::kFloat1, true) !=
               nullptr &&
           AcquireNamedBuffer(registry, Named(u"tmpEnhSoftImg"), w, h, vl::format::kSharp16,
                              true) != nullptr &&
           AcquireNamedBuffer(registry, Named(u"tmpEnhSharpImg"), w, h, vl::format::kSharp16,
                              true) != nullptr;
}

bool EnhanProcessor::ConfigureToneFilter() {
    if (state_->values == nullptr || state_->valueData == nullptr) {
        return false;
    }
    const auto scaled = [&](const char(&key)[5]) {
        return GetScaledParameterValue(FourCC(key), *state_->valueData, *state_->values, true, 0);
    };
    state_->sharpness = scaled("stvM");
    state_->softness = scaled("kdBl");
    state_->toneFilter =
        MakeToneFilter(scaled("st4W"), scaled("st4X"), scaled("vlHu"), scaled("st4V"));
    return state_->toneFilter != nullptr;
}

bool EnhanProcessor::RunEnhancement(xImage* source, xImage* destination) {
    // A target none of the RGB kernels takes fails whether or not a pass is queued.
    const int32_t format = destination->GetFormat();
    if (state_->toneFilter == nullptr ||
        !(vl::format::IsRgbKernel8(format) || vl::format::IsRgbKernel16(format))) {
        return false;
    }
    const xImage* maskHalf = Find(u"maskhalf");
    const xImage* edgeMaskHalf = Find(u"Edgemaskhalf");
    const xImage* edgeMask = Find(u"Edgemask");
    const xImage* scratchB = input_->pyramid->GetLevel(1)->GetScratchB();
    if (maskHalf == nullptr || edgeMaskHalf == nullptr || kernel_ == nullptr ||
        scratchB == nullptr ||
        !vl::BlurMask(kernel_, maskHalf, edgeMaskHalf, scratchB->GetBuffer(),
                      ReducedLength(state_->maskBlur))) {
        return false;
    }
    vl::LaunchUseMask(kernel_, edgeMaskHalf, edgeMaskHalf, state_->useMask,
                      static_cast<int32_t>(edgeMaskHalf->GetWidth()),
                      static_cast<int32_t>(edgeMaskHalf->GetHeight()));
    // With a kernel object of its own the stage runs in phases and gives each scratch image
    // fresh pages once its step is done (the mask blur's and the mask enlargement's before
    // the luma blurs, the luma blurs' before the passes), so that a 24-megapixel target does
    // not hold all of them at once; their next readers write them first.
    if (!UpscaleEdgeMask(edgeMaskHalf, edgeMask) ||
        !vl::RunStagePhase(kernel_, owned_, device_, input_->cancel,
                           {input_->pyramid->GetLevel(1)->GetScratchB(), Find(u"tempBcM")})) {
        return false;
    }
    // A pass that would change nothing is not queued: the sharpening pass's luma round trip
    // and the tone pass's colour round trip and mask blend are exact in 8 bits but move
    // 16-bit samples by a few units, so settings that ask for nothing would still alter a
    // 16-bit photo.
    if ((state_->sharpness != 0 || state_->softness != 0) &&
        (!BuildBlurredLuma(destination) ||
         !vl::RunStagePhase(kernel_, owned_, device_, input_->cancel, {Find(u"tmpEnhBlur")}) ||
         !ApplySharpAndSoft(destination, destination, edgeMask))) {
        return false;
    }
    return state_->toneFilter->IsIdentity() ||
           vl::LaunchEnhancementProcessing(kernel_, source, destination, edgeMask,
                                           state_->toneFilter.get());
}

double EnhanProcessor::ReducedLength(int32_t length) const {
    const FullPictureGeometry* full = input_->fullPicture;
    return full != nullptr && full->IsReduced() ? length * full->reduction : length;
}

bool EnhanProcessor::UpscaleEdgeMask(const xImage* source, const xImage* destination) {
    const xImage* scratch = Find(u"tempBcM");
    return source != nullptr && destination != nullptr && scratch != nullptr &&
           vl::UpscaleMask2x(kernel_, source, destination, scratch);
}

bool EnhanProcessor::BuildBlurredLuma(const xImage* image) {
    const xImage* blur = Find(u"tmpEnhBlur");
    const auto blurInto = [&](const char16_t* name, int32_t amount) {
        if (amount != 0) {
            vl::BlurLuma(kernel_, image, Find(name), blur,
                         ReducedLength(LumaBlurFor(state_->portraitSize, amount)));
        }
    };
    blurInto(u"tmpEnhSharpImg", state_->sharpness);
    blurInto(u"tmpEnhSoftImg", state_->softness);
    return true;
}

bool EnhanProcessor::ApplySharpAndSoft(xImage* source, xImage* destination, const xImage* mask) {
    return vl::LaunchApplySharpAndSoft(kernel_, source, destination, Find(u"tmpEnhSharpImg"),
                                       Find(u"tmpEnhSoftImg"), mask, kSharpAmount,
                                       state_->sharpness != 0, state_->softness != 0);
}
