#pragma once

#include <memory>

#include "compute/queue_data.h"

namespace qo::queue {

// What a QueueRunner's worker does with each job.
class queue_handler {
public:
    virtual ~queue_handler() = default;
    // Handles one job, taking over the pointer it is given.
    virtual void Handle(std::shared_ptr<queue_data> job) = 0;
    // Whether the job just handled may leave the queue; false stops the worker.
    virtual bool IsFinished() = 0;
    // Told when the runner stops.
    virtual void OnStop(bool wait) = 0;
};

}  // namespace qo::queue
