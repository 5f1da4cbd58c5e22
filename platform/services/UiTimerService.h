#pragma once
// Window-less repeating timers whose ticks arrive on the UI thread, as a program's event loop
// gives them. The headless core (foundation's timers) starts and stops its timers through the
// one registered service and never reaches the loop itself, so it runs inside processes that
// have no window layer. A program registers the service of its loop when it makes its
// application object; without one no timer starts.
//
// Threads: the service is registered at start-up, before timers are used; GetUiTimerService
// may be called from any thread.

#include <cstdint>

namespace qv::platform {

class UiTimerService {
public:
    // The one procedure that receives a timer's ticks, with the timer's id.
    using TimerProc = void (*)(int32_t id);

    virtual ~UiTimerService() = default;

    // Starts a timer that ticks every `milliseconds` (0 counts as 1; at least that long
    // between ticks). Its id, never 0, or 0 when the timer is refused (a negative interval,
    // no procedure, not on the UI thread).
    virtual int32_t StartTimer(int32_t milliseconds, TimerProc proc) = 0;
    // Stops a timer. On the UI thread no tick of the id reaches its procedure afterwards;
    // called on another thread, a tick being handed over at that moment may still arrive.
    // False when no running timer has that id. Any thread.
    virtual bool KillTimer(int32_t id) = 0;
};

// The registered service; null when none is.
UiTimerService* GetUiTimerService();
// Registers the service (null: none) and returns the one registered before. Not owned.
UiTimerService* SetUiTimerService(UiTimerService* service);

}  // namespace qv::platform
