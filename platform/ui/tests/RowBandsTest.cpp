#include "platform/ui/RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qv::platform {
namespace {

// The bands one call ran, and how often each row was covered.
struct Coverage {
    explicit Coverage(int rows) : counts(static_cast<size_t>(rows)) {}
    void Run(int rows, int64_t rowBytes) {
        ForRowBands(rows, rowBytes, [&](int first, int end) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                bands.emplace_back(first, end);
                threads.push_back(std::this_thread::get_id());
            }
            for (int y = first; y < end; ++y)
                counts[static_cast<size_t>(y)].fetch_add(1);
        });
    }
    bool EachRowOnce() const {
        for (const std::atomic<int>& count : counts)
            if (count.load() != 1)
                return false;
        return true;
    }
    std::vector<std::atomic<int>> counts;
    std::vector<std::pair<int, int>> bands;
    std::vector<std::thread::id> threads;
    std::mutex mutex;
};

TEST(RowBandsTest, EveryRowIsCoveredOnceAndSmallWorkStaysOnTheCaller) {
    struct Case {
        int rows;
        int64_t rowBytes;
        bool split;
    } cases[] = {
        {26, 290 * 4, false},            // a slider's pass
        {1, kParallelBytes * 4, false},  // one row cannot be cut
        {1600, 2560 * 4, true},          // a window-sized copy
        {3, kParallelBytes, true},       // fewer rows than bands would be
        {1707, 2406 * 4, true},          // rows that do not divide evenly
        {0, 100, false},                 // nothing
    };
    for (const Case& c : cases) {
        Coverage coverage(c.rows);
        coverage.Run(c.rows, c.rowBytes);
        EXPECT_TRUE(coverage.EachRowOnce()) << c.rows;
        if (c.rows == 0) {
            EXPECT_TRUE(coverage.bands.empty());
            continue;
        }
        EXPECT_EQ(coverage.bands.size() > 1, c.split) << c.rows;
        if (!c.split)
            EXPECT_EQ(coverage.threads.front(), std::this_thread::get_id());
        for (const auto& [first, end] : coverage.bands)
            EXPECT_LT(first, end) << c.rows;
    }
}

// Two threads that cut their rows at once: each gets all of its own rows, once.
TEST(RowBandsTest, CallersAtTheSameTimeEachGetTheirOwnRows) {
    constexpr int kRows = 4000;
    constexpr int kCalls = 50;
    auto run = [&](std::unique_ptr<Coverage>& coverage) {
        for (int i = 0; i < kCalls && coverage->EachRowOnce(); ++i) {
            coverage = std::make_unique<Coverage>(kRows);
            coverage->Run(kRows, 4096);
        }
    };
    auto first = std::make_unique<Coverage>(kRows);
    auto second = std::make_unique<Coverage>(kRows);
    first->Run(kRows, 4096);
    second->Run(kRows, 4096);
    std::thread other([&] { run(second); });
    run(first);
    other.join();
    EXPECT_TRUE(first->EachRowOnce());
    EXPECT_TRUE(second->EachRowOnce());
}

}  // namespace
}  // namespace qv::platform
