/*
 * Runs queued jobs on threads, one detached thread per job. A job moves from its owner's pending
 * queue to the running list and, unless it carries the job flag or was abandoned, on to the
 * finished list; Pump drives these moves, from the timer or from WaitForOwner. The worker thread
 * touches only its own entry and reports through the entry's event, so the lists need no lock as
 * long as one thread uses the controller. Owner 0 mostly stands for all owners.
 */
#include "foundation/CThreadController.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>

namespace qv::util {

namespace {

// The two overloads let the templates below work on the pending and finished lists, which hold
// entries by value, and on the running list, which holds pointers.
const CThreadEntry& EntryOf(const CThreadEntry& entry) {
    return entry;
}

const CThreadEntry& EntryOf(const std::unique_ptr<CThreadEntryStoppable>& entry) {
    return *entry;
}

// Whether the job belongs to the owner (owner 0: to any).
bool OwnedBy(const CThreadEntry& entry, OwnerKey owner) {
    return owner == 0 || entry.GetObject()->GetOwner() == owner;
}

template <class List>
int32_t CountOwned(const List& list, OwnerKey owner) {
    return static_cast<int32_t>(std::count_if(
        list.begin(), list.end(), [&](const auto& e) { return OwnedBy(EntryOf(e), owner); }));
}

template <class List>
CThreadObject* NthOwned(const List& list, int32_t i, OwnerKey owner) {
    for (const auto& e : list) {
        // The index counts down on owned entries only, because && skips the decrement for others.
        // With owners A, B, A and i = 1 for A, the first entry lowers i to 0, B is passed over and
        // the third is returned. A negative i finds nothing.
        if (OwnedBy(EntryOf(e), owner) && i-- == 0)
            return EntryOf(e).GetObject();
    }
    return nullptr;
}

template <class List>
auto FindObject(List& list, const CThreadObject* object) {
    // Matches the very object by address. HoldsSame asks IsSame instead, so there two different
    // objects can count as the same job.
    return std::find_if(list.begin(), list.end(),
                        [&](const auto& e) { return EntryOf(e).GetObject() == object; });
}

template <class List>
bool HoldsSame(const List& list, const CThreadObject* object) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& e) { return EntryOf(e).GetObject()->IsSame(object); });
}

// The entry of a job about to start, with a new completion event; null when no event can be
// made.
std::unique_ptr<CThreadEntryStoppable> MakeStartedEntry(const CThreadEntry& queued) {
    auto started = std::make_unique<CThreadEntryStoppable>(queued);
    started->Reset();
    try {
        started->SetEventHandle(std::make_unique<qv::platform::SyncEvent>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return started;
}

}  // namespace

CThreadController::~CThreadController() {
    // No tick may reach the controller while it is being taken apart.
    Unregister();
    // Waits for the running jobs, since their detached threads still call into this controller.
    StopAll();
}

void CThreadController::OnTimer() {
    Pump(0);
}

void CThreadController::ClearPending() {
    pending.clear();
    finished.clear();
    // A running entry cannot be removed while its thread uses it. It is marked instead, and
    // CollectFinished later removes it without adding it to the finished list.
    for (auto& entry : running)
        entry->SetAbandoned(true);
}

void CThreadController::AddHandler(CThreadHandler* handler) {
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
}

void CThreadController::RemoveHandler(CThreadHandler* handler) {
    auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found != handlers.end())
        handlers.erase(found);
}

// Returns true only when a new entry was added. A job that is already pending moves to the front
// of its queue, whatever atFront says, and keeps its old entry and job flag.
bool CThreadController::QueueEntry(CThreadObject* object, bool atFront, bool jobFlag) {
    // Creates the owner's queue when there is none, even if nothing is added in the end, so a
    // queue in pending may be empty.
    auto& queue = pending[object->GetOwner()];
    auto same = std::find_if(queue.begin(), queue.end(),
                             [&](const CThreadEntry& e) { return e.GetObject()->IsSame(object); });
    if (same != queue.end()) {
        queue.splice(queue.begin(), queue, same);
        return false;
    }
    // Abandoned jobs do not count: their result will be dropped, so the same job may be queued
    // again while the old one is still ending.
    const bool runningSame = std::any_of(running.begin(), running.end(), [&](const auto& e) {
        return !e->IsAbandoned() && e->GetObject()->IsSame(object);
    });
    // A job in the finished list blocks the same job until it is removed, for example by
    // CancelPending.
    if (runningSame || HoldsSame(finished, object))
        return false;
    if (atFront)
        queue.emplace_front(this, object, jobFlag);
    else
        queue.emplace_back(this, object, jobFlag);
    return true;
}

