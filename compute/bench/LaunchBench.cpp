// The cost of the kernel launch path over a 24-megapixel 16-bit RGB image (6000 x 4000,
// format 0x90A, row-chunked), for two row bodies:
//   Copy  the rows of the source into a second image of the same format
//   Ycc   a per-pixel YCC-like conversion in single precision into working pixels (0x3811)
// Each iteration runs, on the same images and with the same thread count T = max(2,
// hardware threads):
//   launch  a kernel object made, launched over all rows and run (32-row chunks)
//   plain   T std::threads, each calling the row body over its own band of rows
//   memcpy  T std::threads, each copying its slice of the image's bytes between flat blocks
// Counters (medians of the iterations): MP/s of the launch path; over_plain, the launch
// time over the plain loop's (goal: at most 1.10); of_memcpy, for Copy the share of the
// multi-threaded memcpy bandwidth the launch path reaches (goal: at least 0.70).
//
// SmallLaunches shows what a launch costs beyond its rows: one kernel object with
// kSmallLaunches copy launches over a 640 x 480 image of the same format (15 chunks each),
// run once; us_per_launch is the median run time over the launch count. An engine's
// preview run is a hundred or so such launches one after another.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "compute/KernelRegistry.h"
#include "compute/KernelSlots.h"
#include "compute/RowKernel.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xKernel.h"
#include "compute/xcpu_device.h"

namespace {

using qv::parallel::KernelArg;

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;
constexpr int64_t kRgbBytes = kPixels * 6;
constexpr int32_t kSmallWidth = 640;
constexpr int32_t kSmallHeight = 480;
constexpr int32_t kSmallLaunches = 100;

// Both row bodies read their two images by slot, as the engines' kernels do.
enum class RowSlot : size_t { kSource, kTarget, kCount };
using RowSlots = qv::filter::KernelSlots<RowSlot>;

void CopyRow(const std::vector<KernelArg>& args, int32_t y) {
    const RowSlots a(args);
    if (!a) {
        return;
    }
    std::memcpy(a.Row(RowSlot::kTarget, y), a.Row(RowSlot::kSource, y), size_t{kWidth} * 6);
}

void SmallCopyRow(const std::vector<KernelArg>& args, int32_t y) {
    const RowSlots a(args);
    if (!a) {
        return;
    }
    std::memcpy(a.Row(RowSlot::kTarget, y), a.Row(RowSlot::kSource, y), size_t{kSmallWidth} * 6);
}

void YccRow(const std::vector<KernelArg>& args, int32_t y) {
    const RowSlots a(args);
    if (!a) {
        return;
    }
    const auto* src = reinterpret_cast<const uint16_t*>(a.Row(RowSlot::kSource, y));
    auto* dst = reinterpret_cast<uint16_t*>(a.Row(RowSlot::kTarget, y));
    for (int32_t x = 0; x < kWidth; ++x) {
        const float r = src[3 * x];
        const float g = src[3 * x + 1];
        const float b = src[3 * x + 2];
        const float luma = 0.299f * r + 0.587f * g + 0.114f * b;
        const float cr = 0.5f * r - 0.418688f * g - 0.081312f * b;
        const float cb = -0.168736f * r - 0.331264f * g + 0.5f * b;
        dst[4 * x] = static_cast<uint16_t>(luma);
        dst[4 * x + 1] = static_cast<uint16_t>(static_cast<int16_t>(cr));
        dst[4 * x + 2] = static_cast<uint16_t>(static_cast<int16_t>(cb));
        dst[4 * x + 3] = 32767;
    }
}

bool RegisterBenchKernels(qv::parallel::x_device* device) {
    static const qv::filter::KernelEntry kEntries[] = {
        {"bench::copy", qv::filter::RowKernel<CopyRow>},
        {"bench::ycc", qv::filter::RowKernel<YccRow>},
        {"bench::small_copy", qv::filter::RowKernel<SmallCopyRow>},
    };
    return qv::filter::RegisterKernels(device, kEntries);
}

struct Fixture {
    Fixture() : device(CreateFilterDevice(u"bench", RegisterBenchKernels)) {
        auto build = [&](int32_t format, int32_t width = kWidth, int32_t height = kHeight) {
            return std::unique_ptr<qv::filter::xImage>(qv::filter::xImageBuilder()
                                                           .SetDevice(device.get())
                                                           .SetWidth(width)
                                                           .SetHeight(height)
                                                           .SetFormat(format)
                                                           .SetZeroFill(true)
                                                           .Build());
        };
        source = build(0x90A);
        copy = build(0x90A);
        ycc = build(0x3811);
        smallSource = build(0x90A, kSmallWidth, kSmallHeight);
        smallCopy = build(0x90A, kSmallWidth, kSmallHeight);
        uint32_t seed = 1;
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(source->GetBuffer()->RowPointer(y));
            for (int32_t i = 0; i < kWidth * 3; ++i) {
                seed = seed * 1664525u + 1013904223u;
                row[i] = static_cast<uint16_t>(seed >> 16);
            }
        }
        flatSource.assign(static_cast<size_t>(kRgbBytes), 1);
        flatTarget.assign(static_cast<size_t>(kRgbBytes), 0);
        threads = std::max(2u, device->GetWorkerCount());
    }

