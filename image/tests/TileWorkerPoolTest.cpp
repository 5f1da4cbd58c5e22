#include "image/TileWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "image/CScaleDownBilinearProcessor.h"
#include "image/tests/TestImages.h"

namespace ui::image {
namespace {

using test::PixelTile;

// The pool hands its procedures an entry; these jobs carry their number in its place.
std::mutex gOrderLock;
std::vector<intptr_t> gOrder;
std::atomic<int> gRunning{0};
std::atomic<int> gMostAtOnce{0};

void RecordJob(qv::util::CThreadEntryStoppable* entry) {
    const int now = ++gRunning;
    gMostAtOnce = std::max(gMostAtOnce.load(), now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        const std::lock_guard lock(gOrderLock);
        gOrder.push_back(reinterpret_cast<intptr_t>(entry));
    }
    --gRunning;
}

void WaitForJobs(TileWorkerPool& pool, uint64_t count) {
    uint64_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen < count && std::chrono::steady_clock::now() < deadline) {
        seen = pool.WaitForFinish(seen, std::chrono::milliseconds(100));
    }
    ASSERT_EQ(seen, count);
}

TEST(TileWorkerPoolTest, OneThreadRunsTheJobsInTheOrderTheyCame) {
    gOrder.clear();
    {
        TileWorkerPool pool(1);
        for (intptr_t i = 1; i <= 6; ++i) {
            ASSERT_TRUE(pool.Run(RecordJob, reinterpret_cast<qv::util::CThreadEntryStoppable*>(i)));
        }
        WaitForJobs(pool, 6);
        EXPECT_EQ(pool.GetThreadCount(), 1u);
    }
    EXPECT_EQ(gOrder, (std::vector<intptr_t>{1, 2, 3, 4, 5, 6}));
}

TEST(TileWorkerPoolTest, ThreadsStayAndNeverPassTheCap) {
    gMostAtOnce = 0;
    TileWorkerPool pool(3);
    for (int round = 0; round < 5; ++round) {
        for (intptr_t i = 0; i < 8; ++i) {
            ASSERT_TRUE(pool.Run(RecordJob, nullptr));
        }
        WaitForJobs(pool, 8u * (round + 1));
    }
    EXPECT_LE(pool.GetThreadCount(), 3u);
    EXPECT_GE(pool.GetThreadCount(), 1u);
    EXPECT_LE(gMostAtOnce.load(), 3);
    EXPECT_EQ(pool.GetFinishedCount(), 40u);
}

void CountTask(void* context) {
    const int now = ++gRunning;
    gMostAtOnce = std::max(gMostAtOnce.load(), now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++*static_cast<std::atomic<int>*>(context);
    --gRunning;
}

// Tasks handed over at once all run, each once, on no more threads than the cap, beside
// jobs handed over one by one; handing over none queues nothing.
TEST(TileWorkerPoolTest, TasksHandedOverAtOnceAllRunWithinTheCap) {
    gMostAtOnce = 0;
    std::atomic<int> runs{0};
    TileWorkerPool pool(4);
    EXPECT_EQ(pool.RunTasks(CountTask, &runs, 0), 0u);
    EXPECT_EQ(pool.RunTasks(CountTask, &runs, 9), 9u);
    ASSERT_TRUE(pool.RunTask(CountTask, &runs));
    ASSERT_TRUE(pool.Run(RecordJob, nullptr));
    EXPECT_EQ(pool.RunTasks(CountTask, &runs, 3), 3u);
    WaitForJobs(pool, 14);
    EXPECT_EQ(runs.load(), 13);
    EXPECT_LE(pool.GetThreadCount(), 4u);
    EXPECT_GE(pool.GetThreadCount(), 2u);  // nine waiting jobs start more than one thread
    EXPECT_LE(gMostAtOnce.load(), 4);
}

// Work shared out by an atomic counter, as RunTogether's callers share theirs.
struct SharedWork {
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<int> runs{0};
    int items = 0;
};

void TakeItems(void* context) {
    auto& work = *static_cast<SharedWork*>(context);
    ++work.runs;
    while (work.next.fetch_add(1) < work.items) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++work.done;
    }
}

void HoldUntilReleased(void* context) {
    auto& release = *static_cast<std::atomic<bool>*>(context);
    while (!release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The calling thread takes its share beside the pool's threads; when the pool has no thread
// to spare it does all of the work alone, returns without waiting for the pool, and the
// helper the pool comes to later skips the work that is done.
TEST(TileWorkerPoolTest, RunTogetherWorksOnTheCallingThreadAndSkipsLateHelpers) {
    TileWorkerPool pool(4);
    SharedWork shared;
    shared.items = 40;
    pool.RunTogether(TakeItems, &shared, 4);
    EXPECT_EQ(shared.done.load(), 40);
    EXPECT_GE(shared.runs.load(), 1);
    EXPECT_LE(shared.runs.load(), 4);

    TileWorkerPool busy(1);
    std::atomic<bool> release{false};
    ASSERT_TRUE(busy.RunTask(HoldUntilReleased, &release));
    SharedWork alone;
    alone.items = 10;
    busy.RunTogether(TakeItems, &alone, 3);
    EXPECT_EQ(alone.done.load(), 10);
    EXPECT_EQ(alone.runs.load(), 1);  // the pool's only thread is held
    release = true;
    WaitForJobs(busy, 3);  // the held task and the two helpers, which found the work done
    EXPECT_EQ(alone.runs.load(), 1);

    SharedWork none;
    pool.RunTogether(TakeItems, &none, 0);  // no threads asked for: the caller's run alone
    EXPECT_EQ(none.runs.load(), 1);
}

// Work of which the calling thread's share fails: the call ends with the failure only once
// no helper is inside the work any more.
struct FailingWork {
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> inside{0};
    std::atomic<int> helperRuns{0};
};

void FailOnTheCaller(void* context) {
    auto& work = *static_cast<FailingWork*>(context);
    if (std::this_thread::get_id() == work.caller) {
        // Long enough for the helpers to be inside.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        throw std::runtime_error("share failed");
    }
    ++work.inside;
    ++work.helperRuns;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --work.inside;
}

TEST(TileWorkerPoolTest, RunTogetherWaitsForItsHelpersWhenTheCallersShareFails) {
    TileWorkerPool pool(3);
    FailingWork work;
    EXPECT_THROW(pool.RunTogether(FailOnTheCaller, &work, 3), std::runtime_error);
    EXPECT_EQ(work.inside.load(), 0);
    EXPECT_LE(work.helperRuns.load(), 2);
}

TEST(TileWorkerPoolTest, WaitingForAFinishReturnsAtOnceWhenOneWasMissed) {
    TileWorkerPool pool(1);
    ASSERT_TRUE(pool.Run(RecordJob, nullptr));
    WaitForJobs(pool, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.WaitForFinish(0, std::chrono::seconds(10)), 1u);  // seen 0, count is 1
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(pool.WaitForFinish(1, std::chrono::milliseconds(1)), 1u);  // nothing new
}

// Runs of the preview processors share the pool's threads and give the bytes of the
// one-thread run.
TEST(TileWorkerPoolTest, ProcessorRunsReuseTheSharedThreads) {
    auto source = test::MakeTiledImage<RRGGBB8Info>(
        64, 48, 16, 16, [](int32_t x, int32_t y, int32_t c) { return uint8_t(x * 7 + y * 3 + c); });
    auto threaded = test::MakeScaledTarget<RRGGBB8Info>(*source, 512, 1024);
    auto inline_ = test::MakeScaledTarget<RRGGBB8Info>(*source, 512, 1024);
    using Tile = PixelTile<RRGGBB8Info>;
    CScaleDownBilinearProcessor<Tile, Tile> processor;
    const int32_t half = 512;
    processor.RunInline(*source, *inline_, &half, false);
    processor.Process(*source, *threaded, &half, false);
    const size_t threads = TileWorkerPool::Shared().GetThreadCount();
    for (int run = 0; run < 4; ++run) {
        processor.Process(*source, *threaded, &half, false);
    }
    EXPECT_LE(TileWorkerPool::Shared().GetThreadCount(),
              std::max<size_t>(2, std::thread::hardware_concurrency()));
    EXPECT_GE(TileWorkerPool::Shared().GetThreadCount(), threads);
    for (int32_t i = 0; i < threaded->TileCount(); ++i) {
        const CImageTile* a = threaded->GetTile(i);
        const CImageTile* b = inline_->GetTile(i);
        for (int32_t y = 0; y < a->Height(); ++y) {
            ASSERT_EQ(0, std::memcmp(a->pixels + y * a->GetRowBytes(),
                                     b->pixels + y * b->GetRowBytes(), size_t(a->Width()) * 3))
                << i << " " << y;
        }
    }
}

}  // namespace
}  // namespace ui::image