void CThreadController::CancelPending(CThreadObject* object) {
    if (!object)
        return;
    auto queue = pending.find(object->GetOwner());
    if (queue != pending.end()) {
        auto entry = FindObject(queue->second, object);
        if (entry != queue->second.end())
            queue->second.erase(entry);
    }
    // A result that is waiting in the finished list is dropped as well, not just a queued job.
    auto entry = FindObject(finished, object);
    if (entry != finished.end())
        finished.erase(entry);
}

void CThreadController::Cancel(CThreadObject* object) {
    CancelPending(object);
    auto entry = FindObject(running, object);
    if (entry == running.end())
        return;
    (*entry)->RequestStop();
    // Blocks the caller until the job is done, because the thread uses the entry up to its last
    // step and the entry may be erased only after that. OnEntryFinished is not called for a job
    // that ends this way.
    while (!(*entry)->WaitDone(1)) {
    }
    running.erase(entry);
}

bool CThreadController::IsRunning(const CThreadObject* object) const {
    // A job that is done but not yet collected still counts as running.
    return FindObject(running, object) != running.end();
}

bool CThreadController::IsPending(const CThreadObject* object) const {
    auto queue = pending.find(object->GetOwner());
    return queue != pending.end() && FindObject(queue->second, object) != queue->second.end();
}

bool CThreadController::IsFinished(const CThreadObject* object) const {
    return FindObject(finished, object) != finished.end();
}

bool CThreadController::HasPending(OwnerKey owner) const {
    return PendingCount(owner) > 0;
}

bool CThreadController::HasRunning(OwnerKey owner) const {
    return RunningCount(owner) > 0;
}

int32_t CThreadController::PendingCount(OwnerKey owner) const {
    if (owner == 0) {
        int32_t count = 0;
        for (const auto& [key, queue] : pending)
            count += static_cast<int32_t>(queue.size());
        return count;
    }
    auto queue = pending.find(owner);
    return queue == pending.end() ? 0 : CountOwned(queue->second, owner);
}

int32_t CThreadController::RunningCount(OwnerKey owner) const {
    return CountOwned(running, owner);
}

int32_t CThreadController::FinishedCount(OwnerKey owner) const {
    return CountOwned(finished, owner);
}

CThreadObject* CThreadController::PendingAt(int32_t i, OwnerKey owner) const {
    // Owner 0 selects the queue of jobs without an owner here, whereas PendingCount(0) adds up all
    // the queues.
    auto queue = pending.find(owner);
    return queue == pending.end() ? nullptr : NthOwned(queue->second, i, owner);
}

CThreadObject* CThreadController::RunningAt(int32_t i, OwnerKey owner) const {
    return NthOwned(running, i, owner);
}

CThreadObject* CThreadController::FinishedAt(int32_t i, OwnerKey owner) const {
    return NthOwned(finished, i, owner);
}

// Without wait, this only starts the timer when there is work and returns. With wait, it does the
// timer's work itself in the calling thread until the owner has no pending or running job.
void CThreadController::WaitForOwner(bool wait, OwnerKey owner) {
    const auto busy = [&] { return HasPending(owner) || HasRunning(owner); };
    if (!wait) {
        if (busy())
            Start(1);
        return;
    }
    const bool timerWasRunning = GetTimerId() != 0;
    Stop();
    while (busy()) {
        Pump(owner);
        // Asked again because Pump may just have collected the last job, and then there is nothing
        // to wait for.
        if (busy())
            WaitForRunningJob(owner);
    }
    if (timerWasRunning)
        Start(1);
}

