#include "foundation/CThreadEntry.h"

namespace qv::util {

CThreadEntry::CThreadEntry(const CThreadEntry& other)
    : controller(other.controller),
      object(other.object),
      done(other.done),
      abandoned(other.abandoned),
      jobFlag(other.jobFlag) {}

bool CThreadEntry::WaitDone(int32_t milliseconds) {
    // The event resets itself when a wait sees it, so that wait is what marks the entry done.
    if (!done && eventHandle && eventHandle->Wait(milliseconds))
        done = true;
    if (done && eventHandle)
        eventHandle.reset();
    return done;
}

void CThreadEntry::Reset() {
    eventHandle.reset();
    done = false;
}

}  // namespace qv::util
