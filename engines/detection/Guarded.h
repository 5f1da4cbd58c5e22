#pragma once
// Detection calls OpenCV, which reports errors by exceptions; none may leave the engine.

#include <utility>

namespace qv::cvmodel {

// What work returns, or false when it throws.
template <typename Work>
bool Guarded(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        return false;
    }
}

}  // namespace qv::cvmodel
