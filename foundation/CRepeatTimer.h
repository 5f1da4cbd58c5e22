#pragma once
// The auto-repeat of a held button or scroll bar: after Begin, the target's OnRepeat runs
// first 500 ms later, then every 100 ms until End. UI thread only.

#include "foundation/CTimer.h"
#include "foundation/CTimerRepeatable.h"

namespace qv::util {

class CRepeatTimer : public CTimer {
public:
    static constexpr int32_t kFirstDelayMilliseconds = 500;
    static constexpr int32_t kRepeatMilliseconds = 100;

    // The target is not owned and must outlive the timer's ticks.
    explicit CRepeatTimer(CTimerRepeatable* target) : target(target) {}
    ~CRepeatTimer() override;

    // Starts the repeat; while it runs, the first delay is not started again.
    void Begin();
    void End() { Stop(); }
    void OnTimer() override;

private:
    CTimerRepeatable* target;
    bool firstTick = false;
};

}  // namespace qv::util
