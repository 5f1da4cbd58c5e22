#include "ui/viewer/FilterQueue.h"

#include "platform/loop/UiLoop.h"
#include "ui/viewer/CollectChangedValues.h"

namespace {

// One counter for every queue of the process: ids never repeat within a run.
uint64_t NextJobId() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace

FilterQueue::FilterQueue(EngineKeys keys) : engineKeys(std::move(keys)) {
    pollTimer.SetReadyCheck([this] { return PollRun(); });
    pollTimer.SetOnReady([this] { FinishRun(); });
}

FilterQueue::~FilterQueue() {
    *alive = nullptr;
    if (engine != nullptr && (running || KDFilterIsRunning(engine)))
        StopRun();
    KDFilterDestroy(&engine);
}

uint64_t FilterQueue::AddRequest(qv::filter::xImage* source, qv::filter::xImage* target,
                                 const CValueList* values, std::function<void()> done,
                                 std::function<void(int)> progress) {
    if (source == nullptr || target == nullptr)
        return 0;
    const uint64_t id = NextJobId();
    FilterCallbacks request;
    request.source = source;
    request.target = target;
    if (values != nullptr)
        request.values = *values;
    request.done = std::move(done);
    request.progress = std::move(progress);
    pending.emplace(id, std::move(request));
    StartNextFilter();
    return id;
}

void FilterQueue::CancelRequest(uint64_t jobId) {
    if (jobId == 0)
        return;
    if (jobId == currentId) {
        // The current request's callbacks must never run from now on, not even through a
        // later equal request that takes over its delivery.
        current.done = nullptr;
        current.progress = nullptr;
        if (running) {
            StopRun();
            currentId = 0;
            StartNextFilter();
            return;
        }
    }
    pending.erase(jobId);
}

void FilterQueue::CancelAll() {
    pending.clear();
    CancelRequest(currentId);
}

void FilterQueue::StopRun() {
    pollTimer.Stop();
    KDFilterStop(engine);  // joins the worker: no callback of the run comes after this
    running = false;
}

void FilterQueue::StartNextFilter() {
    while (!running && !pending.empty() && !KDFilterIsRunning(engine)) {
        auto taken = pending.extract(pending.begin());
        FilterCallbacks& request = taken.mapped();
        if (request.source == nullptr || request.target == nullptr)
            continue;
        FilterCallbacks previous = std::move(current);
        current = std::move(request);
        currentId = taken.key();
        const bool imagesDiffer =
            previous.source != current.source || previous.target != current.target;
        const bool valuesDiffer =
            !CollectChangedValues(previous.values, current.values).entries.empty();
        if (!imagesDiffer && !valuesDiffer && engine != nullptr && delivered) {
            // The target already holds this result.
            if (const std::function<void()> done = current.done)
                done();
            continue;
        }
        if (!imagesDiffer && !valuesDiffer && previous.done) {
            // The request before was never delivered and was not cancelled: it is delivered
            // by this run too.
            current.done = [first = std::move(previous.done), then = std::move(current.done)] {
                first();
                if (then)
                    then();
            };
        }
        delivered = false;
        if (imagesDiffer || engine == nullptr)
            RecreateFilterObject();
        if (FilterImageState())
            return;
        // The run did not start: the request stays undelivered and the next one is taken.
    }
}

bool FilterQueue::FilterImageState() {
    pollTimer.Stop();
    KDFilterSetFinished(engine, 0);
    if (engine == nullptr || keyMap.empty() || current.values.entries.empty())
        return false;
    for (const auto& [key, index] : keyMap) {
        // A key missing from the list reads as CValueList::kMissingValue; the engine clamps.
        if (!KDFilterSetParameter(engine, index, current.values.GetLevelValue(-1, key)))
            return false;
    }
    outcome = std::make_shared<std::atomic<int>>(kRunInFlight);
    auto progress = [](KDFilterObject* handle, int32_t, int32_t stageEnd) {
        KDFilterSetProgress(handle, stageEnd);
    };
    // The finished flag is raised for every end of the run, failed ones included, so the
    // poll always ends the job; the outcome says whether it is delivered.
    auto completion = [cell = outcome, queue = alive](KDFilterObject* handle, bool succeeded) {
        cell->store(succeeded ? kRunSucceeded : kRunFailed);
        KDFilterSetFinished(handle, 1);
        qv::platform::PostToUiThread([queue, cell] {
            if (FilterQueue* self = *queue)
                self->PollEndedRun(cell);
        });
    };
    if (!KDFilterRunAsync(engine, progress, completion))
        return false;
    running = true;
    pollTimer.Start(pollTimer.GetInterval());
    return true;
}

bool FilterQueue::PollRun() {
    const int32_t progress = KDFilterGetProgress(engine);
    if (current.progress)
        current.progress(progress);
    return KDFilterIsFinished(engine);
}

void FilterQueue::PollEndedRun(const std::shared_ptr<std::atomic<int>>& ended) {
    if (running && ended == outcome && PollRun())
        FinishRun();
}

void FilterQueue::FinishRun() {
    pollTimer.Stop();
    if (outcome != nullptr && outcome->load() == kRunSucceeded) {
        delivered = true;
        // A copy: the callback may queue or cancel requests, which replaces the current one.
        if (const std::function<void()> done = current.done)
            done();
    }
    running = false;
    StartNextFilter();
}

void FilterQueue::RecreateFilterObject() {
    if (current.source == nullptr)
        return;
    KDFilterDestroy(&engine);
    keyMap.clear();
    engine = KDFilterCreate();
    if (engine == nullptr || !KDFilterGetParameterRanges(engine, rangeScratch.data()))
        return;
    for (const auto& [key, index] : engineKeys)
        keyMap.emplace(key, index);
    KDFilterImage* source = KDFilterCreateImage(current.source);
    KDFilterImage* target = KDFilterCreateImage(current.target);
    if (KDFilterSetSource(engine, source))
        KDFilterSetTarget(engine, target);
    KDFilterReleaseImage(&source);
    KDFilterReleaseImage(&target);
    // A failed preparation leaves the runs without effect; they then fail and are dropped.
    KDFilterPrepare(engine);
}
