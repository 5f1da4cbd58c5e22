#include "ui/viewer/CImageScaleDown.h"

#include <algorithm>

CImageScaleDown::CImageScaleDown(int32_t maxThreads)
    : rgbProcessor(std::make_unique<RgbProcessor>()),
      rgbaProcessor(std::make_unique<RgbaProcessor>()),
      maxThreads(std::max(maxThreads, 1)) {
    controller.AddHandler(this);
}

CImageScaleDown::~CImageScaleDown() {
    DropJob();
    controller.RemoveHandler(this);
}

void CImageScaleDown::DropJob() {
    // Tiles that finish while the job is stopped reach OnFinished; busy keeps them from
    // reporting a job whose other tiles were stopped half-way.
    busy.exchange(1);
    controller.StopAll();
    controller.RemoveJob(currentJob);
    currentJob = 0;
    controller.ClearPending();
    busy.exchange(0);
}

bool CImageScaleDown::ScaleDown(ui::image::CImage* source, ui::image::CImage* target,
                                int32_t ratio) {
    if (source == nullptr || target == nullptr)
        return false;
    DropJob();
    const int32_t threads = std::max(std::min(maxThreads, source->TileCount()), 1);
    controller.SetMaxThreads(threads);
    ui::image::CImageProcessor* processor = rgbProcessor.get();
    if (source->channels == 4)
        processor = rgbaProcessor.get();
    const int64_t id = controller.CreateJob(processor);
    for (int32_t i = 0; i < threads; ++i)
        controller.AddJobData(id, processor->CreateJobData(*source, *target, &ratio));
    currentJob = id;
    target->SetTilesReady(false);
    for (int32_t i = 0; i < source->TileCount(); ++i) {
        ui::image::CImageTile* s = source->GetTile(i);
        ui::image::CImageTile* t = target->GetTile(i);
        if (!t->ready)
            controller.QueueTileJob(id, s, t, false, true);
    }
    return true;
}

bool CImageScaleDown::WaitForJob(bool wait) {
    if (currentJob == 0)
        return false;
    controller.WaitForOwner(wait, static_cast<qv::util::OwnerKey>(currentJob));
    return true;
}

void CImageScaleDown::Cancel() {
    DropJob();
}

bool CImageScaleDown::OnFinished(qv::util::CThreadController* controllerOfJob,
                                 qv::util::CThreadObject*) {
    if (!controllerOfJob->HasPending(0) && !controllerOfJob->HasRunning(0) && busy.load() == 0 &&
        onComplete)
        onComplete();
    return true;
}
