#pragma once
// Test helper: pumps the UI loop until a condition holds or a time-out passes. A 10 ms wake-up
// timer keeps the waiting pump from sleeping past the time-out when nothing else arrives.

#include <chrono>
#include <functional>

#include "platform/loop/UiLoop.h"

namespace qv::platform::test {

inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const int32_t wakeUp = StartUiTimer(10, [](int32_t) {});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        PumpEvents();
    KillUiTimer(wakeUp);
    return done();
}

// Pumps for the whole time given, for tests that check that something does not happen.
inline void PumpFor(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

}  // namespace qv::platform::test
