/*
 * Takes over the posted values and callbacks by move; cancelling again leaves the byte at 1.
 */
#include "compute/params_queue_data.h"

namespace qo::queue {

params_queue_data::params_queue_data(CValueList values, ProgressCallback progress,
                                     CompletionCallback completion)
    : values(std::move(values)), progress(std::move(progress)), completion(std::move(completion)) {}

void params_queue_data::Cancel() {
    cancel.exchange(1);
}

}  // namespace qo::queue
