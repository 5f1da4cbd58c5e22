#pragma once
// The names under which the noise engine's own row kernels sit in the device's table.

namespace qv::filter::processor::dm {

inline constexpr char kCombineLevelsKernel[] = "kernel::dm::CombineLevels";
inline constexpr char kCombineLevelsEnlargedKernel[] = "kernel::dm::CombineLevelsEnlarged";
inline constexpr char kEdgeDetectorKernel[] = "kernel::dm::EdgeDetector";
inline constexpr char kGetGradientTempBufferKernel[] = "kernel::dm::GetGradientTempBuffer";
inline constexpr char kGradientCorrectionKernel[] = "kernel::dm::GradientCorrection";
inline constexpr char kSmoothEdgesKernel[] = "kernel::dm::SmoothEdges";
inline constexpr char kBlurEdgesKernel[] = "kernel::dm::BlurEdges";
inline constexpr char kDespeckleKernel[] = "kernel::dm::Despeckle";

}  // namespace qv::filter::processor::dm
