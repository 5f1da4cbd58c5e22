/*
 * Checks how a processor's work is spread over tiles and threads, and how the thread controller
 * queues, recycles and stops tile jobs. A recording processor stands in for real image work: it
 * marks target pixels with the source tile's index and notes threads, job data and order. Tests
 * run it through Process, which may use several threads, or through RunInline, and expect the same
 * treatment of ready flags from both. The controller tests queue tiles by hand under a job id that
 * also serves as the owner key, and use a manual timer where a tile really has to start.
 */
#include "image/CImageProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "image/CImageProcessorThreadController.h"
#include "image/tests/TestImages.h"
#include "platform/services/tests/ManualTimerService.h"

namespace ui::image {
namespace {

using test::PixelImage;

// Writes the tile's index into every target byte and records what it was given.
class RecordingProcessor : public CImageProcessor {
public:
    // Hands out one counter for each call, so the length of the list tells how many job data were
    // made.
    void* CreateJobData(const CImage&, const CImage&, const void*) override {
        std::lock_guard<std::mutex> lock(mutex);
        return &data.emplace_back(0);
    }
    // The counter stays in the list and only the call is counted, so tests can still read its
    // value after the run.
    void FreeJobData(void* jobData) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++freed;
        EXPECT_NE(jobData, nullptr);
    }
    void ProcessTile(const CImageTile& source, CImageTile& target, void* jobData,
                     const StopFlag*) override {
        auto* counter = static_cast<int*>(jobData);
        // Left as a plain int and changed outside the lock on purpose: a lock or an atomic would
        // hide two tiles sharing one job data.
        ++*counter;  // two tiles at once on one job data would race here
        for (int32_t y = 0; y < target.Height(); ++y)
            for (int32_t x = 0; x < target.Width() * 3; ++x)
                target.pixels[y * target.GetRowBytes() + x] = static_cast<uint8_t>(source.index);
        // Keeps the tile busy long enough for others to overlap with it. The lock is taken only
        // afterwards, since holding it here would run the tiles one by one.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --*counter;
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        processed.push_back(source.index);
    }

    // Guards the four members below against the worker threads; the tests read them without it
    // once the run has returned.
    std::mutex mutex;
    // A list, because its elements stay in place when more are added, and the processor holds
    // pointers to them as job data.
    std::list<int> data;
    int freed = 0;
    std::set<std::thread::id> threads;
    std::vector<int32_t> processed;
};

// One row of 8 x 8 tiles, so a tile's index is also its column.
std::unique_ptr<PixelImage<RRGGBB8Info>> Source(int32_t columns) {
    return test::MakeTiledImage<RRGGBB8Info>(8 * columns, 8, 8, 8,
                                             [](int32_t, int32_t, int32_t) { return uint8_t{0}; });
}

TEST(ImageProcessorTest, ProcessUsesOneThreadAndJobDataPerTileUpToTheProcessorCount) {
    if (std::thread::hardware_concurrency() < 3)
        GTEST_SKIP() << "needs three logical processors";
    auto source = Source(3);
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 1024, 1024);
    RecordingProcessor processor;
    processor.Process(*source, *target, nullptr, false);
    EXPECT_EQ(processor.data.size(), 3u);
    EXPECT_EQ(processor.freed, 3);
    EXPECT_EQ(processor.processed.size(), 3u);
    // With several tiles the calling thread processes none itself; it just waits for the others.
    EXPECT_FALSE(processor.threads.count(std::this_thread::get_id()));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(target->GetTile(i)->pixels[0], i);
    EXPECT_TRUE(target->AreAllTilesReady());
}

TEST(ImageProcessorTest, ASingleTileRunsOnTheCallingThread) {
    auto source = Source(1);
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 1024, 1024);
    RecordingProcessor processor;
    processor.Process(*source, *target, nullptr, false);
    EXPECT_EQ(processor.data.size(), 1u);
    EXPECT_EQ(processor.freed, 1);
    // Handing a single tile to another thread would gain nothing, so the caller's own thread is
    // the only one seen.
    EXPECT_EQ(processor.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_TRUE(target->GetTile(0)->ready);
}

TEST(ImageProcessorTest, ManyTilesShareTheJobDataWithoutOverlap) {
    auto source = Source(40);
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 1024, 1024);
    RecordingProcessor processor;
    processor.Process(*source, *target, nullptr, false);
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1. With 8
    // processors the 40 tiles share 8 job data.
    const size_t threads = std::min<size_t>(40, std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(processor.data.size(), threads);
    EXPECT_EQ(processor.processed.size(), 40u);
    // Each tile raises its counter and lowers it again, so a value other than 0 means that updates
    // were lost to an overlap.
    for (int counter : processor.data)
        EXPECT_EQ(counter, 0);
}

