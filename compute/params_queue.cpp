/*
 * Couples the job list to a flag telling whether a worker drains it. Push raises the flag and only
 * UpdateActive can lower it; both decide under one mutex, so a job pushed as the worker winds down
 * is either seen by it or answered false, telling the caller to start another.
 */
#include "compute/params_queue.h"

namespace qo::queue {

// Needs mutex_ held by the caller; locking it again here would deadlock.
void params_queue::CancelLastLocked() {
    if (!jobs_.empty() && jobs_.back()) {
        jobs_.back()->Cancel();
    }
}

bool params_queue::Push(Job job) {
    std::lock_guard lock(mutex_);
    CancelLastLocked();
    jobs_.push_back(std::move(job));
    // Read before the flag is raised, so a push onto an idle queue answers false.
    const bool draining = active_;
    active_ = true;
    return draining;
}

queue::Job params_queue::PopFront() {
    std::lock_guard lock(mutex_);
    if (jobs_.empty()) {
        return {};
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

queue::Job params_queue::Front() {
    std::lock_guard lock(mutex_);
    return jobs_.empty() ? Job{} : jobs_.front();
}

bool params_queue::IsEmpty() {
    std::lock_guard lock(mutex_);
    return jobs_.empty();
}

bool params_queue::Clear() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
    return true;
}

void params_queue::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void params_queue::CancelLast() {
    std::lock_guard lock(mutex_);
    CancelLastLocked();
}

bool params_queue::Reopen() {
    std::lock_guard lock(mutex_);
    closed_ = false;
    return active_;
}

bool params_queue::UpdateActive(bool stop) {
    std::lock_guard lock(mutex_);
    active_ = !jobs_.empty() && !closed_ && !stop;
    return active_;
}

}  // namespace qo::queue
