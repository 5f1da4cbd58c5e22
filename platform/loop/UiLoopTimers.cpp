#include "platform/loop/UiLoop.h"
#include "platform/services/UiTimerService.h"

namespace qv::platform {

namespace {

// The loop's window-less timers as the service that the headless core's timers run on.
class UiLoopTimers final : public UiTimerService {
public:
    int32_t StartTimer(int32_t milliseconds, TimerProc proc) override {
        return StartUiTimer(milliseconds, proc);
    }
    bool KillTimer(int32_t id) override { return KillUiTimer(id); }
};

}  // namespace

void UseUiLoopTimers() {
    static UiLoopTimers timers;
    SetUiTimerService(&timers);
}

}  // namespace qv::platform
