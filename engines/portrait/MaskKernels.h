#pragma once
// The kernels of the mask stage and their launch operations.
//
// "process_MaskImageProcessing" (9 arguments: level 1 in working pixels, "maskhalf",
// colour-tone record, unused, face data, unused, 0, width, height): per pixel the match of
// its hue, saturation and lightness with the skin-colour ranges, the narrow tables blended
// toward the wide ones by each face's mask 1 around the face.
// "process_CombineSubjectMask" (6: mask read, mask written, width, height, opacity record,
// face data): combines that colour match with the person masks of the whole image and the
// face and feature masks of the faces.
// "process_ShowMask_pixel24" (6: level 0, target, 16-bit mask, matte, width, height): the
// picture darkened by the mask over a white (matte 1) or black matte; 8-bit and 16-bit
// interleaved and planar layouts of three colour samples, an alpha sample or plane copied.
// "process_ApplyMaskOpacity" (4: 16-bit mask in place, opacity 0..128, width, height).
//
// Masks that detection did not provide, or left without pixels, and pixels outside a mask
// read as 0. Rows at or past the height, a wrong argument count and rows too short for the
// width do nothing.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"
#include "engines/portrait/FaceDataRefs.h"

namespace qv::parallel {
class xKernel;
class xBuffer;
}  // namespace qv::parallel
namespace qv::filter {
class xImage;
}
class CColorToneMask;

namespace vl {

// The opacities of the combine kernel, each a setting x 128 / 100.
struct OpacityRecord {
    int32_t face = 0;
    int32_t features = 0;
    int32_t hair = 0;
    int32_t skin = 0;
    int32_t colourScale = 0;
    int32_t colourOpacity = 0;  // 0 with the colour mask off
    int32_t subject = 0;        // 0 with the colour mask off
};

void MaskImageProcessing(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void CombineSubjectMask(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void ShowMask_pixel24(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void ApplyMaskOpacity(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

// Each queues its kernel over the rows of its first image. RunMaskImageProcessing is false
// for a missing image or colour-tone object; RunShowMask for a missing image or a level-0
// format it cannot paint; RunCombineSubjectMask always true.
bool RunMaskImageProcessing(qv::parallel::xKernel* kernel, const qv::filter::xImage* level1,
                            const qv::filter::xImage* maskHalf, const CColorToneMask* tones,
                            const FaceDataRefs& faces);
bool RunCombineSubjectMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* from,
                           const qv::filter::xImage* to, const FaceDataRefs& faces,
                           const OpacityRecord& opacity);
bool RunShowMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* level0,
                 const qv::filter::xImage* target, const qv::filter::xImage* mask, int32_t matte);

}  // namespace vl
