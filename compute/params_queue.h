#pragma once
// The latest-job-wins queue behind every filter object: every push cancels the job queued
// before it, so only the newest job can finish. One mutex guards every field; no job runs
// under it.

#include <list>
#include <mutex>

#include "compute/queue.h"

namespace qo::queue {

class params_queue final : public queue {
public:
    bool Push(Job job) override;
    Job PopFront() override;
    Job Front() override;
    bool IsEmpty() override;
    bool Clear() override;
    void Close() override;
    void CancelLast() override;
    bool Reopen() override;
    bool UpdateActive(bool stop) override;

private:
    void CancelLastLocked();

    bool active_ = false;
    bool closed_ = false;
    std::mutex mutex_;
    std::list<Job> jobs_;  // in posting order; the first is running or next to run
};

}  // namespace qo::queue
