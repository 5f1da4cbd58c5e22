// The grain stage and the film-grain blur and grain row functions on one thread, each timed
// beside a memcpy of the image it reads in the same iteration:
//   Planes   the three grain planes (film grain at 4200 ppi, density 0 and 2; digital
//            noise, density 1): a fixed cost of an engine's first run, or of a run whose
//            grain changed, whatever the image size; built beside the film look
//   Blur     both passes of the image blur (amount 77, 9 taps a side) over a 24-megapixel
//            working-pixel image; the copy copies that image
//   Grain    the grain kernel's rows into 8-bit BGR over the same image; the copy copies
//            the working-pixel image
// The argument picks the build of the row loops: 0 the baseline, 1 the AVX2 build (the
// baseline again on a processor without AVX2). Counters: MP/s of image pixels (Planes: of
// the 1024 x 1024 plane); copy_x, the time over the copy's. The median of five repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compute/RowPath.h"
#include "compute/YccPixel.h"
#include "compute/bench/BesideCopy.h"
#include "engines/grain/GrainBlurKernels.h"
#include "engines/grain/GrainKernel.h"
#include "engines/grain/GrainPlaneBuilder.h"

namespace {

namespace kd = qv::filter::processor::kd;
using qv::bench::TimeBesideCopy;
using qv::filter::generic::kYccWords;

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// A film-look result with texture in every channel and alpha.
const std::vector<uint16_t>& Look() {
    static const std::vector<uint16_t> look = [] {
        std::vector<uint16_t> v(static_cast<size_t>(kPixels * kYccWords));
        uint32_t seed = 1;
        for (int64_t i = 0; i < kPixels; ++i) {
            seed = seed * 1664525u + 1013904223u;
            qv::filter::generic::StoreYcc(&v[static_cast<size_t>(i * kYccWords)],
                                          static_cast<int32_t>(seed >> 16) % 43984,
                                          static_cast<int32_t>(seed >> 8) % 8000 - 4000,
                                          static_cast<int32_t>(seed) % 8000 - 4000, 32767);
        }
        return v;
    }();
    return look;
}

const uint16_t* LookRow(int64_t y) {
    return Look().data() + y * kWidth * kYccWords;
}

void Planes(benchmark::State& state, int style, int density) {
    kd::KDFilterGlobalData block;
    kd::KDFilterParams& p = block.params;
    p.lumaGrain = 64;
    p.colorGrain = 32;
    p.grainStyle = style;
    p.grainDensity = density;
    p.resolution = 4200;
    p.grainSizes =
        style == 0 ? std::array<int32_t, 3>{128, 32, 8} : std::array<int32_t, 3>{96, 64, 32};
    p.darkLightPlus = p.darkLightMinus = p.greenRedPlus = p.greenRedMinus = 128;
    p.blueYellowPlus = p.blueYellowMinus = 128;
    p.grainShadows = p.grainMidtones = p.grainMidtones2 = p.grainHighlights = 64;
    const std::vector<int32_t> source(static_cast<size_t>(kd::kGrainPlaneEntries * 3));
    // As a stage without the engine's plane cache does: new work planes, the planes, the copy
    // into the block.
    TimeBesideCopy(state, {{source.data(), kd::kGrainPlaneEntries * 4 * 3}}, kd::kGrainPlaneEntries,
                   0, [&] {
                       kd::GrainPlaneBuilder builder;
                       builder.Prepare(block);
                       builder.BuildPlanes(nullptr);
                       benchmark::DoNotOptimize(builder.CopyResult(block));
                       benchmark::DoNotOptimize(block.grainPlanes[0].data());
                   });
}

void FilmPlanesDensity0(benchmark::State& state) {
    Planes(state, 0, 0);
}
void FilmPlanesDensity2(benchmark::State& state) {
    Planes(state, 0, 2);
}
void DigitalPlanesDensity1(benchmark::State& state) {
    Planes(state, 1, 1);
}

void Blur(benchmark::State& state) {
    constexpr int32_t kAmount = 77;
    std::vector<int32_t> weights;
    kd::ComputeBlurWeights(kAmount / 20.0f, weights);
    const int32_t r = kd::BlurRadius(kAmount);
    std::vector<uint16_t> b(static_cast<size_t>(kPixels * kYccWords));
    std::vector<uint16_t> a(static_cast<size_t>(kPixels * kYccWords));
    const auto row = [](std::vector<uint16_t>& v, int64_t y) {
        return &v[static_cast<size_t>(y * kWidth * kYccWords)];
    };
    std::vector<const uint16_t*> rows(static_cast<size_t>(2 * r + 1));
    TimeBesideCopy(state, {{Look().data(), kPixels * 8}}, kPixels, 0, [&] {
        for (int64_t y = 0; y < kHeight; ++y) {
            kd::HorizontalBlurRow(LookRow(y), kWidth, weights.data(), r, row(b, y));
        }
        for (int64_t y = 0; y < kHeight; ++y) {
            for (int32_t k = 0; k <= 2 * r; ++k) {
                rows[k] = row(b, std::clamp<int64_t>(y - r + k, 0, kHeight - 1));
            }
            kd::VerticalBlurRow(rows.data(), kWidth, weights.data(), r, row(a, y));
        }
        benchmark::DoNotOptimize(a.data());
    });
}

void Grain(benchmark::State& state) {
    std::array<std::vector<int32_t>, 3> planes;
    uint32_t seed = 7;
    for (std::vector<int32_t>& plane : planes) {
        plane.resize(static_cast<size_t>(kd::kGrainPlaneEntries));
        for (int32_t& v : plane) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<int32_t>(seed >> 20) - 2048;
        }
    }
    // The half-size level: every other pixel of every other row of the film look.
    const int32_t halfWidth = (kWidth + 1) / 2;
    std::vector<uint16_t> level1(static_cast<size_t>(int64_t{halfWidth} * kYccWords));
    for (int32_t x = 0; x < halfWidth; ++x) {
        std::memcpy(&level1[static_cast<size_t>(x * kYccWords)], LookRow(0) + 2 * x * kYccWords, 8);
    }
    const kd::GrainRowSettings settings =
        kd::GrainRowSettingsOf(64, false, {0, 13, 26, 39, 52, 64, 77, 90, 103, 116, 128});
    std::vector<uint8_t> target(static_cast<size_t>(kPixels * 3));
    TimeBesideCopy(state, {{Look().data(), kPixels * 8}}, kPixels, 0, [&] {
        for (int64_t y = 0; y < kHeight; ++y) {
            const int64_t offset = (y & (kd::kGrainPlaneSide - 1)) * kd::kGrainPlaneSide;
            const std::array<const int32_t*, 3> grain = {
                planes[0].data() + offset, planes[1].data() + offset, planes[2].data() + offset};
            kd::GrainRow(settings, LookRow(y), level1.data(), grain, 0x501,
                         &target[static_cast<size_t>(y * kWidth * 3)], 0, kWidth);
        }
        benchmark::DoNotOptimize(target.data());
    });
}

BENCHMARK(FilmPlanesDensity0)->Apply(qv::bench::BothBuildsFiveTimes);
BENCHMARK(FilmPlanesDensity2)->Apply(qv::bench::BothBuildsFiveTimes);
BENCHMARK(DigitalPlanesDensity1)->Apply(qv::bench::BothBuildsFiveTimes);
BENCHMARK(Blur)->Apply(qv::bench::BothBuildsFiveTimes);
BENCHMARK(Grain)->Apply(qv::bench::BothBuildsFiveTimes);

}  // namespace

BENCHMARK_MAIN();
