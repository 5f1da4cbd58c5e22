#include "compute/filter_queue.h"

#include "compute/FilterDataTab.h"
#include "compute/NoThrow.h"
#include "compute/params_queue_data.h"

namespace qv::filter::helper {

void filter_queue::Handle(std::shared_ptr<qo::queue::queue_data> job) {
    auto params = std::dynamic_pointer_cast<qo::queue::params_queue_data>(job);
    if (params == nullptr || tab_ == nullptr) {
        return;
    }
    // The job's values are never changed after posting, so the run reads them in place. A
    // run that runs out of memory for its bookkeeping ends as a failed run; what its stages
    // made is unwound with them.
    bool finished = false;
    if (!qv::parallel::TryAllocate(
            [&] { finished = tab_->Run(params->values, &params->cancel, params->progress); })) {
        finished = false;
    }
    if (params->completion) {
        params->completion(finished);
    }
}

}  // namespace qv::filter::helper
