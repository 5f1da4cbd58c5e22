#pragma once

namespace qo::queue {

// The payload of a queued job. Jobs are held by shared pointers; a job that a newer one
// supersedes is told to cancel.
class queue_data {
public:
    virtual ~queue_data() = default;
    virtual void Cancel() = 0;
};

}  // namespace qo::queue
