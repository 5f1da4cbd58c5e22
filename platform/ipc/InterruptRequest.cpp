#include "platform/ipc/InterruptRequest.h"

#include <signal.h>

#include <atomic>

namespace qv::platform {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction previous[2];

void OnInterrupt(int) {
    requested.store(true);
}

}  // namespace

InterruptScope::InterruptScope() {
    requested.store(false);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler is taken away as the first signal arrives, so the second one has the
    // default effect and ends the program.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &action, &previous[i]);
    }
}

InterruptScope::~InterruptScope() {
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &previous[i], nullptr);
    }
}

bool IsInterruptRequested() {
    return requested.load();
}

}  // namespace qv::platform
