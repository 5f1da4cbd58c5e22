#pragma once
// The mask stage of a portrait run: decides, for every pixel of pyramid level 1, how
// strongly the later stages smooth (0 not at all, 65535 fully), as the registry image
// "maskhalf", from the skin-colour match, the person masks and the faces' masks, blurred
// by a width that follows the image size and the feathering setting. With the matte
// setting on it also paints the mask over the picture into the run's target.
//
// Reads StageInput::values, faces, faceFeatures, pyramid, params, filterTarget, target and
// cancel; writes the registry images "maskhalf", "mask", "tempBcM", "Edgemaskhalf" and
// "Edgemask" (kept between runs), the registry object "maskcolortone" and the target when
// the mask is shown. "maskhalf" is rebuilt only when its signature changed: every instance
// of every key the mask depends on, and what identifies the picture, its size and its
// faces, so a new image or new faces rebuild it as a new setting does. A mask whose build
// did not complete, or was queued on a kernel object the stage does not own (whose run it
// cannot see), keeps no signature.

#include <cstdint>
#include <memory>
#include <vector>

#include "compute/ObjectRegistry.h"
#include "compute/ProcessorBase.h"
#include "compute/xObject.h"
#include "engines/portrait/CColorToneMask.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

// The radius input of the mask's blur for the feathering setting ('vlSx') on a half-size mask
// of halfWidth x halfHeight: max(1, f / 10) x (feathering / 2 + 20) / 10 with f the size
// factor of the mask measured at full size; on a reduced copy (full) f is the full picture's
// and the radius shrinks by the reduction.
double MaskFeatherRadius(int32_t feathering, uint64_t halfWidth, uint64_t halfHeight,
                         const FullPictureGeometry* full);

class MaskProcessor : public qv::filter::processor::ProcessorBase<StageInput, StageOutput> {
public:
    struct Helper {
        // The registry object "maskcolortone": the colour-tone tables, kept between runs.
        class ColorTone : public qv::filter::xObject {
        public:
            CColorToneMask mask;
        };
    };

    // With no kernel object but a device, the stage makes and owns one.
    MaskProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : ProcessorBase(device, kernel) {}
    ~MaskProcessor() override;

    // False for null records, a run without pyramid (or with fewer than two levels), a
    // shown mask without target or that cannot be painted, or a cancelled run of the owned
    // kernel object.
    bool Process(StageInput* input, StageOutput* output) override;

    // The registry name of "Edgemask", the full-size skin-tone mask (16-bit samples, 65535
    // fully skin) that the plug-ins write as the layer's transparency.
    static const std::u16string& EdgeMaskName();
    // The five registry images at the sizes of levels 0 and 1; false at the first that
    // cannot be had.
    static bool AllocateMaskBuffers(const qv::filter::common::CVLPyramid& pyramid);
    // Loads every colour range (the instances of 'vlSh' in list order, at most five) at the
    // level into "maskcolortone", made when missing; the previous ranges stay when the list
    // has none. False when the object cannot be had.
    static bool UpdateColorToneMask(int64_t level, const CValueList& values);
    // The signature "maskhalf" is stored under once built from these values and input.
    static ObjectRegistry::ParameterSignature MaskSignature(const CValueList& values,
                                                            const StageInput& input);
    // Queues the colour match, the combination and the blur that make "maskhalf".
    bool BuildSkinMask(const qv::filter::common::CVLPyramid& pyramid, const CValueList& values,
                       const StageInput& input);
    // Queues the enlargement of "maskhalf" into "mask" and its painting over level 0.
    bool ShowMask(const qv::filter::xImage* level0, const qv::filter::xImage* target,
                  int32_t matte);

private:
    std::vector<std::unique_ptr<qv::parallel::xBuffer>> ownedBuffers_;  // never filled here
};
