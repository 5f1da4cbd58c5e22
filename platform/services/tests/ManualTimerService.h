#pragma once
// Test helper: a timer service whose clock the test moves. It registers itself for its
// lifetime (restoring the service registered before), and time passes only in Advance,
// which hands every tick that falls due to its procedure on the calling thread. Tests of
// timed behaviour then check exact times that no machine load can shift.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/UiTimerService.h"

namespace qv::platform::test {

class ManualTimerService final : public UiTimerService {
public:
    ManualTimerService() : previous_(SetUiTimerService(this)) {}
    ~ManualTimerService() override { SetUiTimerService(previous_); }
    ManualTimerService(const ManualTimerService&) = delete;
    ManualTimerService& operator=(const ManualTimerService&) = delete;

    int32_t StartTimer(int32_t milliseconds, TimerProc proc) override {
        if (milliseconds < 0 || proc == nullptr)
            return 0;
        std::lock_guard lock(mutex_);
        const int64_t interval = std::max(milliseconds, 1);
        timers_.push_back({++lastId_, interval, now_ + interval, proc});
        return lastId_;
    }

    bool KillTimer(int32_t id) override {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(timers_.begin(), timers_.end(),
                                        [&](const Timer& t) { return t.id == id; });
        if (found == timers_.end())
            return false;
        timers_.erase(found);
        return true;
    }

    // Lets the time pass. The ticks due meanwhile arrive in the order of their due times
    // (ticks due together in the order their timers started); a timer started or stopped
    // by a tick counts from the tick's time.
    void Advance(int64_t milliseconds) {
        const int64_t end = Now() + milliseconds;
        for (;;) {
            int32_t id = 0;
            TimerProc proc = nullptr;
            {
                std::lock_guard lock(mutex_);
                const auto next = std::min_element(
                    timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                        return a.due != b.due ? a.due < b.due : a.id < b.id;
                    });
                if (next == timers_.end() || next->due > end) {
                    now_ = end;
                    return;
                }
                now_ = next->due;
                next->due += next->interval;
                id = next->id;
                proc = next->proc;
            }
            proc(id);
        }
    }

    // Advances a millisecond at a time until done holds, for what other threads bring
    // about between ticks; false when it does not within the real time given.
    bool AdvanceUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Advance(1);
            std::this_thread::yield();
        }
        return done();
    }

    // Milliseconds passed since the service was made.
    int64_t Now() const {
        std::lock_guard lock(mutex_);
        return now_;
    }

    size_t RunningCount() const {
        std::lock_guard lock(mutex_);
        return timers_.size();
    }

private:
    struct Timer {
        int32_t id;
        int64_t interval;
        int64_t due;
        TimerProc proc;
    };

    UiTimerService* previous_;
    mutable std::mutex mutex_;
    std::vector<Timer> timers_;
    int64_t now_ = 0;
    int32_t lastId_ = 0;
};

}  // namespace qv::platform::test
