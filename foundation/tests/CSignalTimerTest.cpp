#include "foundation/CSignalTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/tests/ManualTimerService.h"

namespace {

using namespace std::chrono_literals;
using qv::util::CSignalTimer;

class CSignalTimerTest : public ::testing::Test {
protected:
    // The timers' ticks come from this clock, which only the test moves.
    qv::platform::test::ManualTimerService timers;
};

TEST_F(CSignalTimerTest, PollsUntilReadyThenStopsAndCallsReadyOnce) {
    CSignalTimer timer(5);
    EXPECT_EQ(timer.GetInterval(), 5);
    int checks = 0;
    int waits = 0;
    int readies = 0;
    timer.SetReadyCheck([&] { return ++checks == 3; });
    timer.SetOnWaiting([&] { ++waits; });
    timer.SetOnReady([&] { ++readies; });
    testing::internal::CaptureStdout();
    timer.Start(timer.GetInterval());
    timers.Advance(14);  // polls at 5 and 10 ms
    EXPECT_EQ(readies, 0);
    timers.Advance(1);  // the third poll passes
    const bool ready = readies > 0;
    timers.Advance(30);  // stopped: no further polls
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ready);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(readies, 1);
    EXPECT_EQ(timer.GetTimerId(), 0);
    EXPECT_EQ(trace,
              "Timer start\nTimer start: stop start\n"
              "Timer start\nTimer start: stop start\n"
              "Timer start\nTimer start: image data ready\n");
}

TEST_F(CSignalTimerTest, WithoutACheckTheFirstTickIsReady) {
    CSignalTimer timer(5);
    int readies = 0;
    timer.SetOnReady([&] { ++readies; });
    testing::internal::CaptureStdout();
    timer.Start(5);
    const bool ready = timers.AdvanceUntil([&] { return readies > 0; }, 5s);
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ready);
    EXPECT_EQ(trace, "Timer start\nTimer start: image data ready\n");
    EXPECT_EQ(timer.GetTimerId(), 0);
}

// A check that never passes: the waiting callback runs on every poll, and the timer runs on.
TEST_F(CSignalTimerTest, ACheckThatKeepsFailingKeepsPolling) {
    CSignalTimer timer(2);
    int waits = 0;
    timer.SetReadyCheck([] { return false; });
    timer.SetOnWaiting([&] { ++waits; });
    testing::internal::CaptureStdout();
    timer.Start(2);
    const bool polling = timers.AdvanceUntil([&] { return waits >= 5; }, 5s);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(polling);
    EXPECT_NE(timer.GetTimerId(), 0);
}

// The check runs on the UI thread while another thread destroys the timer. The callbacks
// belong to the timer, so they must outlive the running tick: the check reads its own
// captured state after the destroyer has started (freed memory under AddressSanitizer if
// the destructor did not wait).
TEST_F(CSignalTimerTest, DestroyedOnAnotherThreadItsCallbacksOutliveTheRunningTick) {
    auto* timer = new CSignalTimer(1);
    std::atomic<bool> entered{false};
    std::atomic<bool> destroyed{false};
    std::atomic<int> captured{0};
    const std::vector<int> state(100, 7);
    timer->SetReadyCheck([&, state, timer] {
        timer->Stop();
        entered = true;
        std::this_thread::sleep_for(50ms);
        captured = state[99] + (destroyed ? 1000 : 0);
        return true;
    });
    std::thread destroyer([&] {
        while (!entered)
            std::this_thread::sleep_for(1ms);
        delete timer;
        destroyed = true;
    });
    testing::internal::CaptureStdout();
    timer->Start(1);
    const bool ran = timers.AdvanceUntil([&] { return entered.load(); }, 5s);
    destroyer.join();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran);
    EXPECT_EQ(captured, 7);
}

}  // namespace