void CThreadController::StopAll() {
    Stop();
    // All the jobs are asked to stop before the first wait, so they can wind down at the same
    // time.
    for (auto& entry : running)
        entry->RequestStop();
    // This can lead back into StopAll when OnEntryFinished returns false. The nesting ends because
    // an entry leaves the running list before that call. The finished list is cleared afterwards,
    // since collecting adds to it.
    CollectFinished(true, 0);
    pending.clear();
    finished.clear();
    ResetHandlers();
    OnOwnerIdle(0);
}

// Runs the job in the calling thread without an entry in the running list. The stop flag is null,
// so the job cannot be asked to stop. The handlers' answer is ignored, and the result is that of
// OnEntryFinished.
bool CThreadController::RunEntry(CThreadObject* object, bool jobFlag) {
    if (!MayStart(object))
        return false;
    RunJob(object, jobFlag, nullptr);
    if (jobFlag)
        AskHandlersFinished(object);
    return OnEntryFinished(object);
}

void CThreadController::RunPendingInline(bool jobFlag) {
    for (OwnerKey owner : ServiceOrder()) {
        auto queue = pending.find(owner);
        if (queue == pending.end())
            continue;
        // The entries stay in the queue after they have run, and the jobFlag passed in is used
        // instead of the entry's own. Nothing called from here may remove the entry being visited.
        for (const CThreadEntry& entry : queue->second)
            RunEntry(entry.GetObject(), jobFlag);
    }
}

void CThreadController::AddJobRecord(OwnerKey owner, int32_t jobId) {
    jobRecords.emplace(jobId, owner);
}

// Without wait, returns once no finished job of the owner is left, telling whether a job that was
// not abandoned was collected. When the running list is or becomes empty, the result is true in
// any case.
bool CThreadController::CollectFinished(bool wait, OwnerKey owner) {
    bool collected = false;
    while (!running.empty()) {
        auto found = std::find_if(running.begin(), running.end(),
                                  [&](const auto& e) { return OwnedBy(*e, owner) && e->IsDone(); });
        if (found == running.end()) {
            if (!wait)
                return collected;
            WaitForRunningJob(owner);
            continue;
        }
        // Taken out of the list first, so the entry outlives the erase and OnEntryFinished sees a
        // running list that no longer holds the job.
        std::unique_ptr<CThreadEntryStoppable> entry = std::move(*found);
        if (!entry->IsAbandoned()) {
            // Jobs with the job flag leave no entry in the finished list.
            if (!entry->GetJobFlag())
                finished.emplace_back(*entry);
            collected = true;
        }
        running.erase(found);
        const bool goOn = OnEntryFinished(entry->GetObject());
        entry.reset();
        if (!goOn) {
            StopAll();
            if (!wait)
                return collected;
        } else if (owner != 0 && !HasPending(owner) && !HasRunning(owner)) {
            // Told for a particular owner only; for owner 0 the call comes from StopAll.
            OnOwnerIdle(owner);
        }
    }
    return true;
}

void CThreadController::Pump(OwnerKey owner) {
    // Each unit swallows one call, whether it comes from the timer or from WaitForOwner. With
    // skipTicks at 2, two calls do nothing and the third works again.
    if (skipTicks > 0) {
        --skipTicks;
        return;
    }
    while (StartEntry(owner)) {
    }
    if (HasRunning(owner))
        CollectFinished(false, owner);
    // With no work left for any owner, this ends the timer too. It also clears the finished list.
    if (!HasPending(0) && !HasRunning(0))
        StopAll();
}

bool CThreadController::StartEntry(OwnerKey owner) {
    return owner == 0 ? StartEntries() : StartOwnerEntry(owner);
}

// Starts one job at most; Pump repeats the call until it returns false.
bool CThreadController::StartEntries() {
    if (RunningCount(0) >= maxThreads)
        return false;
    for (OwnerKey owner : ServiceOrder()) {
        // The owner's own queue, also for jobs without owner: StartEntry(0) would come back
        // here.
        if (StartOwnerEntry(owner))
            return true;
        // An owner earlier in the order holds back the later ones until its running jobs are
        // collected. If A comes before B, has an empty queue and one job running, B's jobs wait
        // even when threads are free.
        if (RunningCount(owner) > 0)
            return false;
    }
    return false;
}

