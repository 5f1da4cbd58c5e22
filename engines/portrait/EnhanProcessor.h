#pragma once
// The enhancement stage, last of a portrait run: it sharpens and softens the luma of the
// run's target and shifts its skin tone (warmth, tint, brightness, contrast), in place and
// only inside the enhancement mask, which it makes from the mask stage's half-size skin
// mask ("maskhalf"): blurred by the portrait size into "Edgemaskhalf", lifted toward full by
// the Use Mask setting, enlarged into "Edgemask". With enhancements off, or once they are done
// when the run's transparency is asked for, it enlarges "maskhalf" unchanged into "Edgemask"
// (the run's transparency output).
//
// Reads StageInput::pyramid, params (its values, valueData and useMask), target, cancel,
// enhancements and transparency; writes the target and the registry images "Edgemaskhalf" and
// "Edgemask" (made by the mask stage, with "tempBcM"), and the temporary "tmpEnhBlur",
// "tmpEnhSharpImg" and "tmpEnhSoftImg" at the size of pyramid level 0. A pixel outside the mask
// leaves the stage unchanged. With a kernel object of its own the stage runs its launches before it
// returns; with a borrowed one it leaves them to the kernel object's owner (the tone tables
// stay alive in the launch either way).

#include <cstdint>
#include <memory>

#include "compute/ProcessorBase.h"
#include "engines/portrait/CColorToneFilter.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

class CValueDataList;
class CValueList;

// What one enhancement run was configured with.
struct EnhancementState {
    std::unique_ptr<vl::CColorToneFilter> toneFilter;
    int32_t useMask = 0;                 // 0..128: 128 keeps the skin mask, 0 makes it full
    int32_t sharpness = 0;               // scaled Sharpness, 0..80; 0 = no sharpening
    int32_t softness = 0;                // scaled Softness, 0..40; 0 = no softening
    int32_t maskBlur = 0;                // radius input of the mask blur
    int32_t portraitSize = 0;            // raw Portrait Size as the parameter stage settled it
    const CValueList* values = nullptr;  // borrowed from the parameter table
    const CValueDataList* valueData = nullptr;  // borrowed from the parameter table
};

class EnhanProcessor : public qv::filter::processor::ProcessorBase<StageInput, StageOutput> {
public:
    // Sharpening strength handed to the sharp/soft kernel.
    static constexpr int32_t kSharpAmount = 75;

    // Without a kernel object the stage makes one on the device and owns it.
    EnhanProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : ProcessorBase(device, kernel) {}
    ~EnhanProcessor() override = default;

    // False for null records, a missing parameter table, pyramid (or one without levels 0
    // and 1), target or value lists, missing registry images or scratch images that cannot
    // be had, a target in none of the eight RGB formats or of another size than level 0,
    // and a run of the owned kernel object that failed or was cancelled. The target may be
    // partly changed by a cancelled run.
    bool Process(StageInput* input, StageOutput* output) override;

    // The configuration of the last Process with enhancements on; null before.
    const EnhancementState* GetState() const { return state_.get(); }

    // The mask blur's radius input for the scaled Portrait Size P (0..192):
    // trunc(trunc(P x 128 / 192 + 128) / 19.2); 6, 10 and 13 for sizes 0, 50 and 100.
    static int32_t MaskBlurFor(int32_t scaledPortraitSize);
    // The luma blur's radius input for a raw portrait size (0..100) and a scaled sharpness or
    // softness: (g x amount x 100) / 12800 with g = size x 75 / 100 + 25.
    static int32_t LumaBlurFor(int32_t portraitSize, int32_t amount);
    // Configures a new tone filter from the scaled Contrast c (halved when negative),
    // Brightness, Tint and Warmth; null when its tables cannot be had.
    static std::unique_ptr<vl::CColorToneFilter> MakeToneFilter(int32_t contrast,
                                                                int32_t brightness, int32_t tint,
                                                                int32_t warmth);

private:
    bool AllocateEnhancementBuffers(const qv::filter::xImage& level0);
    bool ConfigureToneFilter();
    bool RunEnhancement(qv::filter::xImage* source, qv::filter::xImage* destination);
    bool UpscaleEdgeMask(const qv::filter::xImage* source, const qv::filter::xImage* destination);
    // A blur radius input as the run's picture takes it: shrunk on a reduced copy.
    double ReducedLength(int32_t length) const;
    bool BuildBlurredLuma(const qv::filter::xImage* image);
    bool ApplySharpAndSoft(qv::filter::xImage* source, qv::filter::xImage* destination,
                           const qv::filter::xImage* mask);

    std::unique_ptr<EnhancementState> state_;
};
