// The noise engine's per-level kernels on one thread, each build of their row loops, on a
// preview-sized level 0 (2560 x 1707, written as 8-bit BGR as the preview is) and its level 1
// (1280 x 854, working pixels): the edge-directed smoothing (luma only on level 0, luma and
// chroma on level 1) and the recombination with the enlarged coarser level. Levels are a
// smooth gradient with noise of about two 8-bit steps; direction codes and edge strengths
// are random, the thresholds those of such noise.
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
#include "engines/noise/CombineLevelsKernel.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/SmoothEdgesKernel.h"
#include "engines/noise/tests/KernelImages.h"

namespace {

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;
using qv::filter::xImage;

constexpr int32_t kWidth = 2560;
constexpr int32_t kHeight = 1707;
constexpr int32_t kBgr8 = 0x501;

int32_t LevelWidth(int32_t level) {
    return kWidth >> level;
}
int32_t LevelHeight(int32_t level) {
    return (kHeight + (1 << level) - 1) >> level;
}

// Level `level` of the noisy gradient.
xImage* NoisyGradient(KernelImages& k, std::mt19937& random, int32_t level) {
    const int32_t w = LevelWidth(level), h = LevelHeight(level);
    std::normal_distribution<double> noise(0.0, 300.0);
    return k.Level(w, h, [&](int32_t x, int32_t y) -> std::array<int32_t, 4> {
        const int32_t luma = 8000 + 20000 * x / w + 10000 * y / h;
        return {luma + static_cast<int32_t>(noise(random)), static_cast<int32_t>(noise(random) / 2),
                static_cast<int32_t>(noise(random) / 2), qv::filter::generic::kOpaqueAlphaWord};
    });
}

xImage* RandomBytes(KernelImages& k, std::mt19937& random, int32_t level, int32_t lo, int32_t hi) {
    std::uniform_int_distribution<int32_t> byte(lo, hi);
    return k.Bytes4(LevelWidth(level), LevelHeight(level),
                    [&](int32_t, int32_t, int) { return byte(random); });
}

// The level-0 destination is the preview's 8-bit BGR, the others working pixels.
int32_t DestinationFormat(int32_t level) {
    return level == 0 ? kBgr8 : qv::filter::generic::kYccFormat;
}

bool UseBuild(benchmark::State& state) {
    const bool wide = state.range(1) != 0;
    if (wide && !qv::filter::generic::WidePathAvailable()) {
        state.SkipWithError("the processor has no AVX2");
        return false;
    }
    qv::filter::generic::EnableWidePath(wide);
    return true;
}

void SetPerPixel(benchmark::State& state, int32_t level) {
    qv::filter::generic::EnableWidePath(true);
    state.counters["per_pixel"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * LevelWidth(level) * LevelHeight(level),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

dm::Args SmoothArgs(xImage* source, xImage* dst, const std::vector<dm::TableRecord>& table,
                    xImage* codes, int32_t level) {
    return {KernelImages::Buf(source),
            KernelImages::Buf(dst),
            KernelImages::ByValue(table),
            KernelImages::Buf(codes),
            2,
            0,
            level,
            LevelWidth(level),
            LevelHeight(level)};
}

void SmoothEdges(benchmark::State& state) {
    const auto level = static_cast<int32_t>(state.range(0));
    if (!UseBuild(state)) {
        return;
    }
    KernelImages k;
    std::mt19937 random(52u);
    xImage* source = NoisyGradient(k, random, level);
    xImage* codes = RandomBytes(k, random, level, 1, 8);
    xImage* dst = k.Image(LevelWidth(level), LevelHeight(level), DestinationFormat(level));
    const std::vector<dm::TableRecord> table(6 * dm::kHalfBins, dm::TableRecord{600, 400, 400, 0});
    const dm::Args args = SmoothArgs(source, dst, table, codes, level);
    for (auto _ : state) {
        for (int32_t y = 0; y < LevelHeight(level); ++y) {
            dm::SmoothEdges(args, y);
        }
        benchmark::ClobberMemory();
    }
    SetPerPixel(state, level);
}

// The destination starts as a smoothed level (codes 0: the level as it is); each pass reads
// and writes it, so later passes recombine their predecessor's result, which costs the same.
void CombineLevelsEnlarged(benchmark::State& state) {
    const auto level = static_cast<int32_t>(state.range(0));
    if (!UseBuild(state)) {
        return;
    }
    const int32_t w = LevelWidth(level), h = LevelHeight(level);
    KernelImages k;
    std::mt19937 random(53u);
    xImage* source = NoisyGradient(k, random, level);
    xImage* coarseSource = NoisyGradient(k, random, level + 1);
    xImage* coarseResult = NoisyGradient(k, random, level + 1);
    xImage* edge = RandomBytes(k, random, level, 0, 40);
    xImage* coarserEdge = RandomBytes(k, random, level + 1, 0, 40);
    xImage* dst = k.Image(w, h, DestinationFormat(level));
    const std::vector<dm::TableRecord> none(6 * dm::kHalfBins, dm::TableRecord{});
    const dm::Args smooth = SmoothArgs(NoisyGradient(k, random, level), dst, none,
                                       RandomBytes(k, random, level, 0, 0), level);
    for (int32_t y = 0; y < h; ++y) {
        dm::SmoothEdges(smooth, y);
    }
    xImage* blurred = k.Image(w, h, 0x818, 0x60);
    const std::vector<dm::TableRecord> strengths(6 * dm::kHalfBins, dm::TableRecord{60, 90, 90, 0});
    int32_t launch = 0;
    for (auto _ : state) {
        const dm::Args args = {KernelImages::Buf(source),
                               KernelImages::Buf(coarseSource),
                               KernelImages::Buf(dst),
                               KernelImages::Buf(coarseResult),
                               KernelImages::Buf(dst),
                               KernelImages::None(),
                               KernelImages::ByValue(strengths),
                               KernelImages::None(),
                               KernelImages::None(),
                               KernelImages::Buf(edge),
                               KernelImages::Buf(coarserEdge),
                               KernelImages::None(),
                               level,
                               0,
                               0,
                               0,
                               100,
                               128,
                               40,
                               40,
                               KernelImages::Buf(blurred),
                               10,
                               0,
                               0,
                               KernelImages::None(),
                               w,
                               h,
                               1.0f,
                               0.0f,
                               LevelWidth(level + 1),
                               LevelHeight(level + 1),
                               launch++};
        for (int32_t y = 0; y < h; ++y) {
            dm::CombineLevelsEnlarged(args, y);
        }
        benchmark::ClobberMemory();
    }
    SetPerPixel(state, level);
}

BENCHMARK(SmoothEdges)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(CombineLevelsEnlarged)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
