#include "image/CImageProcessor.h"

#include <algorithm>
#include <atomic>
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
constexpr int64_t kPixelsPerThread = int64_t{1} << 16;

struct RowBand {
    const CImageTile* source;
    CImageTile* target;
    int32_t firstRow;
    int32_t endRow;
};

// The bands of one run and what its threads share; the pool tasks take job data objects in
// turn, the calling thread the first.
struct BandRun {
    CImageProcessor* processor = nullptr;
    std::vector<RowBand> bands;
    std::vector<void*> jobData;
    std::atomic<size_t> nextBand{0};
    std::atomic<size_t> nextJobData{1};
    std::mutex mutex;
    std::condition_variable done;
    int32_t tasksLeft = 0;  // guarded by mutex
};

void RunBands(BandRun& run, void* jobData) {
    for (size_t i = run.nextBand.fetch_add(1); i < run.bands.size();
         i = run.nextBand.fetch_add(1)) {
        const RowBand& band = run.bands[i];
        run.processor->ProcessTileRows(*band.source, *band.target, jobData, band.firstRow,
                                       band.endRow);
    }
}

// A pool thread's share; the run may end the moment the count reaches 0, so nothing of it
// is touched after the lock is let go.
void BandTask(void* context) {
    auto& run = *static_cast<BandRun*>(context);
    RunBands(run, run.jobData[run.nextJobData.fetch_add(1)]);
    const std::lock_guard lock(run.mutex);
    --run.tasksLeft;
    run.done.notify_all();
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
    std::vector<std::pair<const CImageTile*, CImageTile*>> pairs;
    int64_t pixels = 0;
    for (int32_t i = 0; i < source.TileCount(); ++i) {
        CImageTile* s = source.GetTile(i);
        CImageTile* t = target.GetTile(i);
        if (!PairWanted(*s, *t, onlyReady))
            continue;
        pairs.emplace_back(s, t);
        pixels += int64_t{t->Width()} * t->Height();
        for (int32_t y = 0; y < t->Height(); y += kBandRows)
            run.bands.push_back({s, t, y, std::min(t->Height(), y + kBandRows)});
    }
    if (pairs.empty())
        return;
    const int64_t wanted = std::max<int64_t>(1, pixels / kPixelsPerThread);
    const int32_t threads = ProcessThreadCount(
        std::thread::hardware_concurrency(),
        static_cast<int32_t>(std::min<int64_t>(wanted, static_cast<int64_t>(run.bands.size()))));
    for (int32_t i = 0; i < threads; ++i)
        run.jobData.push_back(CreateJobData(source, target, parameter));
    for (int32_t i = 1; i < threads; ++i) {
        {
            const std::lock_guard lock(run.mutex);
            ++run.tasksLeft;
        }
        if (!TileWorkerPool::Shared().RunTask(&BandTask, &run)) {
            // The threads there share the bands out without this one.
            const std::lock_guard lock(run.mutex);
            --run.tasksLeft;
            break;
        }
    }
    RunBands(run, run.jobData[0]);
    {
        std::unique_lock lock(run.mutex);
        run.done.wait(lock, [&] { return run.tasksLeft == 0; });
    }
    for (void* data : run.jobData)
        FreeJobData(data);
    for (const auto& [s, t] : pairs)
        t->ready = s->ready;
}

}  // namespace ui::image
