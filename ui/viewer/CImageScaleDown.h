#pragma once
// Makes a scaled-down copy of a view image in the background: the bilinear processor's bands
// of target rows, shared out to up to four worker threads (or the count given; fewer for a
// small image), each taking the next band of any tile until none is left, and a completion
// callback on the user-interface thread when the last tile is done. Only one job is current: a new
// request or a cancellation stops and drops the previous one, whose callback then never comes, so
// no partly scaled image is ever reported complete.
//
// Threads: every operation, the callback and the handler calls run on the user-interface
// thread; only the tile kernels run on the workers. The owner calls Cancel before it
// destroys the service.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/CThreadHandler.h"
#include "image/CImageProcessorThreadController.h"
#include "image/CScaleDownBilinearProcessor.h"
#include "ui/viewer/CViewImageTile.h"

class CImageScaleDown : public qv::util::CThreadHandler {
public:
    // At most maxThreads workers, and never more than the target has bands of rows.
    explicit CImageScaleDown(int32_t maxThreads = 4);
    CImageScaleDown(const CImageScaleDown&) = delete;
    CImageScaleDown& operator=(const CImageScaleDown&) = delete;
    ~CImageScaleDown() override;

    // Ends the previous job (its running workers are asked to stop and waited for, its
    // pending ones dropped) and queues every tile of target, marked not ready, to be scaled
    // from the same tile of source at ratio / 1024; each target tile is marked ready once
    // all of its rows are made. The target's grid must come from the source's
    // at that ratio. Nothing runs until WaitForJob. False, changing nothing, for a null
    // image.
    bool ScaleDown(ui::image::CImage* source, ui::image::CImage* target, int32_t ratio);
    // False without a current job. Otherwise without wait: makes sure the controller's pump
    // timer runs; with wait: until the job is done, made on this thread and the shared tile
    // workers when none of its workers has started yet, else pumped on this thread. True.
    bool WaitForJob(bool wait);
    // Stops and drops the current job; its callback is not called.
    void Cancel();

    // The current job's id; 0 for none.
    int64_t GetCurrentJob() const { return currentJob; }

    void OnStopped(qv::util::CThreadController*) override {}
    bool MayStart(qv::util::CThreadController*, qv::util::CThreadObject*) override { return true; }
    // Calls onComplete once the job's last tile is collected. Always true.
    bool OnFinished(qv::util::CThreadController*, qv::util::CThreadObject*) override;

    // Set by the owner after each successful ScaleDown.
    std::function<void()> onComplete;

protected:
    // Ends whatever job is current without reporting it.
    void DropJob();

    using RgbProcessor = ui::image::CScaleDownBilinearProcessor<CViewImageTile<RRGGBB8Info>,
                                                                CViewImageTile<RRGGBB8Info>>;
    using RgbaProcessor = ui::image::CScaleDownBilinearProcessor<CViewImageTile<RRGGBBAA8Info>,
                                                                 CViewImageTile<RRGGBBAA8Info>>;
    // Declared before the controller, which frees job data through them.
    std::unique_ptr<RgbProcessor> rgbProcessor;
    std::unique_ptr<RgbaProcessor> rgbaProcessor;
    ui::image::CImageProcessorThreadController controller;
    int64_t currentJob = 0;
    // What the current job scales, for a waited job made on this thread.
    ui::image::CImageProcessor* jobProcessor = nullptr;
    const ui::image::CImage* jobSource = nullptr;
    const ui::image::CImage* jobTarget = nullptr;
    int32_t jobRatio = 0;
    int32_t maxThreads;
    std::atomic<uint8_t> busy{0};  // 1 while a job is being ended
};
