#pragma once
// A timer that polls for readiness: started once, it asks its readiness check on every tick,
// calls the waiting callback and polls again `interval` milliseconds later while the check
// fails, and at the first tick at which it passes (at once when there is no check) stops and
// calls the ready callback. Each tick writes a trace line to the standard output. Callbacks
// run on the UI thread; the owner sets them before starting the timer.

#include <cstdint>
#include <functional>

#include "foundation/CTimer.h"

namespace qv::util {

class CSignalTimer : public CTimer {
public:
    explicit CSignalTimer(int32_t interval) : interval(interval) {}
    // Leaves the registry before the callbacks go (the last-declared first), then the timer.
    ~CSignalTimer() override;

    void OnTimer() override;

    void SetReadyCheck(std::function<bool()> check) { readyCheck = std::move(check); }
    void SetOnWaiting(std::function<void()> waiting) { onWaiting = std::move(waiting); }
    void SetOnReady(std::function<void()> ready) { onReady = std::move(ready); }
    int32_t GetInterval() const { return interval; }

private:
    std::function<bool()> readyCheck;
    std::function<void()> onWaiting;
    std::function<void()> onReady;
    int32_t interval;
};

}  // namespace qv::util
