#include "foundation/CRepeatTimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/services/tests/ManualTimerService.h"

namespace {

using qv::platform::test::ManualTimerService;
using qv::util::CRepeatTimer;

// Records the clock's time of every repeat.
struct Repeater : qv::util::CTimerRepeatable {
    explicit Repeater(const ManualTimerService& clock) : clock(clock) {}
    void OnRepeat() override { times.push_back(clock.Now()); }
    const ManualTimerService& clock;
    std::vector<int64_t> times;
};

// The clock moves only when the test says, so the times are exact whatever the machine's load.
TEST(CRepeatTimer, RepeatsFirstAfter500msThenEvery100msUntilEnd) {
    ManualTimerService timers;
    Repeater repeater(timers);
    CRepeatTimer timer(&repeater);
    timer.Begin();
    ASSERT_NE(timer.GetTimerId(), 0);
    timers.Advance(300);
    timer.Begin();  // still running: the first delay is not started again
    timers.Advance(499);
    EXPECT_EQ(repeater.times, (std::vector<int64_t>{500, 600, 700}));
    timer.End();
    EXPECT_EQ(timer.GetTimerId(), 0);
    EXPECT_EQ(timers.RunningCount(), 0u);
    timers.Advance(150);
    EXPECT_EQ(repeater.times.size(), 3u);
}

TEST(CRepeatTimer, BeginAfterEndWaitsTheFirstDelayAgain) {
    ManualTimerService timers;
    Repeater repeater(timers);
    CRepeatTimer timer(&repeater);
    timer.Begin();
    timers.Advance(550);  // the first repeat at 500, the next would come at 600
    timer.End();
    timer.Begin();
    timers.Advance(549);
    EXPECT_EQ(repeater.times, (std::vector<int64_t>{500, 1050}));
    timer.End();
}

}  // namespace
