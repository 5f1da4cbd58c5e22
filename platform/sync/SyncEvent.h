#pragma once
// An event that threads wait on, standing in for the kernel events of the design: set by one
// thread, waited for by another, with zero (test only) or millisecond time-outs. An
// automatic-reset event lets one wait through per Set and resets itself there; a manual one
// stays set until Reset. Every operation may be called from any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qv::platform {

class SyncEvent {
public:
    enum class ResetMode { Automatic, Manual };

    explicit SyncEvent(ResetMode mode = ResetMode::Automatic, bool signalled = false);
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void Set();
    void Reset();
    // Waits at most `milliseconds` (0: only looks, a negative time counts as 0) for the event
    // to be set. True when it was set; an automatic-reset event is reset by this wait.
    bool Wait(int32_t milliseconds);

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled;
    const bool manualReset;
};

}  // namespace qv::platform
