#pragma once
// A job queue drained by at most one worker at a time (QueueRunner). Every operation is
// atomic with respect to the others.

#include <memory>

#include "compute/queue_data.h"

namespace qo::queue {

class queue {
public:
    using Job = std::shared_ptr<queue_data>;

    virtual ~queue() = default;

    // Cancels the job queued last, appends this one and answers whether a worker is
    // draining the queue (and so will reach the job). When none is, the queue is marked
    // active at once for the worker the caller is to start, so that a second push before
    // that worker runs does not start another one.
    virtual bool Push(Job job) = 0;
    // Removes and returns the first job; empty when there is none.
    virtual Job PopFront() = 0;
    // The first job, which stays queued; empty when there is none.
    virtual Job Front() = 0;
    virtual bool IsEmpty() = 0;
    // Drops every job; true.
    virtual bool Clear() = 0;
    // No worker may become active until Reopen.
    virtual void Close() = 0;
    // Cancels the job queued last, when there is one.
    virtual void CancelLast() = 0;
    // Lifts Close and answers whether a worker is draining the queue.
    virtual bool Reopen() = 0;
    // Active := jobs are queued, the queue is open and the worker does not ask to stop.
    virtual bool UpdateActive(bool stop) = 0;
};

}  // namespace qo::queue
