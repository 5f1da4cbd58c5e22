#include "platform/sync/SyncEvent.h"

#include <chrono>

namespace qv::platform {

SyncEvent::SyncEvent(ResetMode mode, bool signalled)
    : signalled(signalled), manualReset(mode == ResetMode::Manual) {}

void SyncEvent::Set() {
    std::lock_guard lock(mutex);
    signalled = true;
    // Notified under the lock: a waiter that sees the event set may destroy it as soon as
    // it returns, so the setter must be done with it by the time the lock is released.
    if (manualReset)
        changed.notify_all();
    else
        changed.notify_one();
}

void SyncEvent::Reset() {
    std::lock_guard lock(mutex);
    signalled = false;
}

bool SyncEvent::Wait(int32_t milliseconds) {
    std::unique_lock lock(mutex);
    const auto timeout = std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
    if (!changed.wait_for(lock, timeout, [this] { return signalled; }))
        return false;
    if (!manualReset)
        signalled = false;
    return true;
}

}  // namespace qv::platform
