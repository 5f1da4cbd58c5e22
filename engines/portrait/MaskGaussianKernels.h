#pragma once
// The recursive Gaussian of Young and van Vliet on masks, in double precision, and the
// launch operations that blur luma images and 16-bit masks with it. Each recursion starts
// from the edge value (the first input for the causal pass, the last causal output for the
// anti-causal one), so a constant line stays constant to its ends. Every step sums in the
// order ((c3 w3 + c2 w2) + c1 w1) + B x, as the generic single-precision passes do.
//
// Row bodies (arguments in order; a work item is one row, or one column for the vertical
// kernels, and one beyond its bound does nothing, as does a wrong argument count):
//   "process_hGaussian_mask"   16-bit mask, intermediate, coefficients, width, height
//   "process_vGaussian_mask"   intermediate, 16-bit mask, coefficients, width, height
//   "process_hGaussian_mask8"  8-bit mask, intermediate, coefficients, width, height, row bytes
//   "process_vGaussian_mask8"  intermediate, 8-bit mask, coefficients, width, height, row bytes
// The intermediate holds one double per pixel with a row stride of width doubles, the
// 16-bit mask width values per row, the 8-bit mask rows of `row bytes`; a buffer in one
// block is addressed with these strides, a buffer in chunks row by row. A buffer too small
// for the image is left alone. The vertical passes clamp their output to 0..65535 (0..255)
// and truncate it; the unclamped values feed the recursion.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace qv::parallel {
class xKernel;
}
namespace qv::filter {
class xImage;
}

namespace vl {

// c1, c2, c3, B: the coefficient record the Gaussian kernels receive by value.
struct GaussianCoefficients {
    double c1 = 0;
    double c2 = 0;
    double c3 = 0;
    double b = 1;
};

// The coefficients for the radius input r: sigma = r / 4; q = 0.1147705 (single precision)
// below sigma 0.5, 3.97156 - 4.14554 sqrt(1 - 0.26891 sigma) below 2.5, else
// 0.98711 sigma - 0.9633; then b0..b3 of Young and van Vliet, c = b / b0, B = 1 - sum / b0.
GaussianCoefficients GaussianCoefficientsFor(double radius);

void hGaussian_mask(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void vGaussian_mask(const std::vector<qv::parallel::KernelArg>& args, int32_t x);
void hGaussian_mask8(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void vGaussian_mask8(const std::vector<qv::parallel::KernelArg>& args, int32_t x);

// Queues the blur of the luma of an RGB image (one of the eight RGB kernel formats) into
// the 16-bit result through the float intermediate, both of the source's size: the
// horizontal pass of the source's depth over its rows, then the two vertical passes over
// strips of columns (a power of two of at least 16 columns, about 32 strips per worker).
// Queues nothing for a missing kernel object, source, result or intermediate, or another
// source format.
void BlurLuma(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
              const qv::filter::xImage* result, const qv::filter::xImage* intermediate,
              double radius);

// Queues the blur of a 16-bit mask into another of the same size: a plain copy for a radius
// input below 2, else the horizontal pass into the intermediate (at least width x height
// doubles, row stride width) and the vertical pass into the destination. False, queuing
// nothing, for a missing kernel object or mask.
bool BlurMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
              const qv::filter::xImage* destination, qv::parallel::xBuffer* intermediate,
              double radius);

}  // namespace vl
