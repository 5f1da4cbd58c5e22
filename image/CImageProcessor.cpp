#include "image/CImageProcessor.h"

#include <algorithm>
#include <thread>

#include "image/CImageProcessorThreadController.h"

namespace ui::image {

namespace {

bool PairWanted(const CImageTile& source, const CImageTile& target, bool onlyReady) {
    return !onlyReady || (source.ready && !target.ready);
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

}  // namespace ui::image
