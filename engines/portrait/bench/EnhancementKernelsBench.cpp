// The enhancement's two full-resolution kernels on a 24-megapixel picture (6000 x 4000) in
// 8 and 16 bits, in place with a full mask, beside a threaded copy of the same image.
// Counters: MP/s of the kernel, copy_MP/s, copy_x (the kernel's time over the copy's).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compute/bench/RunSupport.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/CColorToneFilter.h"
#include "engines/portrait/EnhancementKernels.h"
#include "engines/portrait/KernelBatch.h"

namespace {

using qv::filter::xImage;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kWidth = 6000;
constexpr uint64_t kHeight = 4000;

// The device is declared first so that it is destroyed last, after the images made on it.
struct Scene {
    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
    std::unique_ptr<xImage> image;
    std::unique_ptr<xImage> luma;
    std::unique_ptr<xImage> mask;
    vl::CColorToneFilter filter;
    std::vector<uint8_t> copy;
};

// Gives null when the allocation fails; the image object is then released on return. Contiguous
// storage is asked for before allocating, as the timed copy reads the pixels as one block from
// Data().
std::unique_ptr<xImage> Make(qv::parallel::x_device* device, int32_t format) {
    auto image = std::make_unique<xImage>(device);
    image->SetContiguous(true);
    if (!image->Allocate(kWidth, kHeight, format, 0, nullptr, true, true, 32, true, false)) {
        return nullptr;
    }
    return image;
}

// A skin-like gradient with noise of a few levels (so that neighbours differ, as in a camera
// photo), a blurred luma of mid grey and a full mask.
std::unique_ptr<Scene> MakeScene(int32_t format) {
    auto s = std::make_unique<Scene>();
    s->image = Make(s->device.get(), format);
    s->luma = Make(s->device.get(), 0x818);
    s->mask = Make(s->device.get(), 0x814);
    if (s->image == nullptr || s->luma == nullptr || s->mask == nullptr ||
        !s->filter.AllocateTables()) {
        return nullptr;
    }
    const bool deep = format == 0x90A;
    uint32_t seed = 1;
    for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
        uint8_t* row = s->image->GetBuffer()->RowPointer(y);
        auto* luma = reinterpret_cast<uint16_t*>(s->luma->GetBuffer()->RowPointer(y));
        auto* mask = reinterpret_cast<uint16_t*>(s->mask->GetBuffer()->RowPointer(y));
        for (uint64_t x = 0; x < kWidth; ++x) {
            // A linear congruential generator: the unsigned product wraps at 32 bits, and the
            // upper half is used because the low bits repeat quickly. The fixed start value gives
            // the same picture each time. The first step yields 1103527590, upper half 16838,
            // remainder 3 by 7 and so noise 0.
            const auto noise = [&seed] {
                seed = seed * 1103515245u + 12345u;
                return static_cast<int32_t>((seed >> 16) % 7) - 3;
            };
            // No clamping is needed: with noise the three values stay within 147 to 252, 107 to
            // 192 and 87 to 93.
            const int32_t v[3] = {static_cast<int32_t>(150 + x * 100 / kWidth) + noise(),
                                  static_cast<int32_t>(110 + y * 80 / kHeight) + noise(),
                                  90 + noise()};
            // The 16-bit pixel stores the three values in order, the 8-bit pixel in reverse. The
            // factor 257 maps 255 to exactly 65535, and 150 to 38550.
            for (int c = 0; c < 3; ++c) {
                if (deep) {
                    reinterpret_cast<uint16_t*>(row)[3 * x + c] = static_cast<uint16_t>(v[c] * 257);
                } else {
                    row[3 * x + 2 - c] = static_cast<uint8_t>(v[c]);
                }
            }
            luma[x] = 20000;
            mask[x] = 65535;
        }
    }
    s->filter.BuildToneCurve(0, 0, 0, 0, 60, 0, 0, 16, 0);
    s->filter.BuildHueCurves(4, 6, 4, 3, 0, 0, 3, 12, 12, 19, 9, 0, 0, 9);
    // Growing the vector writes zeros, so its memory has been touched before the first timed copy.
    s->copy.resize(kWidth * kHeight * 3 * (deep ? 2 : 1));
    return s;
}

// Tone picks the kernel at compile time. The image is both source and target and is not rebuilt
// between iterations, so each iteration works on the result of the one before.
template <bool Tone>
void BM_Kernel(benchmark::State& state) {
    const auto format = static_cast<int32_t>(state.range(0));
    std::unique_ptr<Scene> s = MakeScene(format);
    if (s == nullptr) {
        state.SkipWithError("no memory for the pictures");
        return;
    }
    double run = 0, copy = 0;
    for (auto _ : state) {
        vl::KernelBatch batch(s->device.get());
        const bool queued =
            Tone ? vl::LaunchEnhancementProcessing(batch.GetKernel(), s->image.get(),
                                                   s->image.get(), s->mask.get(), &s->filter)
                 : vl::LaunchApplySharpAndSoft(batch.GetKernel(), s->image.get(), s->image.get(),
                                               s->luma.get(), s->luma.get(), s->mask.get(), 75,
                                               true, true);
        // The clock starts once the launch is queued, so only Run is timed. Its null cancel byte
        // never stops the rows.
        const Clock::time_point start = Clock::now();
        if (!queued || !batch.Run(nullptr)) {
            state.SkipWithError("the kernel did not run");
            return;
        }
        const Clock::time_point middle = Clock::now();
        qv::bench::ParallelCopy(s->image->Data(), s->copy.data(), s->image->GetRowBytes(), kHeight,
                                std::max(2u, s->device->GetWorkerCount()));
        const Clock::time_point end = Clock::now();
        run += std::chrono::duration<double>(middle - start).count();
        copy += std::chrono::duration<double>(end - middle).count();
        // Reports the kernel's time alone; the copy's time goes into the counters only.
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    // Each iteration handles 24 megapixels. With 10 iterations, 0.5 s of kernel time and 0.25 s of
    // copying, 240 MP give 480 MP/s, 960 copy_MP/s and a copy_x of 2.
    const double mp = kWidth * kHeight * 1e-6 * static_cast<double>(state.iterations());
    state.counters["MP/s"] = mp / run;
    state.counters["copy_MP/s"] = mp / copy;
    state.counters["copy_x"] = run / copy;
}

// UseManualTime makes the library take the time from SetIterationTime; without it the copy and the
// queuing would count too.
BENCHMARK(BM_Kernel<false>)
    ->Name("SharpAndSoft")
    ->Arg(0x501)
    ->Arg(0x90A)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel<true>)
    ->Name("SkinTone")
    ->Arg(0x501)
    ->Arg(0x90A)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
