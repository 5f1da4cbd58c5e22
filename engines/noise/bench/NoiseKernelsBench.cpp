// The noise engine's per-level kernels on one thread, each build of their row loops: the
// edge-directed smoothing of a preview-sized level 0 (2560 x 1707, luma only) and of its
// level 1 (1280 x 854, luma and chroma). The level is a smooth gradient with noise of about
// two 8-bit steps, the direction codes random, the thresholds those of such noise.
// Reported per pass over the level: its time, and per_pixel (seconds, n for ns).
//
//   qv_engine_noise_bench_NoiseKernelsBench [benchmark flags]
//
// Arguments: the level, then 1 for the AVX2 build or 0 for the baseline one.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "compute/RowPath.h"
#include "compute/YccPixel.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/SmoothEdgesKernel.h"
#include "engines/noise/tests/KernelImages.h"

namespace {

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;
using qv::filter::xImage;

constexpr int32_t kWidth = 2560;
constexpr int32_t kHeight = 1707;

void SmoothEdges(benchmark::State& state) {
    const auto level = static_cast<int32_t>(state.range(0));
    const bool wide = state.range(1) != 0;
    if (wide && !qv::filter::generic::WidePathAvailable()) {
        state.SkipWithError("the processor has no AVX2");
        return;
    }
    const int32_t w = kWidth >> level, h = (kHeight + (1 << level) - 1) >> level;
    KernelImages k;
    std::mt19937 random(52u);
    std::normal_distribution<double> noise(0.0, 300.0);
    xImage* source = k.Level(w, h, [&](int32_t x, int32_t y) -> std::array<int32_t, 4> {
        const int32_t luma = 8000 + 20000 * x / w + 10000 * y / h;
        return {luma + static_cast<int32_t>(noise(random)), static_cast<int32_t>(noise(random) / 2),
                static_cast<int32_t>(noise(random) / 2), qv::filter::generic::kOpaqueAlphaWord};
    });
    std::uniform_int_distribution<int32_t> code(1, 8);
    xImage* codes = k.Bytes4(w, h, [&](int32_t, int32_t, int) { return code(random); });
    xImage* dst = k.Image(w, h, qv::filter::generic::kYccFormat);
    const std::vector<dm::TableRecord> table(6 * dm::kHalfBins, dm::TableRecord{600, 400, 400, 0});
    const dm::Args args = {KernelImages::Buf(source),
                           KernelImages::Buf(dst),
                           KernelImages::ByValue(table),
                           KernelImages::Buf(codes),
                           2,
                           0,
                           level,
                           w,
                           h};
    qv::filter::generic::EnableWidePath(wide);
    for (auto _ : state) {
        for (int32_t y = 0; y < h; ++y) {
            dm::SmoothEdges(args, y);
        }
        benchmark::ClobberMemory();
    }
    qv::filter::generic::EnableWidePath(true);
    state.counters["per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * w * h,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(SmoothEdges)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
