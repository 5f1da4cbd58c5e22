#include "platform/ui/RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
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
    size_t Runners() const {
        return std::set<std::thread::id>(threads.begin(), threads.end()).size();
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
        EXPECT_LE(coverage.Runners(), static_cast<size_t>(kRowBandHelpers + 1)) << c.rows;
        if (!c.split) {
            EXPECT_EQ(coverage.threads.front(), std::this_thread::get_id());
        }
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

// Bands that cut rows of their own: every inner call covers its rows once too, and one made
// on a helper thread runs there alone instead of waiting for helpers busy with the outer rows.
TEST(RowBandsTest, BandsThatCutRowsOfTheirOwnFinish) {
    constexpr int kRows = 400;
    constexpr int64_t kRowBytes = 16 << 10;
    Coverage outer(kRows);
    std::atomic<int> innerCalls{0};
    std::atomic<int> failures{0};
    const std::thread::id caller = std::this_thread::get_id();
    ForRowBands(kRows, kRowBytes, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            outer.counts[static_cast<size_t>(y)].fetch_add(1);
        Coverage inner(kRows);
        inner.Run(kRows, kRowBytes);
        const bool split = inner.bands.size() > 1;
        const bool onHelper = std::this_thread::get_id() != caller;
        const bool alone =
            inner.Runners() == 1 && inner.threads.front() == std::this_thread::get_id();
        if (!inner.EachRowOnce() || !split || (onHelper && !alone))
            failures.fetch_add(1);
        innerCalls.fetch_add(1);
    });
    EXPECT_TRUE(outer.EachRowOnce());
    EXPECT_GT(innerCalls.load(), 1);
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace qv::platform
