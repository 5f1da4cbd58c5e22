#pragma once
// One posted filter run: a copy of the engine's value list taken at posting, the job's
// cancel byte and its callbacks.

#include <cstdint>
#include <functional>

#include "compute/CancelByte.h"
#include "compute/queue_data.h"
#include "foundation/CValueList.h"

namespace qo::queue {

class params_queue_data final : public queue_data {
public:
    // Progress pairs: the share done (percent) when a stage starts and when it ends.
    using ProgressCallback = std::function<void(int32_t begin, int32_t end)>;
    // Called with the run's answer: true for a finished, uncancelled run.
    using CompletionCallback = std::function<void(bool finished)>;

    params_queue_data(CValueList values, ProgressCallback progress, CompletionCallback completion);

    // Sets the cancel byte to 1; it never goes back.
    void Cancel() override;

    // Members are destroyed in reverse order: the completion callback first, the value list
    // last.
    CValueList values;
    qv::parallel::CancelByte cancel{0};
    ProgressCallback progress;      // may be empty
    CompletionCallback completion;  // may be empty
};

}  // namespace qo::queue
