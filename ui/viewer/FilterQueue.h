#pragma once
// Runs the film-grain engine for every preview of one filter window, one job at a time.
// Providers hand it requests (FilterCallbacks) and get back an increasing job id; the queue
// starts the lowest pending id whenever no run is in flight, on the one engine object that
// all its jobs share. It re-creates that object when a job's source or target image differs
// from the job before (or when there is none yet), pushes the job's values into it by the
// engine keys it was given, starts the asynchronous run and polls it every 10 ms with a
// window-less timer. The first poll that finds the run finished delivers the job (its done
// callback) and starts the next one; the end of a run also posts such a poll to the UI
// thread at once, so a delivery does not wait for the next tick.
//
// Rules shared by every operation:
// - UI thread only: requests, cancels and every callback. The engine's worker thread touches
//   only the engine object's progress value and finished flag; the target image is read
//   after the finished flag has been seen.
// - A request whose values and images equal those of the job delivered last is delivered at
//   once, without a run, from inside the call that takes it (AddRequest, a cancel, or the
//   delivery of the job before). A request equal to one that was never delivered (cancelled,
//   failed or not started) is run, so every request that is not cancelled is delivered once
//   its result is in the target image.
// - A run that the engine ends without success is not delivered: the queue drops it and
//   takes the next request. A request whose run cannot start (no engine object, a refused
//   value) stays undelivered the same way.
// - The done callback of a cancelled or removed request is never called.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engines/grain/KDFilterObject.h"
#include "foundation/CSignalTimer.h"
#include "ui/viewer/FilterCallbacks.h"

class FilterQueue {
public:
    // (four-character key, engine parameter index) of every value the engine receives.
    using EngineKeys = std::vector<std::pair<int64_t, int32_t>>;
    static constexpr int32_t kPollMilliseconds = 10;

    explicit FilterQueue(EngineKeys keys);
    // Stops a run in flight and destroys the engine object; no callback is called.
    ~FilterQueue();
    FilterQueue(const FilterQueue&) = delete;
    FilterQueue& operator=(const FilterQueue&) = delete;

    // Queues a request and returns its job id; 0, queuing nothing, when source or target is
    // null. values may be null (an empty list). The done callback may have been called by
    // the time this returns.
    uint64_t AddRequest(qv::filter::xImage* source, qv::filter::xImage* target,
                        const CValueList* values, std::function<void()> done,
                        std::function<void(int)> progress);
    // Cancels the job: a run in flight is stopped (waiting for the engine's worker) and the
    // next pending request is taken; a pending one is removed. Nothing for an unknown id.
    void CancelRequest(uint64_t jobId);
    // Removes every pending request, then cancels the current one.
    void CancelAll();

    // The id of the request taken last; 0 before the first and after a cancel of a run.
    uint64_t GetCurrentId() const { return currentId; }
    bool IsRunning() const { return running; }
    size_t GetPendingCount() const { return pending.size(); }
    // The shared engine object; null before the first job with images.
    KDFilterObject* GetEngineObject() const { return engine; }

private:
    // How the engine's worker reports the end of a run.
    enum RunOutcome : int { kRunInFlight = 0, kRunSucceeded = 1, kRunFailed = 2 };

    // Takes pending requests, lowest id first, until one runs or none is left.
    void StartNextFilter();
    // Pushes the current request's values into the engine object and starts its run; true
    // when it started.
    bool FilterImageState();
    // Replaces the engine object by a new one on the current request's images.
    void RecreateFilterObject();
    // The poll's readiness check and its delivery of a finished run.
    bool PollRun();
    void FinishRun();
    // The poll the end of the run with that outcome cell posted: nothing when that run has
    // been delivered or stopped meanwhile.
    void PollEndedRun(const std::shared_ptr<std::atomic<int>>& ended);
    // Stops a run in flight: poll timer, engine and worker.
    void StopRun();

    const EngineKeys engineKeys;
    uint64_t currentId = 0;
    FilterCallbacks current;
    std::map<uint64_t, FilterCallbacks> pending;
    KDFilterObject* engine = nullptr;
    std::array<int32_t, 300> rangeScratch{};  // (min, max, default) of up to 100 parameters
    std::map<int64_t, int32_t> keyMap;
    qv::util::CSignalTimer pollTimer{kPollMilliseconds};
    bool delivered = false;
    bool running = false;
    // Written by the engine's worker when the run in flight ends; a fresh cell per run.
    std::shared_ptr<std::atomic<int>> outcome;
    // What a posted poll reaches the queue through; the destructor clears it.
    std::shared_ptr<FilterQueue*> alive = std::make_shared<FilterQueue*>(this);
};
