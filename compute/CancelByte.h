#pragma once
// The cancel byte of a job: 0 when the job is posted, 1 once it is cancelled. It only ever
// changes from 0 to 1; the canceller stores with an atomic exchange and every reader tests it
// without a lock. Readers compare with exactly 1: any other value lets the work go on.

#include <atomic>
#include <cstdint>

namespace qv::parallel {

using CancelByte = std::atomic<uint8_t>;

// True when the byte is set to 1; a null pointer never cancels. The flag carries no data, so
// a relaxed load is enough: a late sighting only costs the rows up to the next test.
inline bool IsCancelled(const CancelByte* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed) == 1;
}

}  // namespace qv::parallel
