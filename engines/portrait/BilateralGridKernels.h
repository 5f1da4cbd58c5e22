#pragma once
// The five steps of one bilateral-grid smoothing pass, as row bodies of the portrait row
// wrapper. A grid is a W x H image of rows holding W x D elements of four floats (format
// 0x4015): element (gx, gz) of row gy at index gx x D + gz, holding the sums of Y / 16,
// Cr / 16 and Cb / 16 and the count of the pixels splatted into it (means after step 3).
// Grid coordinates carry a margin of 2 elements: element k of an axis stands for position
// (k - 2) x sigma. The range axis is the pixel's range brightness 0..4095, a red-weighted
// brightness of its 16-bit RGB.
//
//   "process_BilateralStep0_bufferZero"       5: grid 1, grid 2, W, H, D; row = grid row
//   "process_BilateralStep1_Downsample"       7: image, grid 1, width, height, D, float
//                                               spatial sigma, float range sigma; row = image row
//   "process_BilateralStep2_ConvolutionIter"  6: source grid, destination grid, W, H, D, axis
//   "process_BilateralStep3_Upsample"         4: grid 1, W, H, D
//   "process_BilateralStep4_Interpolate"     14: source image, destination image, grid 1,
//                                               width, height, W, H, D, float spatial sigma,
//                                               float range sigma, strength, 32-byte face data,
//                                               level, luma flag; row = image row
//
// Splatting: the call for the first image row of a grid row adds every image row of that
// grid row, in image-row order, and the calls for the other rows do nothing. Each grid row
// is thus summed by one call in one fixed order, so the sums and every later step are the
// same bytes whatever the number of workers or the chunking.
//
// Step 4 reads the face masks 6, 8, 4 and 3 of every face and the person mask 10 of the
// whole-image entry at half resolution; a mask that is missing or holds no pixels reads 0.
// It reads only its own pixel of the source, so source and destination may be one image.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace vl {

// The range brightness (0..4095) of a signed luma and chroma pair.
int32_t RangeBrightness(int32_t y, int32_t cr, int32_t cb);

// The four Catmull-Rom weights of a fraction f, worked in double precision.
struct CubicWeights {
    float w[4];
};
CubicWeights CatmullRomWeights(float f);

void BilateralStep0_bufferZero(const std::vector<qv::parallel::KernelArg>& args, int32_t gy);
void BilateralStep1_Downsample(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void BilateralStep2_ConvolutionIter(const std::vector<qv::parallel::KernelArg>& args, int32_t gy);
void BilateralStep3_Upsample(const std::vector<qv::parallel::KernelArg>& args, int32_t gy);
void BilateralStep4_Interpolate(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

}  // namespace vl
