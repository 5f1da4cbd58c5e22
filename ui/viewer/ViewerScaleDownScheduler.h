#pragma once
// The viewer controller's background scaler: one scale-down job per layer, run strictly one
// at a time. When one finishes, the waiting job with the lowest layer index starts next,
// whatever the order they were scheduled in; a new request for a layer replaces its old one.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "ui/viewer/CImageScaleDown.h"
#include "ui/viewer/CViewerController.h"

class CViewerController::Helper::ScaleDownScheduler : public CImageScaleDown {
public:
    struct ScaleDownJob {
        ui::image::CImage* source = nullptr;
        ui::image::CImage* target = nullptr;
        float zoom = 0.0f;  // percent of the source
        std::function<void()> done;
    };

    ScaleDownScheduler() = default;
    ~ScaleDownScheduler() override { CancelAll(); }

    void Schedule(int32_t layer, ui::image::CImage* source, ui::image::CImage* target, float zoom,
                  std::function<void()> done);
    // Drops the layer's job (stopping it when it runs); unless keepIdle, starts the next.
    void Cancel(int32_t layer, bool keepIdle);
    void CancelAll();

    const ScaleDownJob* FindJob(int32_t layer) const;
    int32_t GetRunningLayer() const { return runningLayer; }
    size_t GetJobCount() const { return jobs.size(); }

private:
    void StopRunning();
    void _StartNext();
    // The running job's tiles are all done: report it, then start the next one from the UI
    // loop, outside the thread controller's own callback.
    void OnJobDone(int32_t layer);

    std::map<int32_t, ScaleDownJob> jobs;
    int32_t runningLayer = 0;
    // Lets a posted start find out that the scheduler is gone.
    std::shared_ptr<ScaleDownScheduler*> alive = std::make_shared<ScaleDownScheduler*>(this);
};
