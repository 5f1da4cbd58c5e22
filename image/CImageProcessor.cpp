/*
 * Drives one processor over two images whose tile lists match by position. Process chooses between
 * two threaded ways: bands of rows when the processor can split a tile, otherwise one controller
 * job for each tile pair. RunInline does the same work on the calling thread alone. All three skip
 * unwanted pairs through PairWanted and pass the source tile's ready flag on once the pair is
 * done; for controller jobs the controller does that.
 */
#include "image/CImageProcessor.h"

#include <algorithm>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

#include "image/CImageProcessorThreadController.h"
#include "image/RowBands.h"
#include "image/TileWorkerPool.h"

namespace ui::image {

namespace {

// Without onlyReady an unready source tile is processed too, and its target then ends up not
// ready.
bool PairWanted(const CImageTile& source, const CImageTile& target, bool onlyReady) {
    return !onlyReady || (source.ready && !target.ready);
}

// The bands of one run and what its threads share. Every thread makes and frees its own
// job data, so that the threads do that at once rather than the calling thread for all.
struct BandRun {
    CImageProcessor* processor = nullptr;
    const CImage* source = nullptr;
    const CImage* target = nullptr;
    const void* parameter = nullptr;
    RowBands* bands = nullptr;
};

// Runs once on each participating thread, so the job data stays local to that thread while the
// bands are shared. The null stop flag means the run cannot be cut short.
void RunBands(void* context) {
    auto& run = *static_cast<BandRun*>(context);
    void* jobData = run.processor->CreateJobData(*run.source, *run.target, run.parameter);
    run.bands->Run(*run.processor, jobData, nullptr);
    run.processor->FreeJobData(jobData);
}

}  // namespace

// With 8 processors, 3 tiles give 3 threads and 20 give 8. A reported 0 processors counts as 1,
// and no tiles give 0.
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
    // The tiles run one after another, so a single job data object can serve them all.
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
    // One object for each thread is enough, since no more tile jobs than that run at once. The
    // controller frees them when it goes out of scope.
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

void CImageProcessor::ProcessBands(RowBands& bands, const CImage& source, const CImage& target,
                                   const void* parameter, int32_t maxThreads) {
    // The run lives on this stack frame, which works because RunTogether returns only after every
    // thread has left RunBands.
    BandRun run{this, &source, &target, parameter, &bands};
    TileWorkerPool::Shared().RunTogether(&RunBands, &run,
                                         static_cast<size_t>(bands.ThreadsWanted(maxThreads)));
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
    // INT32_MAX lifts the limit by tile count, because one large tile can keep several threads
    // busy: 1 tile on 8 processors may use 8 threads.
    ProcessBands(bands, source, target, parameter,
                 ProcessThreadCount(std::thread::hardware_concurrency(), INT32_MAX));
    // Flags change only after all bands are made, as a target tile is incomplete until its last
    // band. The pairs were moved into bands, so they are read back from there.
    for (const RowBands::Pair& pair : bands.Pairs())
        pair.target->ready = pair.source->ready;
}

}  // namespace ui::image
