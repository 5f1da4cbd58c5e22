#pragma once
// The byte a running tile job polls to learn that it is to stop: the stop flag of its
// thread-controller entry, set by another thread. Kernels read it between rows and return
// at once when it is set; a null flag means the work cannot be stopped.

#include "foundation/CThreadEntryStoppable.h"

namespace ui::image {

using StopFlag = qv::util::StopFlag;

inline bool StopRequested(const StopFlag* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed) != 0;
}

}  // namespace ui::image
