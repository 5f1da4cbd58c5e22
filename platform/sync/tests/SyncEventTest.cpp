#include "platform/sync/SyncEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using qv::platform::SyncEvent;
using Mode = SyncEvent::ResetMode;

TEST(SyncEvent, AutomaticResetLetsOneWaitThroughPerSet) {
    SyncEvent event;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set();  // setting twice is still one signal
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(SyncEvent, ManualResetStaysSetUntilReset) {
    SyncEvent event(Mode::Manual);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(1));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(SyncEvent, InitialStateAndResetBeforeWait) {
    SyncEvent automatic(Mode::Automatic, true);
    EXPECT_TRUE(automatic.Wait(0));
    SyncEvent cleared(Mode::Manual, true);
    cleared.Reset();
    EXPECT_FALSE(cleared.Wait(0));
}

TEST(SyncEvent, TimedWaitOnAnUnsetEventTimesOut) {
    SyncEvent event;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(20));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_FALSE(event.Wait(-5));  // a negative time only looks
}

TEST(SyncEvent, SetOnAnotherThreadWakesTheWaiter) {
    SyncEvent started;
    SyncEvent event;
    std::thread setter([&] {
        started.Wait(10'000);
        event.Set();
    });
    started.Set();
    bool seen = false;
    // Millisecond steps, as the thread controller waits; the setter gets there quickly.
    for (int step = 0; step < 10'000 && !seen; ++step)
        seen = event.Wait(1);
    setter.join();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(event.Wait(0));
}

// A waiter that sees the event set may destroy it at once; the setter must be done with it.
TEST(SyncEvent, WaiterMayDestroyTheEventAsSoonAsItIsSet) {
    for (int round = 0; round < 200; ++round) {
        auto* event = new SyncEvent;
        std::thread setter([event] { event->Set(); });
        while (!event->Wait(1)) {
        }
        delete event;
        setter.join();
    }
}

}  // namespace