TEST(ImageProcessorTest, ReadyFlagsFollowTheSourceTiles) {
    // Both ways of running have to agree, so the same checks cover them in turn.
    for (bool threaded : {false, true}) {
        auto source = Source(4);
        auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 1024, 1024);
        source->GetTile(1)->ready = false;
        RecordingProcessor processor;
        if (threaded)
            processor.Process(*source, *target, nullptr, false);
        else
            processor.RunInline(*source, *target, nullptr, false);
        EXPECT_EQ(processor.processed.size(), 4u);  // the unready source tile too ...
        EXPECT_FALSE(target->GetTile(1)->ready);    // ... whose flag the target takes
        EXPECT_TRUE(target->GetTile(0)->ready);

        // Only ready: tile 1 (source not ready) and tile 0 (target ready) are skipped.
        target->GetTile(2)->ready = false;
        RecordingProcessor again;
        if (threaded)
            again.Process(*source, *target, nullptr, true);
        else
            again.RunInline(*source, *target, nullptr, true);
        // Tile 3 is left out for the same reason as tile 0: the first run made its target ready.
        // That leaves tile 2.
        EXPECT_EQ(again.processed, std::vector<int32_t>{2});
        EXPECT_TRUE(target->GetTile(2)->ready);
        EXPECT_FALSE(target->GetTile(1)->ready);
    }
}

TEST(ImageProcessorTest, OnlyReadyWithEveryTargetReadyRunsNothing) {
    auto source = Source(3);
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 1024, 1024);
    target->SetTilesReady(true);
    // If the source's flag were still copied for skipped tiles, target tile 0 would lose its ready
    // state and the last check would fail.
    source->GetTile(0)->ready = false;
    RecordingProcessor processor;
    processor.Process(*source, *target, nullptr, true);
    EXPECT_TRUE(processor.processed.empty());
    EXPECT_TRUE(target->AreAllTilesReady());
}

TEST(ImageProcessorTest, MissingTargetTilesRaiseOutOfRange) {
    auto source = Source(3);
    auto target = test::MakeTiledImage<RRGGBB8Info>(
        8, 8, 8, 8, [](int32_t, int32_t, int32_t) { return uint8_t{0}; });
    RecordingProcessor inline_;
    // Three source tiles meet a single target tile, so the lookup of the second target fails.
    EXPECT_THROW(inline_.RunInline(*source, *target, nullptr, false), std::out_of_range);
    EXPECT_EQ(inline_.freed, 1);  // the job data is freed all the same
    RecordingProcessor threaded;
    EXPECT_THROW(threaded.Process(*source, *target, nullptr, false), std::out_of_range);
    // How many job data were made depends on the processor count, so the test compares the two
    // numbers instead of expecting a fixed one.
    EXPECT_EQ(threaded.freed, static_cast<int>(threaded.data.size()));
}

TEST(ImageProcessorTest, ASourceWithoutTiles) {
    PixelImage<RRGGBB8Info> empty;
    RecordingProcessor inline_;
    inline_.RunInline(empty, empty, nullptr, false);
    EXPECT_EQ(inline_.data.size(), 1u);  // made and freed, nothing processed
    EXPECT_EQ(inline_.freed, 1);
    RecordingProcessor threaded;
    // Without tiles no thread is wanted, so no job data is made here, whereas the inline run makes
    // its one before it looks at the tiles.
    threaded.Process(empty, empty, nullptr, false);
    EXPECT_TRUE(threaded.data.empty());
    EXPECT_TRUE(threaded.processed.empty());
}

TEST(ImageProcessorTest, ThreadCountOfAPlatformReportingNoProcessorsIsOne) {
    struct Case {
        uint32_t processors;
        int32_t tiles, threads;
    } cases[] = {
        {8, 3, 3}, {8, 1, 1}, {8, 40, 8},
        {8, 0, 0}, {0, 5, 1},  // 0 would start nothing and wait for ever
        {0, 0, 0},
    };
    // The result is the smaller of the two numbers, with the processors raised to at least 1: 8
    // and 40 give 8, 0 and 5 give 1. No tiles still give 0.
    for (const Case& c : cases)
        EXPECT_EQ(ProcessThreadCount(c.processors, c.tiles), c.threads)
            << c.processors << " processors, " << c.tiles << " tiles";
}

