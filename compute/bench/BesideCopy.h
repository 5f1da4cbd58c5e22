#pragma once
// Times a piece of row work beside a plain memcpy of the bytes it reads, in the same
// iteration, so that machine load moves both figures alike. The benchmark's argument picks
// the build of the row loops: 0 the baseline, 1 the AVX2 build (the baseline again on a
// processor without AVX2).
// Counters: MP/s of `pixels`; copy_x, the work's time over the copy's; and, when the work's
// own traffic `workBytes` is given, GB/s of it and of_bandwidth, the work's bytes per second
// over the copy's (read plus written).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/RowPath.h"

namespace qv::bench {

struct CopyBytes {
    const void* data;
    int64_t size;
};

template <class Work>
void TimeBesideCopy(benchmark::State& state, const std::vector<CopyBytes>& inputs, int64_t pixels,
                    int64_t workBytes, Work work) {
    using Clock = std::chrono::steady_clock;
    qv::filter::generic::EnableWidePath(state.range(0) == 1);
    int64_t largest = 0;
    int64_t copyBytes = 0;
    for (const CopyBytes& b : inputs) {
        largest = std::max(largest, b.size);
        copyBytes += b.size;
    }
    std::vector<uint8_t> copy(static_cast<size_t>(largest));
    double workSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        for (const CopyBytes& b : inputs) {
            std::memcpy(copy.data(), b.data, static_cast<size_t>(b.size));
            benchmark::DoNotOptimize(copy.data());
        }
        const auto t2 = Clock::now();
        const double w = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(w);
        workSeconds += w;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["MP/s"] = static_cast<double>(pixels) * n / workSeconds / 1e6;
    state.counters["copy_x"] = workSeconds / copySeconds;
    if (workBytes > 0) {
        const double copyRate = 2.0 * static_cast<double>(copyBytes) * n / copySeconds;
        const double workRate = static_cast<double>(workBytes) * n / workSeconds;
        state.counters["GB/s"] = workRate / 1e9;
        state.counters["copy_GB/s"] = copyRate / 1e9;
        state.counters["of_bandwidth"] = workRate / copyRate;
    }
    state.SetLabel(qv::filter::generic::WidePathEnabled() ? "avx2 build" : "baseline build");
    qv::filter::generic::EnableWidePath(true);
}

// Five repetitions of manual-time runs for both builds, reported as their aggregates.
inline void BothBuildsFiveTimes(benchmark::internal::Benchmark* b) {
    b->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace qv::bench
