#pragma once
// Runs jobs on threads of their own, one system thread per started job (a derived
// controller may hand them to threads it keeps, Launch), at most `maxThreads` at once. Jobs wait in
// per-owner queues; owners are served in a fixed order (the owners of job records by ascending job
// id, then the other owners in key order), and later owners wait until the owner being served has
// no running jobs. The controller's timer pumps it: starts jobs, collects the finished ones through
// their completion events, and stops all work when nothing is pending or running. Registered
// handlers are asked before a job starts and told when it finishes; a refusal from either stops all
// work.
//
// A batch lasts until a pump finds nothing pending and nothing running; until then a job
// that finished is kept among the finished (unless it was queued with the job flag) and an
// equal job cannot be queued again.
//
// Threads: everything here runs on the UI thread, and the controller holds no mutex. A
// worker thread touches only its own job, the stop flag it is handed and its completion
// event. A job that ignores its stop flag keeps Cancel and StopAll waiting until it returns.
// A job whose thread or completion event cannot be made is dropped and reported as finished
// through OnEntryFinished.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "foundation/CThreadEntry.h"
#include "foundation/CThreadEntryStoppable.h"
#include "foundation/CThreadHandler.h"
#include "foundation/CThreadObject.h"
#include "foundation/CTimer.h"

namespace qv::util {

class CThreadController : public CTimer {
public:
    CThreadController() = default;
    // Stops all work first, waiting for the running jobs.
    ~CThreadController() override;

    // One pump (Pump with no owner).
    void OnTimer() override;

    // The cap on running jobs; 0 (the start) lets nothing start.
    virtual void SetMaxThreads(int32_t n) { maxThreads = n; }
    // Drops every pending and finished job; running jobs go on, their results are dropped.
    virtual void ClearPending();
    virtual void AddHandler(CThreadHandler* handler);
    virtual void RemoveHandler(CThreadHandler* handler);

    // Queues a job for its owner, at the front or the back. False when an equal job is
    // pending (that one moves to the front), running (and still wanted) or finished in this
    // batch.
    virtual bool QueueEntry(CThreadObject* object, bool atFront, bool jobFlag);
    // Removes this very job (pointer equality) from the pending and finished jobs.
    virtual void CancelPending(CThreadObject* object);
    // CancelPending, and when the job runs, asks it to stop and waits until it has returned;
    // it is then gone without being reported to the handlers or kept as finished.
    virtual void Cancel(CThreadObject* object);

    // Queries; jobs are compared by pointer, and owner 0 means any owner.
    virtual bool IsRunning(const CThreadObject* object) const;
    virtual bool IsPending(const CThreadObject* object) const;
    virtual bool IsFinished(const CThreadObject* object) const;
    virtual bool HasPending(OwnerKey owner) const;
    virtual bool HasRunning(OwnerKey owner) const;
    virtual int32_t PendingCount(OwnerKey owner) const;
    virtual int32_t RunningCount(OwnerKey owner) const;
    virtual int32_t FinishedCount(OwnerKey owner) const;
    // The i-th (from 0) job of the owner, or null. PendingAt looks only at the queue kept for
    // the owner itself (owner 0: the queue of jobs without owner).
    virtual CThreadObject* PendingAt(int32_t i, OwnerKey owner) const;
    virtual CThreadObject* RunningAt(int32_t i, OwnerKey owner) const;
    virtual CThreadObject* FinishedAt(int32_t i, OwnerKey owner) const;

    // Without wait: when the owner has work, starts the timer with 1 ms ticks, which pump
    // until the batch ends. With wait: pumps on this thread until the owner has nothing
    // pending or running, the timer paused meanwhile.
    virtual void WaitForOwner(bool wait, OwnerKey owner);
    // Stops the timer, asks every running job to stop and waits for them (handling each as
    // finished), drops pending and finished jobs, tells the handlers.
    virtual void StopAll();
    // The next 10 pumps do nothing.
    virtual void ResetSkip() { skipTicks = 10; }
    // Runs one job on this thread, without stop flag, when MayStart allows it; the result
    // is OnEntryFinished's (false when it may not start). Pending queues are not touched.
    virtual bool RunEntry(CThreadObject* object, bool jobFlag);
    // RunEntry for every pending job, owners in service order; the jobs stay pending.
    virtual void RunPendingInline(bool jobFlag);
    // Serves the owner in the place of job id (equal ids keep the order they came in).
    virtual void AddJobRecord(OwnerKey owner, int32_t jobId);

protected:
    // The job's work, on a worker thread (or on this thread from RunEntry, then without stop
    // flag). The stop flag becomes 1 when the job is to stop. A class that implements it
    // calls StopAll in its own destructor: the base destructor runs too late, when a job
    // thread that has not yet started its work would reach a controller without it.
    virtual void RunJob(CThreadObject* object, bool jobFlag, StopFlag* stopFlag) = 0;
    virtual bool MayStart(CThreadObject* object) { return AskHandlers(object); }
    // Reports a finished (or dropped) job; false stops all work.
    virtual bool OnEntryFinished(CThreadObject* object) { return AskHandlersFinished(object); }
    // The owner (0: every owner) has no more work.
    virtual void OnOwnerIdle(OwnerKey owner) {}
    // Collects finished jobs of the owner; with wait, until no job runs at all. True when a
    // wanted job was collected (always true once nothing runs).
    virtual bool CollectFinished(bool wait, OwnerKey owner);
    virtual void Pump(OwnerKey owner);
    // Starts the owner's next job (owner 0: StartEntries); true when one started.
    virtual bool StartEntry(OwnerKey owner);
    // Starts the next job in service order while under the cap; true when one started.
    virtual bool StartEntries();
    // Tells every handler that the controller stopped.
    virtual void ResetHandlers();
    // True when every handler lets the job start.
    virtual bool AskHandlers(CThreadObject* object);
    // True when every handler accepts the finished job; every handler is told.
    virtual bool AskHandlersFinished(CThreadObject* object);

    // Hands a started entry to a thread that runs ThreadEntryProc (entry): by default a new
    // system thread of its own. False when no thread can take it.
    virtual bool Launch(CThreadEntryStoppable* entry);
    // What every job's thread runs: the job's work, then its completion event.
    static void ThreadEntryProc(CThreadEntryStoppable* entry);
    // Between the pumps of WaitForOwner: waits a millisecond at most for one of the owner's
    // running jobs to finish.
    virtual void WaitForRunningJob(OwnerKey owner);

    std::map<OwnerKey, std::list<CThreadEntry>> pending;
    std::multimap<int32_t, OwnerKey> jobRecords;
    std::list<CThreadEntry> finished;
    std::list<std::unique_ptr<CThreadEntryStoppable>> running;

private:
    std::vector<OwnerKey> ServiceOrder() const;
    bool StartOwnerEntry(OwnerKey owner);

    int32_t maxThreads = 0;
    int32_t skipTicks = 0;
    std::vector<CThreadHandler*> handlers;
};

}  // namespace qv::util
