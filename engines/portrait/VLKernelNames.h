/*
 * Gives the code that registers kernels and the code that launches them the same character data,
 * so a misspelt constant stops the build where a misspelt string would get past the compiler. The
 * constants come first, and kAllNames then views the same arrays in the same order, copying no
 * text. A new kernel needs a constant, an entry in the list and a higher array size: an entry too
 * many does not compile, but an entry too few leaves an empty name at the end of the list without
 * any message.
 */
#pragma once
// The names of the portrait engine's 52 kernels, declared once: the registry writes its
// table under them and the stages launch them by these constants. The names are fixed by
// what the product shell launches, including the double underscore of the two
// sharp-and-soft kernels.

#include <array>
#include <string_view>

namespace vl::kernel {

// The constants are zero-terminated arrays with static lifetime, so they serve both as C strings
// and as the source of a string_view, whose length leaves the zero out. Being inline, each is one
// object in the whole program.
inline constexpr char kHGaussianMask[] = "process_hGaussian_mask";
inline constexpr char kHGaussianMask8[] = "process_hGaussian_mask8";
inline constexpr char kHGaussianPixelY24[] = "process_hGaussian_pixelY24";
inline constexpr char kVGaussianPixelY24Down[] = "process_vGaussian_pixelY24_down";
inline constexpr char kVGaussianPixelY24Up[] = "process_vGaussian_pixelY24_up";
// Y48 has no vertical partner in the list, while Y24 has one horizontal and two vertical names, so
// a Y48 name cannot be formed from a Y24 one by changing the number.
inline constexpr char kHGaussianPixelY48[] = "process_hGaussian_pixelY48";
inline constexpr char kApplySharpAndSoftImagesY24[] = "process__ApplySharpAndSoftImagesY24";
inline constexpr char kApplySharpAndSoftImagesY48[] = "process__ApplySharpAndSoftImagesY48";
inline constexpr char kHMotionBlur[] = "process_hMotionBlur";
inline constexpr char kVMotionBlur[] = "process_vMotionBlur";
// The direction letter ends these two names but leads the two before them. The pairs are separate
// kernels, and using one for the other still compiles.
inline constexpr char kMotionBlurPixel24H[] = "process_MotionBlurPixel24H";
inline constexpr char kMotionBlurPixel24V[] = "process_MotionBlurPixel24V";
inline constexpr char kVGaussianMask[] = "process_vGaussian_mask";
inline constexpr char kVGaussianMask8[] = "process_vGaussian_mask8";
inline constexpr char kUseMask16[] = "process_UseMask16";
inline constexpr char kMaskImageProcessing[] = "process_MaskImageProcessing";
inline constexpr char kApplyMaskOpacity[] = "process_ApplyMaskOpacity";
inline constexpr char kCombineSubjectMask[] = "process_CombineSubjectMask";
inline constexpr char kShowMaskPixel24[] = "process_ShowMask_pixel24";
// Starts with an underscore and has no process prefix, like the two copy names at the end, so the
// spelling does not follow from the constant.
inline constexpr char kConvertAllToBGR24[] = "_convert_all_to_BGR24";
inline constexpr char kEnhancementMultiFace24[] = "processEnhancementProcessingMultiFace24";
inline constexpr char kEnhancementMultiFace48[] = "processEnhancementProcessingMultiFace48";
inline constexpr char kCombineBilateral[] = "process_CombineBilateral";
inline constexpr char kRecursiveBFX[] = "process_Recursive_BF_X";
inline constexpr char kRecursiveBFY[] = "process_Recursive_BF_Y";
inline constexpr char kRecursiveBFZ[] = "process_Recursive_BF_Z";
// The constants of the five steps keep only the number, while the strings go on after it, so a
// step's name cannot be built from its number.
inline constexpr char kBilateralStep0[] = "process_BilateralStep0_bufferZero";
inline constexpr char kBilateralStep1[] = "process_BilateralStep1_Downsample";
inline constexpr char kBilateralStep2[] = "process_BilateralStep2_ConvolutionIter";
inline constexpr char kBilateralStep3[] = "process_BilateralStep3_Upsample";
inline constexpr char kBilateralStep4[] = "process_BilateralStep4_Interpolate";
inline constexpr char kCombineLevelsMultiFaceX[] = "process_CombineLevelsMultiFaceX";
inline constexpr char kScaleUpMaskStage1[] = "ScaleUp2BilinearMask_Stage1";
inline constexpr char kScaleUpMaskStage2[] = "ScaleUp2BilinearMask_Stage2";
inline constexpr char kScaleUpYccStage1[] = "ScaleUp2BicubicYCC_Stage1";
inline constexpr char kScaleUpYccStage2[] = "ScaleUp2BicubicYCC_Stage2";
// Rgb8 in a constant goes with RGB24 in its string and Rgb16 with RGB48, while the CombineLevel0
// constants keep the 24 and 48. The two variants alternate here, so stage 1 and stage 2 of one
// variant are two lines apart.
inline constexpr char kScaleDownRgb8Stage1[] = "ScaleDown2Average2x_RGB242YCC_Stage1";
inline constexpr char kScaleDownRgb16Stage1[] = "ScaleDown2Average2x_RGB482YCC_Stage1";
inline constexpr char kScaleDownRgb8Stage2[] = "ScaleDown2Average2x_RGB242YCC_Stage2";
inline constexpr char kScaleDownRgb16Stage2[] = "ScaleDown2Average2x_RGB482YCC_Stage2";
inline constexpr char kScaleDownYccStage1[] = "ScaleDown2Average2x_YCC2YCC_Stage1";
inline constexpr char kScaleDownYccStage2[] = "ScaleDown2Average2x_YCC2YCC_Stage2";
inline constexpr char kCombineLevel0Rgb24[] = "CombineLevel0_RGB24";
inline constexpr char kCombineLevel0Rgb48[] = "CombineLevel0_RGB48";
inline constexpr char kEdgeDetectorMultiFace[] = "process_EdgeDetectorMultiFace";
inline constexpr char kGetGradientTempBuffer[] = "process_GetGradientTempBuffer";
inline constexpr char kGradientCorrection[] = "process_GradientCorrection";
inline constexpr char kGetGradBuffer[] = "process_GetGradBuffer";
inline constexpr char kSmoothEdges[] = "process_SmoothEdges";
inline constexpr char kBlurEdges[] = "BlurEdges";
inline constexpr char kCopyMask16[] = "_copy_mask16";
inline constexpr char kCopyYcc[] = "_copy_ycc";

// Every name, in registration order.
inline constexpr std::array<std::string_view, 52> kAllNames = {
    kHGaussianMask,
    kHGaussianMask8,
    kHGaussianPixelY24,
    kVGaussianPixelY24Down,
    kVGaussianPixelY24Up,
    kHGaussianPixelY48,
    kApplySharpAndSoftImagesY24,
    kApplySharpAndSoftImagesY48,
    kHMotionBlur,
    kVMotionBlur,
    kMotionBlurPixel24H,
    kMotionBlurPixel24V,
    kVGaussianMask,
    kVGaussianMask8,
    kUseMask16,
    kMaskImageProcessing,
    kApplyMaskOpacity,
    kCombineSubjectMask,
    kShowMaskPixel24,
    kConvertAllToBGR24,
    kEnhancementMultiFace24,
    kEnhancementMultiFace48,
    kCombineBilateral,
    kRecursiveBFX,
    kRecursiveBFY,
    kRecursiveBFZ,
    kBilateralStep0,
    kBilateralStep1,
    kBilateralStep2,
    kBilateralStep3,
    kBilateralStep4,
    kCombineLevelsMultiFaceX,
    kScaleUpMaskStage1,
    kScaleUpMaskStage2,
    kScaleUpYccStage1,
    kScaleUpYccStage2,
    kScaleDownRgb8Stage1,
    kScaleDownRgb16Stage1,
    kScaleDownRgb8Stage2,
    kScaleDownRgb16Stage2,
    kScaleDownYccStage1,
    kScaleDownYccStage2,
    kCombineLevel0Rgb24,
    kCombineLevel0Rgb48,
    kEdgeDetectorMultiFace,
    kGetGradientTempBuffer,
    kGradientCorrection,
    kGetGradBuffer,
    kSmoothEdges,
    kBlurEdges,
    kCopyMask16,
    kCopyYcc,
};

}  // namespace vl::kernel