void CThreadController::ResetHandlers() {
    // By index: a handler may remove itself while it is told.
    for (size_t i = 0; i < handlers.size(); ++i)
        handlers[i]->OnStopped(this);
}

bool CThreadController::AskHandlers(CThreadObject* object) {
    for (size_t i = 0; i < handlers.size(); ++i) {
        // The first refusal decides, and the handlers after it are not asked.
        if (!handlers[i]->MayStart(this, object))
            return false;
    }
    return true;
}

bool CThreadController::AskHandlersFinished(CThreadObject* object) {
    bool accepted = true;
    // The call stands before the &&, so every handler is told even after one has answered false.
    for (size_t i = 0; i < handlers.size(); ++i)
        accepted = handlers[i]->OnFinished(this, object) && accepted;
    return accepted;
}

void CThreadController::ThreadEntryProc(CThreadEntryStoppable* entry) {
    // Runs on the worker thread. The entry stays valid because the controller removes a launched
    // job only after it has reported done.
    entry->GetController()->RunJob(entry->GetObject(), entry->GetJobFlag(), entry->GetStopFlag());
    // The last touch of the entry: once the event is set the UI thread may destroy it.
    if (auto* event = entry->GetEventHandle())
        event->Set();
}

std::vector<OwnerKey> CThreadController::ServiceOrder() const {
    std::vector<OwnerKey> order;
    for (const auto& [jobId, owner] : jobRecords)
        order.push_back(owner);
    // Marks the end of the recorded owners. Only that part is searched below, since the keys of
    // pending do not repeat. With B recorded and A, B and C pending, B comes first and A and C
    // follow in the order pending gives them.
    const size_t recorded = order.size();
    for (const auto& [owner, queue] : pending) {
        if (std::find(order.begin(), order.begin() + recorded, owner) == order.begin() + recorded)
            order.push_back(owner);
    }
    return order;
}

bool CThreadController::StartOwnerEntry(OwnerKey owner) {
    // Counts only this owner's jobs, or all jobs for owner 0. With maxThreads at 4, a fourth job
    // may start and a fifth may not.
    if (RunningCount(owner) > maxThreads - 1)
        return false;
    auto queue = pending.find(owner);
    if (queue == pending.end())
        return false;
    // Passes over an object that is still running, which can happen when an abandoned job was
    // queued again, so two threads never run one object at once.
    auto next = std::find_if(queue->second.begin(), queue->second.end(), [&](const auto& e) {
        return e.GetObject()->GetOwner() == owner && !IsRunning(e.GetObject());
    });
    if (next == queue->second.end())
        return false;

    CThreadObject* object = next->GetObject();
    // Copied before the erase below destroys the queued entry.
    std::unique_ptr<CThreadEntryStoppable> started = MakeStartedEntry(*next);
    queue->second.erase(next);
    if (started) {
        CThreadEntryStoppable* entry = started.get();
        // Listed before MayStart is asked, so the counts seen there include this job. The raw
        // pointer stays good, since moving the unique_ptr does not move the entry.
        running.push_back(std::move(started));
        if (!MayStart(object)) {
            // Looked up again by object, because MayStart may have changed the list. A refusal
            // drops this job and stops all the others.
            running.erase(FindObject(running, object));
            StopAll();
            return false;
        }
        if (Launch(entry))
            return true;
        running.erase(FindObject(running, object));
    }
    // Without an event or a thread the job would never report done: it is dropped, and
    // reported as finished so that whatever it holds (job data, counts) goes back.
    if (!OnEntryFinished(object))
        StopAll();
    return false;
}

bool CThreadController::Launch(CThreadEntryStoppable* entry) {
    try {
        // Detached, because the end of a job is seen through its event and nobody joins the
        // thread. The constructor throws system_error when no thread can be started.
        std::thread(&CThreadController::ThreadEntryProc, entry).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void CThreadController::WaitForRunningJob(OwnerKey owner) {
    // Waits a millisecond at most, on the first running job of the owner when there is one,
    // so that a finished job is seen at once; without one there is nothing to wake for.
    auto job = std::find_if(running.begin(), running.end(),
                            [&](const auto& e) { return OwnedBy(*e, owner); });
    if (job != running.end())
        (*job)->WaitDone(1);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace qv::util
