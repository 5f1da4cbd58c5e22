#pragma once
// Rows of a working-pixel image doubled in size exactly as compute's two-stage doubling
// (ScaleUp2BicubicYCC, cubic taps) makes them, one destination row at a time, so that a
// kernel can read the enlargement of a coarser level without a full-size destination and
// scratch image. Destination row 2a is source row a's horizontal pass; row 2a + 1 the cubic
// (-1, 9, 9, -1) / 16 of the passes of rows a - 1 .. a + 2 (a - 1 and a + 2 repeated at the
// edges), the last row of an even height a copy of the row above it. The destination is at
// most twice the source in each direction (the pyramid's levels are half their finer
// level's size, rounded either way).

#include <array>
#include <cstdint>
#include <vector>

#include "compute/xBuffer.h"

namespace qv::filter::processor::dm {

class EnlargedRows {
public:
    // Row y (0 .. dstHeight - 1) of the enlargement of the srcWidth x srcHeight working
    // pixels in source to dstWidth x dstHeight: dstWidth working pixels, valid until the next
    // call, or null when a source row is missing or the sizes do not fit. Passes of source
    // rows are kept between calls of one launch (launch: a number unique to it), so that
    // consecutive rows reuse them.
    const uint16_t* Row(const qv::parallel::xBuffer* source, int32_t srcWidth, int32_t srcHeight,
                        int32_t dstWidth, int32_t dstHeight, int32_t y, int32_t launch);

private:
    // The horizontal pass of source row a: dstWidth entries of four values, 64 x the pixels.
    // A pass that is not kept takes the place of one outside rows lo .. hi, which the row
    // being made still reads.
    const int32_t* Pass(const qv::parallel::xBuffer* source, int32_t srcWidth, int32_t dstWidth,
                        int32_t a, int32_t lo, int32_t hi);

    struct Kept {
        int32_t row = -1;  // none
        std::vector<int32_t> entries;
    };
    std::array<Kept, 4> kept_;
    int32_t launch_ = -1;
    const qv::parallel::xBuffer* source_ = nullptr;
    std::vector<uint16_t> row_;
};

}  // namespace qv::filter::processor::dm
