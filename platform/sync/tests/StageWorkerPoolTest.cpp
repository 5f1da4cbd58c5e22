#include "platform/sync/StageWorkerPool.h"

#include "platform/sync/tests/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using qv::platform::StageWorkerPool;
using Clock = std::chrono::steady_clock;

// What one stage saw: how often each chunk ran, and which thread ran as which runner.
struct StageRecord {
    explicit StageRecord(int32_t chunks) : hits(static_cast<size_t>(chunks)) {}

    void Run(StageWorkerPool& pool, uint32_t threads) {
        auto body = [&](int32_t chunk, int32_t runner) {
            hits[static_cast<size_t>(chunk)].fetch_add(1);
            const std::lock_guard lock(mutex);
            runners.insert(runner);
            threadOf.emplace_back(runner, std::this_thread::get_id());
        };
        pool.Run(static_cast<int32_t>(hits.size()), threads, body);
    }

    // Every chunk ran once; no runner index at or above the limit; each index on one thread.
    ::testing::AssertionResult Check(uint32_t limit) const {
        for (size_t c = 0; c < hits.size(); ++c) {
            if (hits[c].load() != 1) {
                return ::testing::AssertionFailure()
                       << "chunk " << c << " ran " << hits[c].load() << " times";
            }
        }
        if (!runners.empty() && static_cast<uint32_t>(*runners.rbegin()) >= limit) {
            return ::testing::AssertionFailure() << "runner " << *runners.rbegin();
        }
        for (const auto& [runner, id] : threadOf) {
            for (const auto& [other, otherId] : threadOf) {
                if (runner == other && id != otherId) {
                    return ::testing::AssertionFailure() << "runner " << runner << " twice";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::set<std::thread::id> Threads() const {
        std::set<std::thread::id> ids;
        for (const auto& entry : threadOf) {
            ids.insert(entry.second);
        }
        return ids;
    }

    std::vector<std::atomic<int32_t>> hits;
    std::mutex mutex;
    std::set<int32_t> runners;
    std::vector<std::pair<int32_t, std::thread::id>> threadOf;
};

TEST(StageWorkerPool, EveryChunkRunsOnceOnRunnersBelowTheLimit) {
    struct Case {
        uint32_t threads;
        int32_t chunks;
        uint32_t limit;  // runner indexes stay below min(threads, chunks), 0 threads as 1
    };
    const Case cases[] = {
        {1, 10, 1}, {0, 5, 1}, {2, 1, 1}, {16, 3, 3}, {4, 4, 4}, {4, 100, 4}, {15, 64, 15},
    };
    StageWorkerPool pool;
    for (const Case& c : cases) {
        StageRecord record(c.chunks);
        record.Run(pool, c.threads);
        EXPECT_TRUE(record.Check(c.limit)) << c.threads << " threads, " << c.chunks << " chunks";
        EXPECT_LE(record.Threads().size(), c.limit);
    }
    // The caller is one of the runners, so a stage never needs more threads of the pool.
    EXPECT_LE(pool.GetThreadCount(), 14u);
}

TEST(StageWorkerPool, AStageOfOneThreadRunsOnTheCaller) {
    StageWorkerPool pool;
    StageRecord record(40);
    record.Run(pool, 1);
    EXPECT_TRUE(record.Check(1));
    EXPECT_EQ(record.Threads(), (std::set<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(pool.GetThreadCount(), 0u);
}

TEST(StageWorkerPool, ThreadsStartWithTheFirstStageThatWantsThem) {
    StageWorkerPool pool;
    EXPECT_EQ(pool.GetThreadCount(), 0u);
    StageRecord none(0);
    none.Run(pool, 8);
    EXPECT_EQ(pool.GetThreadCount(), 0u);
    StageRecord record(8);
    record.Run(pool, 4);
    EXPECT_TRUE(record.Check(4));
    EXPECT_EQ(pool.GetThreadCount(), 3u);
}

TEST(StageWorkerPool, ConcurrentCallersEachGetEveryChunkOnce) {
    constexpr int kCallers = 4;
    constexpr int kStagesEach = 300;
    StageWorkerPool pool;
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            for (int s = 0; s < kStagesEach; ++s) {
                const auto chunks = static_cast<int32_t>(1 + (s * 7 + caller) % 40);
                const auto threads = static_cast<uint32_t>(1 + (s + caller) % 8);
                StageRecord record(chunks);
                record.Run(pool, threads);
                if (!record.Check(std::min<uint32_t>(threads, static_cast<uint32_t>(chunks)))) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(failures.load(), 0);
    // Many stages later the pool still holds no more threads than one stage asked for.
    EXPECT_LE(pool.GetThreadCount(), 7u);
}

// A long stage holds every thread of the pool until the test lets it go; a second caller's
// stage must still finish meanwhile, since its caller runs its chunks itself.
TEST(StageWorkerPool, ACallerDoesNotWaitForAnotherCallersStage) {
    StageWorkerPool pool;
    std::atomic<bool> release{false};
    std::atomic<int32_t> longInside{0};
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::thread longCaller([&] {
        auto hold = [&](int32_t, int32_t) {
            longInside.fetch_add(1);
            while (!release.load() && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        pool.Run(64, 4, hold);
    });
    while (longInside.load() < 1 && Clock::now() < deadline) {
        std::this_thread::yield();
    }
    std::atomic<bool> shortDone{false};
    std::thread shortCaller([&] {
        StageRecord record(20);
        record.Run(pool, 4);
        EXPECT_TRUE(record.Check(4));
        shortDone = true;
    });
    while (!shortDone.load() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(shortDone.load());
    EXPECT_FALSE(release.load());
    release = true;
    shortCaller.join();
    longCaller.join();
}

// A chunk that runs a stage of its own on the pool (as a kernel that runs a kernel object
// does) must not wait for threads that are busy with the stage around it.
TEST(StageWorkerPool, AStageRunFromInsideAStageFinishes) {
    StageWorkerPool pool;
    std::atomic<int32_t> inner{0};
    std::atomic<int32_t> failures{0};
    auto outer = [&](int32_t, int32_t) {
        StageRecord record(6);
        record.Run(pool, 4);
        inner.fetch_add(1);
        if (!record.Check(4)) {
            failures.fetch_add(1);
        }
    };
    pool.Run(16, 4, outer);
    EXPECT_EQ(inner.load(), 16);
    EXPECT_EQ(failures.load(), 0);
}

TEST(StageWorkerPool, PoolsMadeAndDestroyedOneAfterAnotherLeaveNoThread) {
    const size_t threadsBefore = qv::test::ProcessThreadCount();
    for (int i = 0; i < 100; ++i) {
        auto pool = std::make_unique<StageWorkerPool>();
        StageRecord record(12);
        record.Run(*pool, 1 + static_cast<uint32_t>(i % 6));
        ASSERT_TRUE(record.Check(6));
        // Destroyed right after the stage, while its threads may still look for more.
    }
    EXPECT_LE(qv::test::ThreadCountDownTo(threadsBefore), threadsBefore);
}

}  // namespace