    std::unique_ptr<qv::parallel::x_device> device;
    std::unique_ptr<qv::filter::xImage> source, copy, ycc, smallSource, smallCopy;
    std::vector<uint8_t> flatSource, flatTarget;
    uint32_t threads = 2;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

using Clock = std::chrono::steady_clock;

template <typename F>
double Seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs body(t) on t = 0 .. threads - 1, each on its own std::thread.
template <typename Body>
void OnThreads(uint32_t threads, Body body) {
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (uint32_t t = 0; t < threads; ++t) {
        workers.emplace_back(body, t);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void Launch(Fixture& f, const char* name, const std::vector<KernelArg>& args) {
    std::unique_ptr<qv::parallel::xKernel> kernel(f.device->CreateKernel(""));
    kernel->Prepare();
    kernel->SetKernelName(name);
    kernel->Launch(args, kHeight);
    qv::parallel::CancelByte cancel{0};
    kernel->RunKernel(&cancel, true);
}

void PlainLoop(Fixture& f, qv::filter::RowBody body, const std::vector<KernelArg>& args) {
    OnThreads(f.threads, [&](uint32_t t) {
        const int32_t first = static_cast<int32_t>(int64_t{kHeight} * t / f.threads);
        const int32_t end = static_cast<int32_t>(int64_t{kHeight} * (t + 1) / f.threads);
        for (int32_t y = first; y < end; ++y) {
            body(args, y);
        }
    });
}

void ParallelMemcpy(Fixture& f) {
    OnThreads(f.threads, [&](uint32_t t) {
        const int64_t first = kRgbBytes * t / f.threads;
        const int64_t end = kRgbBytes * (t + 1) / f.threads;
        std::memcpy(f.flatTarget.data() + first, f.flatSource.data() + first,
                    static_cast<size_t>(end - first));
    });
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void TimeLaunchPath(benchmark::State& state, const char* name, qv::filter::RowBody body,
                    qv::filter::xImage* target) {
    Fixture& f = TheFixture();
    const std::vector<KernelArg> args{KernelArg(f.source->GetBuffer()),
                                      KernelArg(target->GetBuffer())};
    std::vector<double> launch, plain, memcpy;
    for (auto _ : state) {
        launch.push_back(Seconds([&] { Launch(f, name, args); }));
        plain.push_back(Seconds([&] { PlainLoop(f, body, args); }));
        memcpy.push_back(Seconds([&] { ParallelMemcpy(f); }));
        benchmark::DoNotOptimize(f.flatTarget.data());
        state.SetIterationTime(launch.back());
    }
    const double launchSeconds = Median(launch);
    state.counters["MP/s"] = static_cast<double>(kPixels) / launchSeconds / 1e6;
    state.counters["over_plain"] = launchSeconds / Median(plain);
    state.counters["memcpy_GB/s"] = 2.0 * static_cast<double>(kRgbBytes) / Median(memcpy) / 1e9;
    state.counters["threads"] = f.threads;
    if (body == CopyRow) {
        // Both move the same bytes, so the bandwidth share is the inverse time ratio.
        state.counters["of_memcpy"] = Median(memcpy) / launchSeconds;
    }
}

void Copy(benchmark::State& state) {
    TimeLaunchPath(state, "bench::copy", CopyRow, TheFixture().copy.get());
}

void Ycc(benchmark::State& state) {
    TimeLaunchPath(state, "bench::ycc", YccRow, TheFixture().ycc.get());
}

void SmallLaunches(benchmark::State& state) {
    Fixture& f = TheFixture();
    const std::vector<KernelArg> args{KernelArg(f.smallSource->GetBuffer()),
                                      KernelArg(f.smallCopy->GetBuffer())};
    std::vector<double> runs;
    for (auto _ : state) {
        runs.push_back(Seconds([&] {
            std::unique_ptr<qv::parallel::xKernel> kernel(f.device->CreateKernel(""));
            kernel->Prepare();
            kernel->SetKernelName("bench::small_copy");
            for (int32_t i = 0; i < kSmallLaunches; ++i) {
                kernel->Launch(args, kSmallHeight);
            }
            qv::parallel::CancelByte cancel{0};
            kernel->RunKernel(&cancel, true);
        }));
        state.SetIterationTime(runs.back());
    }
    state.counters["us_per_launch"] = Median(runs) / kSmallLaunches * 1e6;
    state.counters["threads"] = f.threads;
}

BENCHMARK(Copy)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Ycc)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SmallLaunches)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
