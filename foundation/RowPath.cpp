/*
 * Detects the processor's vector support and holds the two switches that choose between builds of
 * the row loops. Each switch starts at what the processor offers, and a request to enable is
 * masked by the same test.
 */
#include "foundation/RowPath.h"

namespace qv::filter::generic {

namespace {

std::atomic<bool>& WideFlag() {
    static std::atomic<bool> enabled{WidePathAvailable()};
    return enabled;
}

std::atomic<bool>& Avx512Flag() {
    static std::atomic<bool> enabled{Avx512PathAvailable()};
    return enabled;
}

}  // namespace

bool WidePathAvailable() {
#if defined(__x86_64__)
    static const bool available = [] {
        // Detection may run during static initialisation, before the run-time has filled in its
        // processor data.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

bool WidePathEnabled() {
    // Relaxed order is enough because the flag publishes no other data.
    return WideFlag().load(std::memory_order_relaxed);
}

void EnableWidePath(bool enabled) {
    WideFlag().store(enabled && WidePathAvailable(), std::memory_order_relaxed);
}

bool Avx512PathAvailable() {
#if defined(__x86_64__)
    static const bool available = [] {
        __builtin_cpu_init();
        return WidePathAvailable() && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
               __builtin_cpu_supports("avx512vbmi") != 0;
    }();
    return available;
#else
    return false;
#endif
}

bool Avx512PathEnabled() {
    // The AVX-512 flag keeps its own value while the AVX2 path is off, so turning that path on
    // again restores it.
    return WidePathEnabled() && Avx512Flag().load(std::memory_order_relaxed);
}

void EnableAvx512Path(bool enabled) {
    Avx512Flag().store(enabled && Avx512PathAvailable(), std::memory_order_relaxed);
}

}  // namespace qv::filter::generic
