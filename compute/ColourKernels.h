#pragma once
// Conversion of whole rows between the source layouts (SourceLayout.h) and the YCC
// working pixel (YccPixel.h), as plain row functions over host memory. The kernels
// "kernel::generic::ConvertAllRGBToYCC" and "kernel::generic::ConvertAllToBGR24" are thin
// row bodies around them.
//
// Common rules: `src` is the first byte of the source row, planes of planar layouts lie
// planeBytes apart; a format code that is not a source layout writes nothing and answers
// false; a width of 0 or less writes nothing. Rows are independent, so any number of
// threads may convert different rows of the same images at once.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"

namespace qv::filter::generic {

// Source row to `width` working pixels (R, G, B through the colour matrix; a working-pixel
// source is read as R, G, B with its signed first component).
bool ConvertRowToYcc(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width,
                     uint16_t* dst);

// Source row to `width` display pixels B, G, R: RGB samples give their high byte, alpha is
// dropped, working pixels are read as Y, Cr, Cb through the inverse matrix.
bool ConvertRowToBgr24(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width,
                       uint8_t* dst);

// The by-value argument of "kernel::generic::ConvertAllRGBToYCC".
struct ConvertAllRGBToYCCArgs {
    qv::parallel::xBuffer* source;       // any source layout, chosen by its format code
    qv::parallel::xBuffer* destination;  // working pixels, 8 bytes each
    int32_t width;
    int32_t height;
};

// Row bodies. ConvertAllRGBToYCC takes exactly one argument, the record above.
// ConvertAllToBGR24 takes six: source, destination (3 bytes per pixel), two that are not
// read, width, height. Rows at or beyond the height, a non-positive width, missing rows and
// codes that are not source layouts leave the destination row as it was.
void ConvertAllRGBToYCC(const std::vector<qv::parallel::KernelArg>& args, int32_t y);
void ConvertAllToBGR24(const std::vector<qv::parallel::KernelArg>& args, int32_t y);

}  // namespace qv::filter::generic
