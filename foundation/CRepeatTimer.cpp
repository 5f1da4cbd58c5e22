/*
 * Makes the long first delay and the short repeat from one timer, by restarting it on the first
 * tick.
 */
#include "foundation/CRepeatTimer.h"

namespace qv::util {

CRepeatTimer::~CRepeatTimer() {
    Unregister();
}

void CRepeatTimer::Begin() {
    if (GetTimerId() != 0)
        return;
    firstTick = true;
    Start(kFirstDelayMilliseconds);
}

void CRepeatTimer::OnTimer() {
    if (firstTick) {
        firstTick = false;
        Stop();
        Start(kRepeatMilliseconds);
    }
    // Called after the restart, so an End from within OnRepeat is not undone.
    target->OnRepeat();
}

}  // namespace qv::util
