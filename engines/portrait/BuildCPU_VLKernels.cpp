/*
 * Pairs the portrait engine's kernel names with their functions in one constant table and puts
 * that table on CPU devices. VLKernels exposes the table, BuildCPU_VLKernels writes it into a
 * device the caller already has, and CreateFilterDevice makes a new device and passes
 * BuildCPU_VLKernels along, so both routes register the same set. The table is the only state here
 * and is fixed at compile time, so these functions need no order among themselves.
 */
#include "engines/portrait/BuildCPU_VLKernels.h"

#include "compute/ColourKernels.h"
#include "compute/GaussianKernels.h"
#include "compute/ScaleKernels.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BilateralGridKernels.h"
#include "engines/portrait/CombineLevelsKernels.h"
#include "engines/portrait/CopyKernels.h"
#include "engines/portrait/EdgeKernels.h"
#include "engines/portrait/EnhancementKernels.h"
#include "engines/portrait/MaskGaussianKernels.h"
#include "engines/portrait/MaskKernels.h"
#include "engines/portrait/MaskScaleKernels.h"
#include "engines/portrait/MotionBlurKernels.h"
#include "engines/portrait/RecursiveBilateralKernels.h"
#include "engines/portrait/VLKernelNames.h"
#include "engines/portrait/VLRowKernel.h"

