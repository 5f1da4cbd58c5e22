/*
 * Checks that timer services register and restore themselves, and that hand-driven ticks arrive in
 * order. Tests start timers and move time with Advance; Record then logs each tick in state shared
 * across tests, which SetUp renews first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/ClipboardService.h"
#include "platform/services/UserSettingsStore.h"
#include "platform/services/tests/ManualTimerService.h"

namespace {

using qv::platform::test::ManualTimerService;

// (id, time) of every tick the procedure received.
std::vector<std::pair<int32_t, int64_t>> ticks;
// Record receives only a timer id, so it reads the time through this pointer.
ManualTimerService* clock_ = nullptr;

void Record(int32_t id) {
    ticks.emplace_back(id, clock_->Now());
}

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ticks.clear();
        clock_ = &timers;
    }
    ManualTimerService timers;
};

TEST_F(ServicesTest, RegistrationReplacesAndRestoresTheService) {
    EXPECT_EQ(qv::platform::GetUiTimerService(), &timers);
    {
        // Constructing a service registers it; leaving this scope must bring the outer one back.
        ManualTimerService inner;
        EXPECT_EQ(qv::platform::GetUiTimerService(), &inner);
    }
    EXPECT_EQ(qv::platform::GetUiTimerService(), &timers);
    // No store or clipboard is registered in this program.
    EXPECT_EQ(qv::platform::GetUserSettingsStore(), nullptr);
    EXPECT_EQ(qv::platform::GetClipboardService(), nullptr);
}

TEST_F(ServicesTest, ManualTicksArriveInDueOrderAtTheirTimes) {
    const int32_t slow = timers.StartTimer(30, &Record);
    const int32_t fast = timers.StartTimer(10, &Record);
    const int32_t tight = timers.StartTimer(0, &Record);  // 0 ticks every millisecond
    EXPECT_EQ(timers.StartTimer(-1, &Record), 0);
    EXPECT_EQ(timers.StartTimer(5, nullptr), 0);
    // Killed before time moves, otherwise its ticks would join the expected list.
    ASSERT_TRUE(timers.KillTimer(tight));
    EXPECT_FALSE(timers.KillTimer(tight));
    timers.Advance(29);
    EXPECT_EQ(ticks, (std::vector<std::pair<int32_t, int64_t>>{{fast, 10}, {fast, 20}}));
    timers.Advance(1);  // both due at 30: the earlier timer first
    EXPECT_EQ(ticks.back(), std::make_pair(fast, int64_t{30}));
    // Index 2 follows the ticks at 10 and 20, so slow, started first, precedes fast at 30.
    EXPECT_EQ(ticks[2], std::make_pair(slow, int64_t{30}));
    EXPECT_EQ(timers.Now(), 30);
    // Refused and killed timers do not count, leaving slow and fast.
    EXPECT_EQ(timers.RunningCount(), 2u);
}

}  // namespace
