#include "ui/viewer/CImageScaleDown.h"

#include <algorithm>
#include <vector>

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
    ui::image::CImageProcessor* processor = rgbProcessor.get();
    if (source->channels == 4)
        processor = rgbaProcessor.get();
    const int64_t id = controller.CreateJob(processor);
    currentJob = id;
    jobProcessor = processor;
    jobSource = source;
    jobTarget = target;
    jobRatio = ratio;
    target->SetTilesReady(false);
    std::vector<ui::image::RowBands::Pair> pairs;
    for (int32_t i = 0; i < source->TileCount(); ++i)
        pairs.push_back({source->GetTile(i), target->GetTile(i)});
    // Every worker takes bands of rows of any tile, so that none idles while one large tile
    // is still being made.
    const int32_t shares =
        controller.QueueRowBands(id, std::move(pairs), maxThreads, *source, *target, &jobRatio);
    controller.SetMaxThreads(std::max(shares, 1));
    return true;
}

bool CImageScaleDown::WaitForJob(bool wait) {
    if (currentJob == 0)
        return false;
    // Waited for anyway, the job is made by this thread too, and the workers a busy machine
    // starts late are not waited for.
    if (ui::image::RowBands* bands = wait ? controller.ClaimRowBands(currentJob) : nullptr) {
        jobProcessor->ProcessBands(*bands, *jobSource, *jobTarget, &jobRatio, maxThreads);
        const std::vector<ui::image::RowBands::Pair>& pairs = bands->Pairs();
        for (size_t i = 0; i < pairs.size(); ++i)
            pairs[i].target->ready = bands->PairDone(i) && pairs[i].source->ready;
        if (onComplete)
            onComplete();
        return true;
    }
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
