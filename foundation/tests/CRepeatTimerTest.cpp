#include "foundation/CRepeatTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/loop/UiLoop.h"
#include "platform/loop/tests/PumpUntil.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qv::platform::test::PumpFor;
using qv::platform::test::PumpUntil;
using qv::util::CRepeatTimer;

struct Repeater : qv::util::CTimerRepeatable {
    void OnRepeat() override { times.push_back(Clock::now()); }
    std::vector<Clock::time_point> times;
};

long long MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The timings have generous upper bounds for loaded machines and sanitizer builds; the lower
// bounds hold because a timer never ticks before its interval has passed.
TEST(CRepeatTimer, RepeatsFirstAfter500msThenEvery100msUntilEnd) {
    ASSERT_TRUE(qv::platform::EnsureHeadlessApplication());
    Repeater repeater;
    CRepeatTimer timer(&repeater);
    const auto begun = Clock::now();
    timer.Begin();
    ASSERT_NE(timer.GetTimerId(), 0);
    PumpFor(300ms);
    timer.Begin();  // still running: the first delay is not started again
    ASSERT_TRUE(PumpUntil([&] { return repeater.times.size() >= 3; }, 5s));
    timer.End();
    EXPECT_EQ(timer.GetTimerId(), 0);

    const long long first = MillisecondsBetween(begun, repeater.times[0]);
    EXPECT_GE(first, 495);
    EXPECT_LT(first, 790);  // a restarted first delay would put it at 800 or later
    for (size_t i = 1; i < 3; ++i) {
        const long long step = MillisecondsBetween(repeater.times[i - 1], repeater.times[i]);
        EXPECT_GE(step, 95) << "tick " << i;
        EXPECT_LT(step, 400) << "tick " << i;
    }
    const size_t seen = repeater.times.size();
    PumpFor(150ms);
    EXPECT_EQ(repeater.times.size(), seen);
}

TEST(CRepeatTimer, BeginAfterEndWaitsTheFirstDelayAgain) {
    ASSERT_TRUE(qv::platform::EnsureHeadlessApplication());
    Repeater repeater;
    CRepeatTimer timer(&repeater);
    timer.Begin();
    timer.End();
    const auto begun = Clock::now();
    timer.Begin();
    ASSERT_TRUE(PumpUntil([&] { return !repeater.times.empty(); }, 5s));
    timer.End();
    EXPECT_GE(MillisecondsBetween(begun, repeater.times[0]), 495);
}

}  // namespace
