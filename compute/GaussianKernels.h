#pragma once
// The recursive (infinite impulse response) Gaussian of Young and van Vliet, as plain row
// functions over host memory; the "kernel::generic::hGaussian_*" and
// "kernel::generic::vGaussian_pixelY24_*" kernels are thin row bodies around them. Its cost
// does not depend on the radius: a full blur is a forward and a backward pass along each row
// (BlurRow), then a forward pass down and a backward pass up each column (BlurRowStep).
//
// Every step computes in single precision, in exactly this order:
//   out[n] = ((c3 x out[n - 3] + c2 x out[n - 2]) + c1 x out[n - 1]) + B x in[n]
// The weights sum to 1, so a constant signal stays constant up to rounding.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace qv::filter::generic {

struct GaussianCoefficients {
    float c1, c2, c3, b;
};

// The coefficient record as the kernels receive it: four 64-bit floats c1, c2, c3, B.
inline constexpr int kGaussianRecordBytes = 4 * sizeof(double);
GaussianCoefficients GaussianCoefficientsOf(const void* record);

// Horizontal input of "hGaussian_pixelYcc": the signed first component of each working pixel.
void SignedLumaRow(const uint16_t* ycc, int32_t width, float* out);

// Horizontal input of "hGaussian_pixelY": Y of the colour matrix for any source layout (a
// working pixel read as R, G, B gives a signed Y). False, writing nothing, for a code that
// is not a source layout.
bool LumaRow(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width, float* out);

// Forward then backward pass along a row, in place. The outputs before the first pixel are
// taken as its input, those after the last pixel as the forward pass's last output.
void BlurRow(const GaussianCoefficients& c, float* row, int32_t width);

// One step of a vertical pass over columns [x0, x1): row := recurrence of the rows one, two
// and three steps back in the pass direction (which the caller clamps to the image, so they
// may be `row` itself).
void BlurRowStep(const GaussianCoefficients& c, const float* back3, const float* back2,
                 const float* back1, float* row, int64_t x0, int64_t x1);

// Columns [x0, x1) of a float row as 16-bit samples: truncated toward zero, low 16 bits.
void StoreTruncated(const float* row, int64_t x0, int64_t x1, uint16_t* out);

// Row bodies. A full blur of W x H pixels is three launches: a horizontal pass over H rows
// (source image to float image), then vGaussian_pixelY24_down and vGaussian_pixelY24_up
// over ceil(W / S) column strips, strip k covering columns [k S, min((k + 1) S, W)).
// Arguments:
//   hGaussian_pixelYcc        source (working pixels), float image, coefficients, W, H
//   hGaussian_pixelY          source (any layout), float image, coefficients, W, H
//   vGaussian_pixelY24_down   16-bit image (not used), float image, coefficients, W, H, S
//   vGaussian_pixelY24_up     16-bit image (written), float image, coefficients, W, H, S
// The coefficient record is a by-value argument or a buffer (GaussianCoefficientsOf). A
// wrong argument count, a row at or beyond H, a strip starting at or beyond W, a missing
// record or row and a code that is not a source layout do nothing. The vertical passes walk
// every row of their strip; strips are disjoint columns, so threads write different bytes.
void hGaussian_pixelYcc(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void hGaussian_pixelY(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void vGaussian_pixelY24_down(const std::vector<qv::parallel::KernelArg>& args, int32_t strip);
void vGaussian_pixelY24_up(const std::vector<qv::parallel::KernelArg>& args, int32_t strip);

}  // namespace qv::filter::generic
