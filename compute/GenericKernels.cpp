/*
 * Pairs the names of the generic kernels with the functions that run them, in one constant table
 * of which callers get a view.
 */
#include "compute/GenericKernels.h"

#include "compute/ColourKernels.h"
#include "compute/GaussianKernels.h"
#include "compute/RowKernel.h"
#include "compute/ScaleKernels.h"

namespace qv::filter::generic {

std::span<const KernelEntry> GenericKernels() {
    // Static, so the returned span stays valid after the call. The 8-bit and 16-bit RGB names of
    // halving stage 1 share one body, while those of stage 2 have a body each. kScaleDownRows is
    // entered without RowKernel, so that function must itself have the form a KernelEntry holds.
    static constexpr KernelEntry kKernels[] = {
        {kHGaussianPixelYcc, RowKernel<hGaussian_pixelYcc>},
        {kHGaussianPixelY, RowKernel<hGaussian_pixelY>},
        {kVGaussianDown, RowKernel<vGaussian_pixelY24_down>},
        {kVGaussianUp, RowKernel<vGaussian_pixelY24_up>},
        {kConvertAllRGBToYCC, RowKernel<ConvertAllRGBToYCC>},
        {kConvertAllToBGR24, RowKernel<ConvertAllToBGR24>},
        {kScaleUpStage1, RowKernel<ScaleUp2BicubicYCC_Stage1>},
        {kScaleUpStage2, RowKernel<ScaleUp2BicubicYCC_Stage2, RowRange::kDoubled>},
        {kScaleDownRgb8Stage1, RowKernel<ScaleDown2Average2x_RGB2YCC_Stage1, RowRange::kHalved>},
        {kScaleDownRgb16Stage1, RowKernel<ScaleDown2Average2x_RGB2YCC_Stage1, RowRange::kHalved>},
        {kScaleDownRgb8Stage2, RowKernel<ScaleDown2Average2x_RGB242YCC_Stage2>},
        {kScaleDownRgb16Stage2, RowKernel<ScaleDown2Average2x_RGB482YCC_Stage2>},
        {kScaleDownYccStage1, RowKernel<ScaleDown2Average2x_YCC2YCC_Stage1, RowRange::kHalved>},
        {kScaleDownYccStage2, RowKernel<ScaleDown2Average2x_YCC2YCC_Stage2>},
        {kScaleDownRows, ScaleDown2Average2x_Rows},
    };
    return kKernels;
}

}  // namespace qv::filter::generic
