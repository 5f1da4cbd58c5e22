#include "image/CImageProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "image/CImageProcessorThreadController.h"
#include "image/TileWorkerPool.h"

namespace ui::image {

namespace {

bool PairWanted(const CImageTile& source, const CImageTile& target, bool onlyReady) {
    return !onlyReady || (source.ready && !target.ready);
}

// Target rows of one band: enough work to outweigh handing it out, few enough that a run's
// bands outnumber its threads many times over.
constexpr int32_t kBandRows = 64;
// Target pixels per thread below which another thread costs more than it saves.
constexpr int64_t kPixelsPerThread = int64_t{1} << 14;

struct RowBand {
    const CImageTile* source;
    CImageTile* target;
    int32_t firstRow;
    int32_t endRow;
};

// The bands of one run and what its threads share. Every thread makes and frees its own
// job data, so that the threads do that at once rather than the calling thread for all.
struct BandRun {
    CImageProcessor* processor = nullptr;
    CImage* source = nullptr;
    CImage* target = nullptr;
    const void* parameter = nullptr;
    std::vector<RowBand> bands;
    std::atomic<size_t> nextBand{0};
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<int32_t> tasksLeft{0};  // changed under mutex, so that a waiter sees its end
};

void RunBands(BandRun& run) {
    void* jobData = run.processor->CreateJobData(*run.source, *run.target, run.parameter);
    for (size_t i = run.nextBand.fetch_add(1); i < run.bands.size();
         i = run.nextBand.fetch_add(1)) {
        const RowBand& band = run.bands[i];
        run.processor->ProcessTileRows(*band.source, *band.target, jobData, band.firstRow,
                                       band.endRow);
    }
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
    BandRun run;
    run.processor = this;
    run.source = &source;
    run.target = &target;
    run.parameter = parameter;
    std::vector<std::pair<const CImageTile*, CImageTile*>> pairs;
    int64_t pixels = 0;
    for (int32_t i = 0; i < source.TileCount(); ++i) {
        CImageTile* s = source.GetTile(i);
        CImageTile* t = target.GetTile(i);
        if (PairWanted(*s, *t, onlyReady))
            pairs.emplace_back(s, t);
    }
    if (pairs.empty())
        return;
    // Down each column of tiles in turn: the tiles of one column share their column layout,
    // which a thread's job data then keeps from one band to its next.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first->left < b.first->left; });
    for (const auto& [s, t] : pairs) {
        pixels += int64_t{t->Width()} * t->Height();
        for (int32_t y = 0; y < t->Height(); y += kBandRows)
            run.bands.push_back({s, t, y, std::min(t->Height(), y + kBandRows)});
    }
    const int64_t wanted = std::max<int64_t>(1, pixels / kPixelsPerThread);
    const int32_t threads = ProcessThreadCount(
        std::thread::hardware_concurrency(),
        static_cast<int32_t>(std::min<int64_t>(wanted, static_cast<int64_t>(run.bands.size()))));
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
    for (const auto& [s, t] : pairs)
        t->ready = s->ready;
}

}  // namespace ui::image
