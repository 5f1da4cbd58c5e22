#pragma once
// Window-less timers. Every tick of every timer arrives through the program's registered
// timer service (platform/services/UiTimerService.h: the UI loop's timers) at one procedure,
// GlobalTimerProc, which finds the timer that holds the tick's id in a process-wide registry
// of live timers and calls its OnTimer. A tick whose id no live timer holds (the timer was
// stopped, restarted or destroyed after the tick was due) is ignored.
//
// Threads: Start, Stop and the ticks belong to the UI thread. Timers may be constructed and
// destroyed on any thread; a timer destroyed on another thread while its tick is being
// handled waits until OnTimer has returned, so the tick never runs on a freed object. A
// class that replaces OnTimer and may be destroyed off the UI thread calls Unregister first
// in its destructor, so that no tick reaches it while its own members are being destroyed.
//
// The registry's mutex is held only while the registry changes and while a tick looks up its
// timer, never during OnTimer: a callback may create, start, stop and destroy timers, its own
// included.

#include <cstdint>
#include <functional>

namespace qv::util {

// The procedure of every timer's ticks.
void GlobalTimerProc(int32_t id);

class CTimer {
public:
    CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // 0 while the timer is stopped.
    virtual int64_t GetTimerId() const { return timerId; }
    virtual int64_t* GetTimerIdAddress() { return &timerId; }
    virtual void SetTimerId(int64_t id) { timerId = id; }
    // Stops the timer and leaves the registry.
    virtual ~CTimer();
    // Starts ticking every `milliseconds`. A running timer keeps its interval (changing it
    // takes Stop, then Start); when the service refuses the timer, or no service is
    // registered, it stays stopped, and a later Start tries again.
    virtual void Start(int32_t milliseconds);
    virtual void Stop();
    // One tick: calls the callback when one is set.
    virtual void OnTimer();

    void SetCallback(std::function<void()> tick) { callback = std::move(tick); }

protected:
    // Leaves the registry and stops the timer; later ticks of its id are ignored. Waits for
    // a tick of this timer that is being handled on another thread. Safe to call again.
    void Unregister();

private:
    friend void GlobalTimerProc(int32_t id);

    int64_t timerId = 0;
    std::function<void()> callback;
};

}  // namespace qv::util
