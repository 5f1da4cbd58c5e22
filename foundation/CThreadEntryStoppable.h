#pragma once
// The entry of a started job, with the stop request the job polls through a pointer. The UI
// thread sets it to 1 with an atomic exchange; it never goes back to 0.

#include <atomic>
#include <cstdint>

#include "foundation/CThreadEntry.h"

namespace qv::util {

// What a running job polls: 0 while it may go on, 1 once it is asked to stop.
using StopFlag = std::atomic<uint8_t>;

class CThreadEntryStoppable : public CThreadEntry {
public:
    explicit CThreadEntryStoppable(const CThreadEntry& entry) : CThreadEntry(entry) {}

    void RequestStop() { stopRequested.exchange(1); }
    StopFlag* GetStopFlag() { return &stopRequested; }

private:
    StopFlag stopRequested{0};
};

}  // namespace qv::util
