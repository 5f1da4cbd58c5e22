#pragma once
// The portrait engine's row wrapper: the kernel function its table holds for a row kernel.
// A call handles one chunk, rows [first, end) of its launch: it calls the row body once per
// row and returns the range rule of its kernel (compute's RowRange) applied to first and
// end, also when it stopped early.
//
// Before every row whose low four bits are all set (15, 31, 47, ... counted from row 0 of
// the launch) the wrapper reads the run's cancel byte, and any value other than 0 stops
// the chunk there. A 32-row chunk tests twice, before its 16th and its 32nd row. The
// device's run skips every chunk that starts once the byte reads 1 but runs on for other
// values, so a chunk that starts with any other non-zero value is skipped here. Every
// non-zero byte thus stops the work the same way, and the portrait's batches report every
// non-zero byte as a cancelled run (RunLaunches): the rows left undone and the reported
// result always agree.
//
// Row bodies take the argument vector (read only) and one row; each checks its argument
// count and its own height and does nothing for a row it cannot handle. Several threads
// call the same wrapper at once on disjoint chunks with the same arguments.

#include <atomic>
#include <cstdint>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/RowKernel.h"
#include "compute/xcpu_device.h"

namespace vl {

// True once the run's cancel byte holds anything but 0; a null byte never cancels.
inline bool IsRunStopped(const qv::parallel::CancelByte* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed) != 0;
}

// True when a chunk starts under a non-zero cancel byte that the device's run does not
// itself treat as cancelled (any value but 0 and 1).
inline bool SkipsChunk(const qv::parallel::CancelByte* cancel) {
    if (cancel == nullptr) {
        return false;
    }
    const uint8_t value = cancel->load(std::memory_order_relaxed);
    return value != 0 && value != 1;
}

template <qv::filter::RowBody Body, qv::filter::RowRange Range = qv::filter::RowRange::kSame>
qv::parallel::KernelRet RowKernel(const std::vector<qv::parallel::KernelArg>& args, int32_t first,
                                  int32_t end, qv::parallel::xcpu_device::KernelInfo info) {
    if (SkipsChunk(info.cancel)) {
        return qv::filter::HandOnRange(Range, first, end);
    }
    for (int32_t y = first; y < end; ++y) {
        if ((y & 15) == 15 && IsRunStopped(info.cancel)) {
            break;
        }
        Body(args, y);
    }
    return qv::filter::HandOnRange(Range, first, end);
}

}  // namespace vl
