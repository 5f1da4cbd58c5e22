#pragma once
// The generic kernel set every engine registers: colour conversion, halving and doubling,
// recursive Gaussians. Each name is declared once here; launchers set these names and the
// engines' registries write GenericKernels() into their devices ahead of their own kernels.

#include <span>

#include "compute/KernelRegistry.h"

namespace qv::filter::generic {

inline constexpr char kHGaussianPixelYcc[] = "kernel::generic::hGaussian_pixelYcc";
inline constexpr char kHGaussianPixelY[] = "kernel::generic::hGaussian_pixelY";
inline constexpr char kVGaussianDown[] = "kernel::generic::vGaussian_pixelY24_down";
inline constexpr char kVGaussianUp[] = "kernel::generic::vGaussian_pixelY24_up";
inline constexpr char kConvertAllRGBToYCC[] = "kernel::generic::ConvertAllRGBToYCC";
inline constexpr char kConvertAllToBGR24[] = "kernel::generic::ConvertAllToBGR24";
inline constexpr char kScaleUpStage1[] = "kernel::generic::ScaleUp2BicubicYCC_Stage1";
inline constexpr char kScaleUpStage2[] = "kernel::generic::ScaleUp2BicubicYCC_Stage2";
inline constexpr char kScaleDownRgb8Stage1[] =
    "kernel::generic::ScaleDown2Average2x_RGB242YCC_Stage1";
inline constexpr char kScaleDownRgb16Stage1[] =
    "kernel::generic::ScaleDown2Average2x_RGB482YCC_Stage1";
inline constexpr char kScaleDownRgb8Stage2[] =
    "kernel::generic::ScaleDown2Average2x_RGB242YCC_Stage2";
inline constexpr char kScaleDownRgb16Stage2[] =
    "kernel::generic::ScaleDown2Average2x_RGB482YCC_Stage2";
inline constexpr char kScaleDownYccStage1[] = "kernel::generic::ScaleDown2Average2x_YCC2YCC_Stage1";
inline constexpr char kScaleDownYccStage2[] = "kernel::generic::ScaleDown2Average2x_YCC2YCC_Stage2";
inline constexpr char kScaleDownRows[] = "kernel::generic::ScaleDown2Average2x_Rows";

// The 14 generic kernels in registration order, each a row wrapper around its row body:
// the halving stage-1 kernels hand on the destination rows their source rows feed, the
// doubling stage 2 the destination rows it makes, the others the rows they were given.
std::span<const KernelEntry> GenericKernels();

}  // namespace qv::filter::generic
