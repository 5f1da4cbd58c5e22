/*
 * Does one step of the readiness poll per tick and restarts the timer itself after each failed
 * check.
 */
#include "foundation/CSignalTimer.h"

#include <cstdio>

namespace qv::util {

CSignalTimer::~CSignalTimer() {
    Unregister();
}

void CSignalTimer::OnTimer() {
    std::fputs("Timer start\n", stdout);
    if (readyCheck && !readyCheck()) {
        if (onWaiting)
            onWaiting();
        std::fputs("Timer start: stop start\n", stdout);
        Stop();
        Start(interval);
        return;
    }
    // Stops before the ready callback, so a Start made by that callback stays in force.
    Stop();
    std::fputs("Timer start: image data ready\n", stdout);
    if (onReady)
        onReady();
}

}  // namespace qv::util
