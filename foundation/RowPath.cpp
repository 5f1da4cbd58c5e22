#include "foundation/RowPath.h"

namespace qv::filter::generic {

namespace {

std::atomic<bool>& WideFlag() {
    static std::atomic<bool> enabled{WidePathAvailable()};
    return enabled;
}

}  // namespace

bool WidePathAvailable() {
#if defined(__x86_64__)
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

bool WidePathEnabled() {
    return WideFlag().load(std::memory_order_relaxed);
}

void EnableWidePath(bool enabled) {
    WideFlag().store(enabled && WidePathAvailable(), std::memory_order_relaxed);
}

}  // namespace qv::filter::generic
