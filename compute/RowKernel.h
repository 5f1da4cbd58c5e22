#pragma once
// Row wrappers: the kernel functions a device's table holds for row kernels. A wrapper
// receives a chunk's rows [first, end) from the run, calls its row body once per row, stops
// early when the run is cancelled, and returns the row range that a kernel bound after it
// in the same chunk works on.
//
// The cancel test uses the absolute row index: it is made before rows 15, 31, 47, ... only,
// so once the byte is set a wrapper still completes the rows up to the next index of the
// form 16k + 15. A loop that stopped early returns the same range as a complete one.
//
// Row bodies take the argument vector (read only) and one row. Each checks that the vector
// holds exactly its number of arguments and does nothing for the row when it does not.
// Several threads call the same wrapper at once on disjoint rows with the same arguments.

#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/KernelRet.h"
#include "compute/xcpu_device.h"

namespace qv::filter {

using RowBody = void (*)(const std::vector<qv::parallel::KernelArg>& args, int32_t row);

// The range a row kernel hands on, computed from its own first and end rows.
enum class RowRange {
    kSame,     // first, end
    kHalved,   // first >> 1, (end + 1) >> 1: the destination rows that source rows feed
    kDoubled,  // 2 x first, 2 x end: the destination rows made from source rows
};

constexpr qv::parallel::KernelRet HandOnRange(RowRange range, int32_t first, int32_t end) {
    switch (range) {
        case RowRange::kHalved:
            return {first >> 1, (end + 1) >> 1};
        case RowRange::kDoubled:
            return {2 * first, 2 * end};
        case RowRange::kSame:
            break;
    }
    return {first, end};
}

template <RowBody Body, RowRange Range = RowRange::kSame>
qv::parallel::KernelRet RowKernel(const std::vector<qv::parallel::KernelArg>& args, int32_t first,
                                  int32_t end, qv::parallel::xcpu_device::KernelInfo info) {
    for (int32_t y = first; y < end; ++y) {
        if ((y & 15) == 15 && qv::parallel::IsCancelled(info.cancel)) {
            break;
        }
        Body(args, y);
    }
    return HandOnRange(Range, first, end);
}

}  // namespace qv::filter
