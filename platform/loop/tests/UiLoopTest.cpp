#include "platform/loop/UiLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/loop/tests/PumpUntil.h"

namespace {

using namespace std::chrono_literals;
using namespace qv::platform;
using qv::platform::test::PumpFor;
using qv::platform::test::PumpUntil;

// Ticks seen by the test timer procedure, in order; UI thread only.
std::vector<int32_t> ticks;

void RecordTick(int32_t id) {
    ticks.push_back(id);
}

int Count(int32_t id) {
    return static_cast<int>(std::count(ticks.begin(), ticks.end(), id));
}

// A timer owned by an object made before the loop's own state, as controls keep their
// timers in statics: it is killed while the process exits, after the loop's state would
// have gone.
struct TimerKilledAtExit {
    ~TimerKilledAtExit() {
        if (id != 0)
            KillUiTimer(id);
    }
    int32_t id = 0;
} timerKilledAtExit;

class UiLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureHeadlessApplication());
        ticks.clear();
    }
};

TEST_F(UiLoop, TheThreadThatMadeTheApplicationIsTheUiThread) {
    EXPECT_TRUE(IsUiThread());
    EXPECT_TRUE(EnsureHeadlessApplication());  // a second call keeps the same application
    bool elsewhere = true;
    std::thread([&] { elsewhere = IsUiThread() || EnsureHeadlessApplication(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST_F(UiLoop, WorkPostedFromAnotherThreadRunsOnTheUiThreadInOrder) {
    std::vector<int> order;
    bool allOnUiThread = true;
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(PostToUiThread([&order, &allOnUiThread, i] {
                allOnUiThread = allOnUiThread && IsUiThread();
                order.push_back(i);
            }));
    });
    poster.join();
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 50; }, 5s));
    EXPECT_TRUE(allOnUiThread);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST_F(UiLoop, WorkPostedOnTheUiThreadRunsLaterNotInsideThePost) {
    bool ran = false;
    EXPECT_TRUE(PostToUiThread([&] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(PumpUntil([&] { return ran; }, 5s));
    EXPECT_FALSE(PostToUiThread({}));  // no work: nothing queued
}

TEST_F(UiLoop, TimerTicksReachTheProcedureWithItsIdUntilKilled) {
    const int32_t id = StartUiTimer(5, &RecordTick);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(PumpUntil([&] { return Count(id) >= 3; }, 5s));
    EXPECT_TRUE(KillUiTimer(id));
    const int seen = Count(id);
    PumpFor(40ms);
    EXPECT_EQ(Count(id), seen);
    EXPECT_FALSE(KillUiTimer(id));  // already gone
}

// The X11 connection ends the process with exit when the server goes away, the window
// and its timers still there.
TEST_F(UiLoop, ATimerKilledWhileTheProcessExitsIsSafe) {
    EXPECT_EXIT(
        {
            timerKilledAtExit.id = StartUiTimer(5, &RecordTick);
            std::exit(timerKilledAtExit.id != 0 ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(UiLoop, TimersAreRefusedWithoutProcedureOrIntervalOrOffTheUiThread) {
    EXPECT_EQ(StartUiTimer(-1, &RecordTick), 0);
    EXPECT_EQ(StartUiTimer(10, nullptr), 0);
    int32_t offThread = -1;
    std::thread([&] { offThread = StartUiTimer(10, &RecordTick); }).join();
    EXPECT_EQ(offThread, 0);
    EXPECT_FALSE(KillUiTimer(0));
}

TEST_F(UiLoop, ZeroIntervalTicksWithoutSpinning) {
    const int32_t id = StartUiTimer(0, &RecordTick);
    ASSERT_NE(id, 0);
    PumpFor(30ms);
    KillUiTimer(id);
    // At 1 ms per tick at most about 30 ticks fit; a zero-interval Qt timer gives thousands.
    EXPECT_GE(Count(id), 1);
    EXPECT_LE(Count(id), 40);
}

TEST_F(UiLoop, AKilledTimersDueTickIsIgnored) {
    const int32_t id = StartUiTimer(1, &RecordTick);
    ASSERT_NE(id, 0);
    std::this_thread::sleep_for(20ms);  // the tick is due but not yet delivered
    KillUiTimer(id);
    PumpFor(30ms);
    EXPECT_EQ(Count(id), 0);
}

// Both timers are due in the same batch; the first one's tick kills the second.
int32_t victim = 0;
void KillVictim(int32_t id) {
    RecordTick(id);
    KillUiTimer(victim);
}

TEST_F(UiLoop, ATimerKilledByAnotherTickInTheSameBatchDoesNotTick) {
    const int32_t killer = StartUiTimer(1, &KillVictim);
    victim = StartUiTimer(1, &RecordTick);
    ASSERT_NE(killer, 0);
    ASSERT_NE(victim, 0);
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(PumpUntil([&] { return Count(killer) >= 1; }, 5s));
    KillUiTimer(killer);
    // Qt may deliver the victim before the killer in the first batch; after the kill it never
    // ticks again.
    const int before = Count(victim);
    PumpFor(30ms);
    EXPECT_EQ(Count(victim), before);
    EXPECT_LE(before, 1);
}

TEST_F(UiLoop, KillFromAnotherThreadStopsTheTicks) {
    const int32_t id = StartUiTimer(2, &RecordTick);
    ASSERT_TRUE(PumpUntil([&] { return Count(id) >= 1; }, 5s));
    bool killed = false;
    std::thread([&] { killed = KillUiTimer(id); }).join();
    EXPECT_TRUE(killed);
    const int seen = Count(id);
    PumpFor(40ms);
    EXPECT_EQ(Count(id), seen);
}

// A modal wait inside posted work: the nested pumps still deliver timers and more work.
TEST_F(UiLoop, NestedPumpsDeliverTimersAndPostedWork) {
    bool nestedWorkRan = false;
    bool timerTickedInside = false;
    bool outerDone = false;
    PostToUiThread([&] {
        const int32_t id = StartUiTimer(5, &RecordTick);
        std::thread([&] { PostToUiThread([&] { nestedWorkRan = true; }); }).join();
        timerTickedInside = PumpUntil([&] { return nestedWorkRan && Count(id) >= 2; }, 5s);
        KillUiTimer(id);
        outerDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return outerDone; }, 10s));
    EXPECT_TRUE(nestedWorkRan);
    EXPECT_TRUE(timerTickedInside);
}

// The same from inside a timer tick: other timers tick in the nested pumps.
int32_t innerTimer = 0;
bool innerTicked = false;
void PumpInsideTick(int32_t id) {
    KillUiTimer(id);
    innerTimer = StartUiTimer(5, &RecordTick);
    innerTicked = PumpUntil([] { return Count(innerTimer) >= 2; }, 5s);
    KillUiTimer(innerTimer);
}

TEST_F(UiLoop, NestedPumpsInsideATickDeliverOtherTimers) {
    innerTicked = false;
    innerTimer = 0;
    const int32_t outer = StartUiTimer(1, &PumpInsideTick);
    ASSERT_NE(outer, 0);
    ASSERT_TRUE(PumpUntil([] { return innerTimer != 0; }, 5s));
    EXPECT_TRUE(innerTicked);
}

}  // namespace