namespace vl {

// RowKernel turns a row body into the function an entry holds, while CopyMask16, CopyYcc and
// BlurEdges work on a range themselves and are entered without it. Two names may share one body,
// as both forms of ApplySharpAndSoftImagesY do, yet each needs its own entry because a launch
// finds a kernel by name. The second RowKernel argument must suit the body and does not follow
// from the stage number: the first scale-down stages take kHalved and the second YCC scale-up
// stage kDoubled, but the second mask scale-up stage keeps the default.
std::span<const qv::filter::KernelEntry> VLKernels() {
    namespace generic = qv::filter::generic;
    using qv::filter::RowRange;
    // The generic bodies serve the portrait's names of the same kernels; their argument
    // lists are the portrait's.
    static constexpr qv::filter::KernelEntry kKernels[] = {
        {kernel::kHGaussianMask, RowKernel<hGaussian_mask>},
        {kernel::kHGaussianMask8, RowKernel<hGaussian_mask8>},
        // The luma passes of both depths: the body reads the layout of its source.
        {kernel::kHGaussianPixelY24, RowKernel<generic::hGaussian_pixelY>},
        {kernel::kVGaussianPixelY24Down, RowKernel<generic::vGaussian_pixelY24_down>},
        {kernel::kVGaussianPixelY24Up, RowKernel<generic::vGaussian_pixelY24_up>},
        {kernel::kHGaussianPixelY48, RowKernel<generic::hGaussian_pixelY>},
        {kernel::kApplySharpAndSoftImagesY24, RowKernel<ApplySharpAndSoftImagesY>},
        {kernel::kApplySharpAndSoftImagesY48, RowKernel<ApplySharpAndSoftImagesY>},
        {kernel::kHMotionBlur, RowKernel<hMotionBlur>},
        {kernel::kVMotionBlur, RowKernel<vMotionBlur>},
        {kernel::kMotionBlurPixel24H, RowKernel<MotionBlurPixel24H>},
        {kernel::kMotionBlurPixel24V, RowKernel<MotionBlurPixel24V>},
        {kernel::kVGaussianMask, RowKernel<vGaussian_mask>},
        {kernel::kVGaussianMask8, RowKernel<vGaussian_mask8>},
        {kernel::kUseMask16, RowKernel<UseMask16>},
        {kernel::kMaskImageProcessing, RowKernel<MaskImageProcessing>},
        {kernel::kApplyMaskOpacity, RowKernel<ApplyMaskOpacity>},
        {kernel::kCombineSubjectMask, RowKernel<CombineSubjectMask>},
        {kernel::kShowMaskPixel24, RowKernel<ShowMask_pixel24>},
        {kernel::kConvertAllToBGR24, RowKernel<generic::ConvertAllToBGR24>},
        {kernel::kEnhancementMultiFace24, RowKernel<EnhancementProcessingMultiFace>},
        {kernel::kEnhancementMultiFace48, RowKernel<EnhancementProcessingMultiFace>},
        {kernel::kScaleUpMaskStage1, RowKernel<ScaleUp2BilinearMask_Stage1>},
        {kernel::kScaleUpMaskStage2, RowKernel<ScaleUp2BilinearMask_Stage2>},
        {kernel::kScaleUpYccStage1, RowKernel<generic::ScaleUp2BicubicYCC_Stage1>},
        {kernel::kScaleUpYccStage2,
         RowKernel<generic::ScaleUp2BicubicYCC_Stage2, RowRange::kDoubled>},
        {kernel::kScaleDownRgb8Stage1,
         RowKernel<generic::ScaleDown2Average2x_RGB2YCC_Stage1, RowRange::kHalved>},
        {kernel::kScaleDownRgb16Stage1,
         RowKernel<generic::ScaleDown2Average2x_RGB2YCC_Stage1, RowRange::kHalved>},
        {kernel::kScaleDownRgb8Stage2, RowKernel<generic::ScaleDown2Average2x_RGB242YCC_Stage2>},
        {kernel::kScaleDownRgb16Stage2, RowKernel<generic::ScaleDown2Average2x_RGB482YCC_Stage2>},
        {kernel::kScaleDownYccStage1,
         RowKernel<generic::ScaleDown2Average2x_YCC2YCC_Stage1, RowRange::kHalved>},
        {kernel::kScaleDownYccStage2, RowKernel<generic::ScaleDown2Average2x_YCC2YCC_Stage2>},
        {kernel::kCopyMask16, CopyMask16},
        {kernel::kCopyYcc, CopyYcc},
        {kernel::kEdgeDetectorMultiFace, RowKernel<EdgeDetectorMultiFace>},
        {kernel::kBlurEdges, BlurEdges},
        {kernel::kGetGradientTempBuffer, RowKernel<GetGradientTempBuffer>},
        {kernel::kGradientCorrection, RowKernel<GradientCorrection>},
        {kernel::kGetGradBuffer, RowKernel<GetGradBuffer>},
        {kernel::kSmoothEdges, RowKernel<SmoothEdges>},
        {kernel::kBilateralStep0, RowKernel<BilateralStep0_bufferZero>},
        {kernel::kBilateralStep1, RowKernel<BilateralStep1_Downsample>},
        {kernel::kBilateralStep2, RowKernel<BilateralStep2_ConvolutionIter>},
        {kernel::kBilateralStep3, RowKernel<BilateralStep3_Upsample>},
        {kernel::kBilateralStep4, RowKernel<BilateralStep4_Interpolate>},
        {kernel::kCombineBilateral, RowKernel<CombineBilateral>},
        {kernel::kRecursiveBFX, RowKernel<Recursive_BF_X>},
        {kernel::kRecursiveBFY, RowKernel<Recursive_BF_Y>},
        {kernel::kRecursiveBFZ, RowKernel<Recursive_BF_Z>},
        {kernel::kCombineLevelsMultiFaceX, RowKernel<CombineLevelsMultiFaceX>},
        {kernel::kCombineLevel0Rgb24, RowKernel<CombineLevel0_RGB24>},
        {kernel::kCombineLevel0Rgb48, RowKernel<CombineLevel0_RGB48>},
    };
    // The span points into the array without copying it. The array has to stay static: as an
    // ordinary local it would end with this call and leave the caller a dangling span.
    return kKernels;
}

// Takes one device pointer and returns a bool so that CreateFilterDevice can pass it on as the
// registration callback; a change of signature has to suit that call too.
bool BuildCPU_VLKernels(qv::parallel::x_device* device) {
    return qv::filter::RegisterKernels(device, VLKernels());
}

// The leading :: is needed because a plain call would find this one-argument function first and
// not compile. The cast is unchecked at run time and rests on the registry's refusal of other
// devices; a null result stays null through it.
qv::parallel::xcpu_device* CreateFilterDevice(std::u16string_view name) {
    // The registry refuses every device that is not a CPU device, so what comes back is one.
    return static_cast<qv::parallel::xcpu_device*>(::CreateFilterDevice(name, BuildCPU_VLKernels));
}

}  // namespace vl
