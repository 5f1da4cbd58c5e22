// The portrait's source pyramid of a 24-megapixel 8-bit photo (6000 x 4000, eight levels)
// beside the two-level pyramid the film-grain engine builds (compute's BuildPyramid with
// the generic kernels), both on the machine's worker threads and timed in the same
// iteration so that machine load moves both figures alike. Counters: ns_per_out_px of each
// (output pixels: every level after level 0) and ratio, the portrait's figure over the
// film-grain one's. Goal: ratio within 2.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "compute/CVLPyramid.h"
#include "compute/GenericKernels.h"
#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/PyramidProcessor.h"

namespace {

using qv::filter::xImage;
using qv::filter::common::CVLPyramid;

constexpr uint64_t kWidth = 6000;
constexpr uint64_t kHeight = 4000;

// A textured 8-bit BGR photo stand-in on the device.
std::unique_ptr<xImage> Photo(qv::parallel::x_device* device) {
    auto image = std::make_unique<xImage>(device);
    if (!image->Allocate(kWidth, kHeight, 0x501, 0, nullptr, true, true, 32, true, false)) {
        return nullptr;
    }
    // A fixed seed and wrapping 32-bit arithmetic make the same photo on every run.
    uint32_t seed = 7;
    for (uint64_t y = 0; y < kHeight; ++y) {
        uint8_t* row = image->GetBuffer()->RowPointer(static_cast<int32_t>(y));
        for (uint64_t i = 0; i < kWidth * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The noise takes the generator's top byte, as its low bits repeat after short
            // periods. Halved it is at most 127, and the ramp adds at most 127, so the sum of 254
            // fits a byte.
            row[i] = static_cast<uint8_t>((seed >> 24) / 2 + (i + y) % 128);
        }
    }
    return image;
}

// Level 0 is left out because it is the input. Two levels of the 6000 x 4000 photo with a 3000 x
// 2000 level 1 count 6,000,000 pixels; a pyramid of one level counts 0.
uint64_t OutputPixels(const CVLPyramid& pyramid) {
    uint64_t pixels = 0;
    for (size_t k = 1; k < pyramid.GetLevelCount(); ++k) {
        pixels += pyramid.GetLevel(k)->GetWidth() * pyramid.GetLevel(k)->GetHeight();
    }
    return pixels;
}

void SourcePyramidBesideTwoLevels(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<qv::parallel::xcpu_device> portrait(vl::CreateFilterDevice(u"VL_iOS"));
    std::unique_ptr<qv::parallel::xcpu_device> grain(qv::parallel::CreateCpuDevice("grain"));
    // The film-grain device gets its kernels here, before BuildPyramid runs on it.
    qv::filter::RegisterKernels(grain.get(), qv::filter::generic::GenericKernels());
    std::unique_ptr<xImage> photo = Photo(portrait.get());
    if (portrait == nullptr || photo == nullptr) {
        state.SkipWithError("no device or photo");
        return;
    }
    // Set only after the early return above, which therefore has no registry to clean up.
    GetObjectRegistry().SetDevice(portrait.get());
    double portraitSeconds = 0;
    double grainSeconds = 0;
    uint64_t portraitPixels = 0;
    uint64_t grainPixels = 0;
    for (auto _ : state) {
        // The portrait's time also covers setting up the input, the output and the stage object.
        const auto t0 = Clock::now();
        StageInput input;
        input.source = photo.get();
        input.buildFromSource = true;
        StageOutput output;
        PyramidProcessor stage(portrait.get());
        const bool built = stage.Process(&input, &output);
        const auto t1 = Clock::now();
        CVLPyramid twoLevels;
        // Taken after t1, so getting the scratch counts towards the film-grain time. Without
        // scratch, && skips the build and the iteration fails.
        const bool scratch = qv::filter::common::AcquirePyramidScratch(photo.get()) != nullptr;
        const bool halved =
            scratch && qv::filter::common::BuildPyramid(&twoLevels, nullptr, grain.get(),
                                                        photo.get(), 2, 0x3811, false, nullptr);
        const auto t2 = Clock::now();
        // Checked after both clocks have stopped, so the test costs neither side time, and a
        // failed iteration adds nothing to the sums.
        if (!built || !halved) {
            state.SkipWithError("pyramid build failed");
            break;
        }
        portraitSeconds += std::chrono::duration<double>(t1 - t0).count();
        grainSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Pixels are summed per iteration like the seconds, so the figures below are averages over
        // the whole run.
        portraitPixels += OutputPixels(*output.pyramid);
        grainPixels += OutputPixels(twoLevels);
        // Only the portrait's part is reported as the benchmark's time; the film-grain part shows
        // in the counters alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // For example, 0.016 s over 8,000,000 output pixels is 2 ns per pixel. Dividing by output
    // pixels makes pyramids with different level counts comparable.
    const double portraitNs = portraitSeconds * 1e9 / static_cast<double>(portraitPixels);
    const double grainNs = grainSeconds * 1e9 / static_cast<double>(grainPixels);
    state.counters["portrait_ns_per_out_px"] = portraitNs;
    state.counters["grain_ns_per_out_px"] = grainNs;
    state.counters["ratio"] = portraitNs / grainNs;
    // The global registry must let go of its objects and of the portrait device before the local
    // pointers destroy them.
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
}

// Manual time makes the library use the value given to SetIterationTime. Each of the three
// repetitions calls the function anew, with fresh devices and photo, for five iterations, and only
// aggregates such as mean and median are printed.
BENCHMARK(SourcePyramidBesideTwoLevels)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
