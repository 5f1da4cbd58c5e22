#include "foundation/CTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/services/tests/ManualTimerService.h"

namespace {

using namespace std::chrono_literals;
using qv::util::CTimer;
using qv::util::GlobalTimerProc;

class CTimerTest : public ::testing::Test {
protected:
    // The timers' ticks come from this clock, which only the test moves.
    qv::platform::test::ManualTimerService timers;
};

// A timer whose ticks are counted.
struct CountingTimer : CTimer {
    CountingTimer() {
        SetCallback([this] { ++ticks; });
    }
    int ticks = 0;
};

TEST_F(CTimerTest, TicksReachOnTimerThroughTheLoopUntilStopped) {
    CountingTimer timer;
    EXPECT_EQ(timer.GetTimerId(), 0);
    timer.Start(5);
    ASSERT_NE(timer.GetTimerId(), 0);
    EXPECT_EQ(timer.GetTimerIdAddress(), timer.GetTimerIdAddress());
    timers.Advance(14);
    EXPECT_EQ(timer.ticks, 2);  // at 5 and 10 ms
    timers.Advance(1);
    EXPECT_EQ(timer.ticks, 3);
    timer.Stop();
    EXPECT_EQ(timer.GetTimerId(), 0);
    const int seen = timer.ticks;
    timers.Advance(30);
    EXPECT_EQ(timer.ticks, seen);
}

TEST_F(CTimerTest, StartOnARunningTimerKeepsItsIntervalAndId) {
    CountingTimer timer;
    timer.Start(300);
    const int64_t id = timer.GetTimerId();
    timer.Start(1);  // ignored: a 1 ms timer would tick many times below
    EXPECT_EQ(timer.GetTimerId(), id);
    timers.Advance(100);
    EXPECT_EQ(timer.ticks, 0);
    timer.Stop();
    timer.Stop();  // stopping a stopped timer only stores 0 again
    EXPECT_EQ(timer.GetTimerId(), 0);
}

TEST_F(CTimerTest, ATickForAnIdNoTimerHoldsIsIgnored) {
    CountingTimer running;
    CountingTimer stopped;
    running.Start(1000);
    const auto id = static_cast<int32_t>(running.GetTimerId());
    GlobalTimerProc(id);  // the procedure finds the timer by id
    EXPECT_EQ(running.ticks, 1);
    running.Stop();
    GlobalTimerProc(id);  // a tick that was due when the timer stopped
    GlobalTimerProc(id + 1000);
    EXPECT_EQ(running.ticks, 1);
    EXPECT_EQ(stopped.ticks, 0);
}

TEST_F(CTimerTest, AStoppedTimersDueTickIsIgnored) {
    CountingTimer timer;
    timer.Start(1);
    timer.Stop();
    timers.Advance(30);
    EXPECT_EQ(timer.ticks, 0);
}

TEST_F(CTimerTest, TheFirstRegisteredTimerWithTheIdGetsTheTick) {
    CountingTimer first;
    CountingTimer second;
    first.SetTimerId(77);
    second.SetTimerId(77);
    GlobalTimerProc(77);
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(second.ticks, 0);
    first.SetTimerId(0);  // neither owns a loop timer
    second.SetTimerId(0);
}

// Destroys itself from its own tick.
struct SelfDestroyingTimer : CTimer {
    explicit SelfDestroyingTimer(bool* gone) : gone(gone) {}
    ~SelfDestroyingTimer() override { *gone = true; }
    void OnTimer() override { delete this; }
    bool* gone;
};

TEST_F(CTimerTest, ATickMayCreateStartStopAndDestroyTimersItsOwnIncluded) {
    bool selfGone = false;
    auto* self = new SelfDestroyingTimer(&selfGone);
    auto doomed = std::make_unique<CountingTimer>();
    doomed->Start(1000);
    std::unique_ptr<CountingTimer> created;
    CTimer spawner;
    spawner.SetCallback([&] {
        spawner.Stop();
        doomed.reset();  // takes the registry's lock: it must not be held during ticks
        created = std::make_unique<CountingTimer>();
        created->Start(5);
    });
    spawner.Start(1);
    self->Start(1);
    ASSERT_TRUE(
        timers.AdvanceUntil([&] { return selfGone && created && created->ticks >= 1; }, 5s));
}

TEST_F(CTimerTest, NestedPumpsInsideATickDeliverOtherTimers) {
    CountingTimer inner;
    bool innerTicked = false;
    CTimer outer;
    outer.SetCallback([&] {
        outer.Stop();
        inner.Start(5);
        innerTicked = timers.AdvanceUntil([&] { return inner.ticks >= 2; }, 5s);
        inner.Stop();
    });
    outer.Start(1);
    ASSERT_TRUE(timers.AdvanceUntil([&] { return outer.GetTimerId() == 0; }, 5s));
    EXPECT_TRUE(innerTicked);
}

// The tick runs on the UI thread while another thread destroys the timer: the destructor
// must wait until the tick has returned, or the tick's last touch of the timer reads freed
// memory (reported under AddressSanitizer).
TEST_F(CTimerTest, DestroyingATimerOnAnotherThreadWaitsForItsRunningTick) {
    auto* timer = new CTimer;
    std::atomic<bool> entered{false};
    std::atomic<bool> destroyed{false};
    bool destroyedDuringTick = true;
    timer->SetCallback([&, timer] {
        timer->Stop();
        entered = true;
        std::this_thread::sleep_for(50ms);
        destroyedDuringTick = destroyed.load();
        timer->SetTimerId(0);  // the object is still alive
    });
    std::thread destroyer([&] {
        while (!entered)
            std::this_thread::sleep_for(1ms);
        delete timer;
        destroyed = true;
    });
    timer->Start(1);
    ASSERT_TRUE(timers.AdvanceUntil([&] { return entered.load(); }, 5s));
    destroyer.join();
    EXPECT_FALSE(destroyedDuringTick);
    EXPECT_TRUE(destroyed);
}

TEST_F(CTimerTest, ATimerDestroyedOnAnotherThreadGetsNoMoreTicks) {
    std::atomic<int> ticks{0};
    auto* timer = new CTimer;
    timer->SetCallback([&] { ++ticks; });
    timer->Start(2);
    ASSERT_TRUE(timers.AdvanceUntil([&] { return ticks >= 1; }, 5s));
    std::thread([timer] { delete timer; }).join();
    const int seen = ticks;
    timers.Advance(30);
    EXPECT_EQ(ticks, seen);
}

}  // namespace
