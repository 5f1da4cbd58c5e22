/*
 * Keeps waiting and running jobs in one map keyed by layer and hands them singly to the inherited
 * scaler. Schedule and Cancel edit the map and may start a job when runningLayer is 0, which means
 * idle. Completion arrives through onComplete in OnJobDone, which reports it and posts the next
 * start.
 */
#include "ui/viewer/ViewerScaleDownScheduler.h"

#include <utility>

#include "platform/loop/UiLoop.h"
#include "ui/viewer/ViewerIntegers.h"

using Scheduler = CViewerController::Helper::ScaleDownScheduler;

void Scheduler::StopRunning() {
    CImageScaleDown::Cancel();
    runningLayer = 0;
}

void Scheduler::Schedule(int32_t layer, ui::image::CImage* source, ui::image::CImage* target,
                         float zoom, std::function<void()> done) {
    if (jobs.count(layer) != 0) {
        if (runningLayer == layer)
            StopRunning();
        jobs.erase(layer);
    }
    jobs[layer] = ScaleDownJob{source, target, zoom, std::move(done)};
    if (runningLayer == 0)
        _StartNext();
}

void Scheduler::Cancel(int32_t layer, bool keepIdle) {
    if (runningLayer == layer && layer != 0)
        StopRunning();
    jobs.erase(layer);
    if (!keepIdle && runningLayer == 0)
        _StartNext();
}

void Scheduler::CancelAll() {
    StopRunning();
    jobs.clear();
}

// The pointer holds only until that layer's job is replaced, cancelled or finished.
const Scheduler::ScaleDownJob* Scheduler::FindJob(int32_t layer) const {
    const auto found = jobs.find(layer);
    return found == jobs.end() ? nullptr : &found->second;
}

void Scheduler::_StartNext() {
    // A job that cannot start is dropped, so that it does not hold up the others.
    while (runningLayer == 0 && !jobs.empty()) {
        const auto first = jobs.begin();
        runningLayer = first->first;
        const ScaleDownJob& job = first->second;
        // Percent becomes 1024ths, rounded to nearest: 33.3 gives 340.99 + 0.5, truncated to 341.
        if (!ScaleDown(job.source, job.target,
                       TruncateToInt32(job.zoom * 1024.0f / 100.0f + 0.5f))) {
            runningLayer = 0;
            jobs.erase(first);
            continue;
        }
        onComplete = [this, started = runningLayer] { OnJobDone(started); };
        WaitForJob(false);
    }
}

void Scheduler::OnJobDone(int32_t layer) {
    const auto found = jobs.find(layer);
    if (runningLayer != layer || found == jobs.end())
        return;
    // The callback is moved out because erase destroys its job; with the state cleared first, done
    // may schedule again, and the posted start then finds runningLayer set and does nothing.
    std::function<void()> done = std::move(found->second.done);
    jobs.erase(found);
    runningLayer = 0;
    if (done)
        done();
    qv::platform::PostToUiThread([token = std::weak_ptr<ScaleDownScheduler*>(alive)] {
        if (const auto self = token.lock())
            (*self)->_StartNext();
    });
}