TEST(ImageProcessorThreadControllerTest, JobIdsCountUpAcrossControllers) {
    CImageProcessorThreadController first;
    CImageProcessorThreadController second;
    const int64_t a = first.CreateJob(nullptr);
    const int64_t b = second.CreateJob(nullptr);
    EXPECT_EQ(b, a + 1);
    // Only a lower bound, because tests that ran earlier in the same process may have used up ids.
    EXPECT_GE(a, 2);
}

TEST(ImageProcessorThreadControllerTest, TheFirstJobOfAProcessIsTwo) {
    // A fresh process, so that no other test made a job before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child shares no memory with the test, so the comparison is made there and comes back as
    // the exit code.
    EXPECT_EXIT(
        {
            CImageProcessorThreadController controller;
            std::exit(controller.CreateJob(nullptr) == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ImageProcessorThreadControllerTest, ClearPendingLeavesQueuedEntriesUntilStopAll) {
    auto source = Source(3);
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 1024, 1024);
    CImageProcessorThreadController controller;
    const int64_t id = controller.CreateJob(nullptr);
    const auto owner = static_cast<qv::util::OwnerKey>(id);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(
            controller.QueueTileJob(id, source->GetTile(i), target->GetTile(i), false, true));
    // Kept just to compare addresses later, which shows whether a job object is used again.
    std::set<qv::util::CThreadObject*> handedOut;
    for (int32_t i = 0; i < 3; ++i)
        handedOut.insert(controller.PendingAt(i, owner));
    // The entries are still queued and not finished, so clearing must leave them; after StopAll
    // the same call removes them.
    controller.ClearPending();
    EXPECT_EQ(controller.PendingCount(owner), 3);
    controller.StopAll();
    controller.ClearPending();
    EXPECT_EQ(controller.PendingCount(owner), 0);
    // The tile jobs were recycled: the next ones come from the pool.
    const int64_t next = controller.CreateJob(nullptr);
    controller.QueueTileJob(next, source->GetTile(0), target->GetTile(0), false, true);
    EXPECT_TRUE(handedOut.count(controller.PendingAt(0, static_cast<qv::util::OwnerKey>(next))));
    // The same source tile of the same run is the same tile job.
    EXPECT_FALSE(
        controller.QueueTileJob(next, source->GetTile(0), target->GetTile(0), false, true));
    // Ends the job still queued while its tiles exist.
    controller.StopAll();
}

// Spins until it is asked to stop, so a test decides when the tile ends.
class StoppableProcessor : public CImageProcessor {
public:
    void* CreateJobData(const CImage&, const CImage&, const void*) override { return nullptr; }
    void FreeJobData(void*) override {}
    // Raises started first, so that the test knows the tile is inside its work. The limit of 20
    // seconds lets the test end with a failure rather than hang if the stop request does not
    // arrive.
    void ProcessTile(const CImageTile&, CImageTile&, void*, const StopFlag* stop) override {
        started = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!StopRequested(stop) && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    }
    // Atomic, since the tile's thread writes it while the test's thread polls it.
    std::atomic<bool> started{false};
};

TEST(ImageProcessorThreadControllerTest, ATileStoppedHalfWayIsNotReady) {
    // Declared before the controller, so it is destroyed after it.
    qv::platform::test::ManualTimerService timers;  // the controller's timer starts its tiles
    auto source = Source(1);
    auto target = test::MakeScaledTarget<RRGGBB8Info>(*source, 1024, 1024);
    StoppableProcessor processor;
    CImageProcessorThreadController controller;
    controller.SetMaxThreads(1);
    const int64_t id = controller.CreateJob(&processor);
    controller.QueueTileJob(id, source->GetTile(0), target->GetTile(0), false, true);
    controller.WaitForOwner(false, static_cast<qv::util::OwnerKey>(id));
    // The tile must be running before StopAll; otherwise a tile that had not begun would be
    // dropped and the half-way case would go untested.
    ASSERT_TRUE(
        timers.AdvanceUntil([&] { return processor.started.load(); }, std::chrono::seconds(20)));
    controller.StopAll();  // asks the tile to stop, waits for it and collects it
    EXPECT_TRUE(source->GetTile(0)->ready);
    // A finished tile would have taken the source's flag, which is true; a stopped one must not,
    // since its pixels are incomplete.
    EXPECT_FALSE(target->GetTile(0)->ready);
}

}  // namespace
}  // namespace ui::image
