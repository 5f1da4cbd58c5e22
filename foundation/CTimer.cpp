#include "foundation/CTimer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/UiTimerService.h"

namespace qv::util {

namespace {

// A tick whose OnTimer is running, and the thread that runs it.
struct Dispatch {
    const CTimer* timer;
    std::thread::id thread;
};

struct TimerRegistry {
    std::mutex mutex;
    std::condition_variable dispatchEnded;
    std::vector<CTimer*> timers;       // live timers in creation order
    std::vector<Dispatch> dispatches;  // innermost last: OnTimer may pump nested ticks
};

// Made by the first timer, so it outlives every timer, process-wide ones included.
TimerRegistry& Registry() {
    static TimerRegistry registry;
    return registry;
}

int32_t StartTimer(int32_t milliseconds) {
    qv::platform::UiTimerService* timers = qv::platform::GetUiTimerService();
    return timers != nullptr ? timers->StartTimer(milliseconds, &GlobalTimerProc) : 0;
}

void KillTimer(int64_t id) {
    // The service's id is a signed 32-bit number, kept sign-extended.
    if (qv::platform::UiTimerService* timers = qv::platform::GetUiTimerService())
        timers->KillTimer(static_cast<int32_t>(id));
}

bool DispatchedOnOtherThread(const TimerRegistry& registry, const CTimer* timer) {
    const auto self = std::this_thread::get_id();
    return std::any_of(registry.dispatches.begin(), registry.dispatches.end(),
                       [&](const Dispatch& d) { return d.timer == timer && d.thread != self; });
}

}  // namespace

CTimer::CTimer() {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.timers.push_back(this);
}

CTimer::~CTimer() {
    Unregister();
}

void CTimer::Unregister() {
    auto& registry = Registry();
    {
        std::unique_lock lock(registry.mutex);
        // A tick of this timer running on this thread is the caller itself (a timer destroyed
        // from its own OnTimer) and cannot be waited for; one on another thread must end
        // before the object goes.
        registry.dispatchEnded.wait(lock, [&] { return !DispatchedOnOtherThread(registry, this); });
        auto self = std::find(registry.timers.begin(), registry.timers.end(), this);
        if (self == registry.timers.end())
            return;
        registry.timers.erase(self);
    }
    // Out of the registry first: a tick that arrives before the kill finds no timer.
    if (timerId != 0)
        KillTimer(timerId);
    timerId = 0;
}

void CTimer::Start(int32_t milliseconds) {
    if (GetTimerId() != 0)
        return;
    SetTimerId(StartTimer(milliseconds));
}

void CTimer::Stop() {
    if (GetTimerId() != 0)
        KillTimer(GetTimerId());
    SetTimerId(0);
}

void CTimer::OnTimer() {
    if (callback)
        callback();
}

void GlobalTimerProc(int32_t id) {
    auto& registry = Registry();
    CTimer* timer = nullptr;
    {
        std::lock_guard lock(registry.mutex);
        // The field is compared as the 64-bit number it is stored as. The accessor is not
        // called: a timer under construction or destruction on another thread is in the
        // registry but not callable.
        auto found = std::find_if(registry.timers.begin(), registry.timers.end(),
                                  [&](const CTimer* t) { return t && t->timerId == id; });
        if (found == registry.timers.end())
            return;
        timer = *found;
        registry.dispatches.push_back({timer, std::this_thread::get_id()});
    }
    timer->OnTimer();  // may destroy the timer: only its address is used below
    std::lock_guard lock(registry.mutex);
    const auto self = std::this_thread::get_id();
    auto mine =
        std::find_if(registry.dispatches.rbegin(), registry.dispatches.rend(),
                     [&](const Dispatch& d) { return d.timer == timer && d.thread == self; });
    registry.dispatches.erase(std::next(mine).base());
    registry.dispatchEnded.notify_all();
}

}  // namespace qv::util
