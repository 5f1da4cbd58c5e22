#pragma once
// One preview request of the filter queue, held by value: the engine images the run reads
// and writes (not owned), a copy of the parameter values, and the callbacks the queue calls
// on the UI thread.

#include <functional>

#include "foundation/CValueList.h"

namespace qv::filter {
class xImage;
}

struct FilterCallbacks {
    qv::filter::xImage* source = nullptr;
    qv::filter::xImage* target = nullptr;
    CValueList values;  // empty when the requester gave none
    // Called once the job's result is in the target image.
    std::function<void()> done;
    // Called with the engine's progress (percent) while the job runs.
    std::function<void(int)> progress;
};
