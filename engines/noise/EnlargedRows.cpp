/*
 * Makes an enlarged image one row at a time and keeps the horizontal passes of up to four source
 * rows, so that neighbouring rows share them. Row drops the passes of another launch or source,
 * asks Pass for those it needs and blends them into row_.
 */
#include "engines/noise/EnlargedRows.h"

#include "compute/ScaleKernels.h"
#include "compute/YccPixel.h"

namespace qv::filter::processor::dm {

// Four slots and a window lo .. hi of four rows mean that a row not yet kept finds at least one
// slot free, and the pointers Row already took from the window stay valid.
const int32_t* EnlargedRows::Pass(const qv::parallel::xBuffer* source, int32_t srcWidth,
                                  int32_t dstWidth, int32_t a, int32_t lo, int32_t hi) {
    Kept* free = nullptr;
    for (Kept& k : kept_) {
        if (k.row == a) {
            return k.entries.data();
        }
        if (k.row < 0 || k.row < lo || k.row > hi) {
            free = &k;
        }
    }
    const auto* src = reinterpret_cast<const uint16_t*>(source->RowPointer(a));
    if (src == nullptr || free == nullptr) {
        return nullptr;
    }
    Kept& k = *free;
    k.entries.resize(static_cast<size_t>(dstWidth) * generic::kScratchValues);
    generic::EnlargeRow(src, srcWidth, false, dstWidth, k.entries.data(), nullptr);
    k.row = a;
    return k.entries.data();
}

const uint16_t* EnlargedRows::Row(const qv::parallel::xBuffer* source, int32_t srcWidth,
                                  int32_t srcHeight, int32_t dstWidth, int32_t dstHeight, int32_t y,
                                  int32_t launch) {
    if (source == nullptr || srcWidth < 1 || srcHeight < 1 || y < 0 || y >= dstHeight ||
        dstHeight > 2 * int64_t{srcHeight} || dstWidth < 1 || dstWidth > 2 * int64_t{srcWidth}) {
        return nullptr;
    }
    // Passes are found by row number alone, so a new launch or source must drop them; the sizes
    // have to stay the same within a launch.
    if (launch != launch_ || source != source_) {
        for (Kept& k : kept_) {
            k.row = -1;
        }
        launch_ = launch;
        source_ = source;
    }
    row_.resize(static_cast<size_t>(dstWidth) * generic::kYccWords);
    const int32_t a = y / 2;
    const int32_t lo = a - 1, hi = a + 2;
    const int32_t* r0 = Pass(source, srcWidth, dstWidth, a, lo, hi);
    if (r0 == nullptr) {
        return nullptr;
    }
    if (y % 2 == 0 || y == dstHeight - 1) {
        // The even row itself, or the last row of an even height, a copy of the one above.
        generic::EnlargeRowsBetween(generic::EnlargeTaps::kCopy, r0, r0, r0, r0, dstWidth,
                                    row_.data());
        return row_.data();
    }
    // Here y is odd and not the last row, so source row a + 1 exists. With dstHeight 8, y = 5 has
    // a = 2 and takes row 3 for row 4 as well.
    const int32_t* r2 = Pass(source, srcWidth, dstWidth, a + 1, lo, hi);
    const int32_t* rm2 = a >= 1 ? Pass(source, srcWidth, dstWidth, a - 1, lo, hi) : r0;
    const int32_t* r4 = y < dstHeight - 3 ? Pass(source, srcWidth, dstWidth, a + 2, lo, hi) : r2;
    if (r2 == nullptr || rm2 == nullptr || r4 == nullptr) {
        return nullptr;
    }
    generic::EnlargeRowsBetween(generic::EnlargeTaps::kCubic, rm2, r0, r2, r4, dstWidth,
                                row_.data());
    return row_.data();
}

}  // namespace qv::filter::processor::dm
