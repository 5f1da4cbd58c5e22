#include "image/CImageProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "image/CImageProcessorThreadController.h"
#include "image/RowBands.h"
#include "image/TileWorkerPool.h"

namespace ui::image {

namespace {

bool PairWanted(const CImageTile& source, const CImageTile& target, bool onlyReady) {
    return !onlyReady || (source.ready && !target.ready);
}

// The bands of one run and what its threads share. Every thread makes and frees its own
// job data, so that the threads do that at once rather than the calling thread for all.
struct BandRun {
    CImageProcessor* processor = nullptr;
    CImage* source = nullptr;
    CImage* target = nullptr;
    const void* parameter = nullptr;
    RowBands* bands = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<int32_t> tasksLeft{0};  // changed under mutex, so that a waiter sees its end
};

void RunBands(BandRun& run) {
    void* jobData = run.processor->CreateJobData(*run.source, *run.target, run.parameter);
    run.bands->Run(*run.processor, jobData, nullptr);
    run.processor->FreeJobData(jobData);
}

// A pool thread's share; the run may end the moment the count reaches 0, so nothing of it
// is touched after the lock is let go.
void BandTask(void* context) {
    auto& run = *static_cast<BandRun*>(context);
    RunBands(run);
    const std::lock_guard lock(run.mutex);
    --run.tasksLeft;
    run.done.notify_all();
}

// The other threads end their last bands within about one band's time of the calling
// thread; waiting that long without sleeping saves the wake-up.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(500);

void WaitForTasks(BandRun& run) {
    const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    while (run.tasksLeft.load(std::memory_order_acquire) != 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    std::unique_lock lock(run.mutex);
    run.done.wait(lock, [&] { return run.tasksLeft.load() == 0; });
}

}  // namespace

int32_t ProcessThreadCount(uint32_t logicalProcessors, int32_t tileCount) {
    const int64_t processors = std::max(1u, logicalProcessors);
    return static_cast<int32_t>(std::clamp<int64_t>(tileCount, 0, processors));
}

void CImageProcessor::RunInline(CImage& source, CImage& target, const void* parameter,
                                bool onlyReady) {
    void* jobData = CreateJobData(source, target, parameter);
    // Freed also when a missing target tile ends the run.
    struct Release {
        CImageProcessor* processor;
        void* data;
        ~Release() { processor->FreeJobData(data); }
    } release{this, jobData};
    for (int32_t i = 0; i < source.TileCount(); ++i) {
        CImageTile* s = source.GetTile(i);
        CImageTile* t = target.GetTile(i);
        if (!PairWanted(*s, *t, onlyReady))
            continue;
        ProcessTile(*s, *t, jobData, nullptr);
        t->ready = s->ready;
    }
}

void CImageProcessor::Process(CImage& source, CImage& target, const void* parameter,
                              bool onlyReady) {
    if (SplitsTileRows()) {
        ProcessRowBands(source, target, parameter, onlyReady);
        return;
    }
    CImageProcessorThreadController controller;
    const int32_t count = source.TileCount();
    const int32_t threads = ProcessThreadCount(std::thread::hardware_concurrency(), count);
    controller.SetMaxThreads(threads);
    const int64_t jobId = controller.CreateJob(this);
    for (int32_t i = 0; i < threads; ++i)
        controller.AddJobData(jobId, CreateJobData(source, target, parameter));
    for (int32_t i = 0; i < count; ++i) {
        CImageTile* s = source.GetTile(i);
        CImageTile* t = target.GetTile(i);
        if (PairWanted(*s, *t, onlyReady))
            controller.QueueTileJob(jobId, s, t, false, true);
    }
    if (threads == 1)
        controller.RunPendingInline(false);
    else
        controller.WaitForOwner(true, static_cast<qv::util::OwnerKey>(jobId));
}

void CImageProcessor::ProcessRowBands(CImage& source, CImage& target, const void* parameter,
                                      bool onlyReady) {
    std::vector<RowBands::Pair> pairs;
    for (int32_t i = 0; i < source.TileCount(); ++i) {
        CImageTile* s = source.GetTile(i);
        CImageTile* t = target.GetTile(i);
        if (PairWanted(*s, *t, onlyReady))
            pairs.push_back({s, t});
    }
    if (pairs.empty())
        return;
    RowBands bands(std::move(pairs));
    BandRun run;
    run.processor = this;
    run.source = &source;
    run.target = &target;
    run.parameter = parameter;
    run.bands = &bands;
    const int32_t threads =
        bands.ThreadsWanted(ProcessThreadCount(std::thread::hardware_concurrency(), INT32_MAX));
    // Handed over at once: one by one, the pool's waiting threads would contend for its
    // lock with every further hand-over.
    const auto helpers = static_cast<size_t>(threads - 1);
    {
        const std::lock_guard lock(run.mutex);
        run.tasksLeft += static_cast<int32_t>(helpers);
    }
    if (const size_t queued = TileWorkerPool::Shared().RunTasks(&BandTask, &run, helpers);
        queued < helpers) {
        // The threads there share the bands out without the missing ones.
        const std::lock_guard lock(run.mutex);
        run.tasksLeft -= static_cast<int32_t>(helpers - queued);
    }
    RunBands(run);
    WaitForTasks(run);
    for (const RowBands::Pair& pair : bands.Pairs())
        pair.target->ready = pair.source->ready;
}

}  // namespace ui::image
