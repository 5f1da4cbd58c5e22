// The film-grain engine hidden behind the decode: a 24-megapixel source (6000 x 4000, the test
// photo repeated) is written in bands of 16 rows at the pace of a decoder (300 ms for the whole
// image unless --decode-ms says, about a one-core JPEG decode of that size), by a thread of its
// own, into the engine's source, as the final run's decoder does. Each iteration times, from
// the first band on:
//   DecodeAlone      the paced bands alone, up to the producer's conclusion: the floor;
//   DecodeThenRun    the bands, then the preparation and the run, in place, as a run that
//                    waits for the whole image does;
//   FollowedSource   the run started with the first band, following the source's rows
//                    (KDFilterSetSourceRows), the preparation inside the run.
// Every run is on a new engine whose grain planes start with the first band, as the product's
// final run makes them; 8 and 16 bits. Counters: ms (the median of the repetitions is in the
// summary), peak_MiB (the process's peak resident memory over the case's iterations, the
// source included), and for FollowedSource tail_ms, the time from the last band to the run's
// end. The
// summary prints each case beside the decode alone, with the goal that a followed run ends
// shortly after the last band.
//
//   qv_engine_grain_bench_SourceRowsBench [--decode-ms=N] [--repetitions=N] [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compute/FinishedRows.h"
#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/bench/RunSupport.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/x_device.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/grain/KDFilterObject.h"
#include "platform/imagefile/ImageFile.h"

namespace {

using qv::filter::xImage;
using qv::parallel::FinishedRows;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;
constexpr uint32_t kBandRows = 16;  // a JPEG decoder's row group at 2 x 2 chroma subsampling
constexpr int32_t kFormat8 = 0x502;
constexpr int32_t kFormat16 = 0x90a;

// Luminance and colour grain, the automatic resolution and with it the image blur, a little
// toning: (engine id, value).
constexpr std::pair<int32_t, int32_t> kLook[] = {{62, 50}, {63, 25},  {1, 1}, {11, 15},
                                                 {48, 30}, {52, -30}, {7, 15}};

enum class Case { kDecodeAlone, kDecodeThenRun, kFollowedSource };

struct Options {
    std::string decodeMs = "300";
    std::string repetitions = "5";
};

Options g_options;
qv::parallel::x_device* g_device = nullptr;
std::vector<uint8_t> g_photo8;  // the decoder's finished rows, 8-bit R, G, B
std::map<std::pair<Case, int>, std::vector<double>> g_ms;  // (case, bits) -> run times
std::map<int, std::vector<double>> g_tailMs;               // bits -> followed tails

// The test photo repeated over 6000 x 4000, as 8-bit R, G, B rows.
bool LoadPhoto() {
    const std::string path = std::string(QV_TESTDATA_DIR) + "/astronaut.png";
    qv::platform::DecodedImage decoded;
    const qv::platform::ImageFileStatus status = qv::platform::DecodeImageFile(path, decoded);
    if (!status.ok() || decoded.bitsPerChannel != 8 || decoded.channels < 3) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(),
                     status.ok() ? "not an 8-bit colour photo" : status.error.c_str());
        return false;
    }
    g_photo8.resize(size_t{kWidth} * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
        const uint8_t* in = decoded.pixels.data() + size_t{y % decoded.height} * decoded.rowBytes;
        uint8_t* out = g_photo8.data() + size_t{y} * kWidth * 3;
        for (uint32_t x = 0; x < kWidth; ++x) {
            std::memcpy(out + size_t{x} * 3, in + size_t{x % decoded.width} * decoded.channels, 3);
        }
    }
    return true;
}

std::unique_ptr<xImage> NewSource(int bits) {
    return std::unique_ptr<xImage>(qv::filter::xImageBuilder()
                                       .SetDevice(g_device)
                                       .SetWidth(kWidth)
                                       .SetHeight(kHeight)
                                       .SetRowBytes(uint64_t{kWidth} * 3 * (bits / 8))
                                       .SetFormat(bits == 16 ? kFormat16 : kFormat8)
                                       .SetRowsPerChunk(static_cast<int32_t>(kHeight))
                                       .SetContiguous(true)
                                       .Build());
}

// The decoder: writes the photo's rows into the source band by band at the pace given, marks
// each band and concludes. Answers when the last band was marked.
Clock::time_point Decode(xImage& source, FinishedRows& rows, int bits, Clock::time_point start,
                         std::chrono::duration<double> whole) {
    uint8_t* data = source.GetBuffer()->GetData();
    const uint64_t rowBytes = source.GetRowBytes();
    for (uint32_t y = 0; y < kHeight; y += kBandRows) {
        const uint32_t end = std::min(y + kBandRows, kHeight);
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(whole * (double(end) / kHeight)));
        for (uint32_t row = y; row < end; ++row) {
            const uint8_t* in = g_photo8.data() + size_t{row} * kWidth * 3;
            uint8_t* out = data + row * rowBytes;
            if (bits == 8) {
                std::memcpy(out, in, size_t{kWidth} * 3);
            } else {
                auto* wide = reinterpret_cast<uint16_t*>(out);
                for (size_t i = 0; i < size_t{kWidth} * 3; ++i) {
                    wide[i] = static_cast<uint16_t>(in[i] * 257);
                }
            }
        }
        rows.MarkRows(y, end);
    }
    const Clock::time_point last = Clock::now();
    rows.Conclude(true);
    return last;
}

// A new engine on source in place with the look set, as the final run makes it.
KDFilterObject* NewEngine(xImage& source) {
    KDFilterObject* handle = KDFilterCreate();
    if (handle == nullptr) {
        return nullptr;
    }
    KDFilterImage* holder = KDFilterCreateImage(&source);
    KDFilterSetSource(handle, holder);
    KDFilterSetTarget(handle, holder);
    KDFilterReleaseImage(&holder);
    for (const auto& [id, value] : kLook) {
        KDFilterSetParameter(handle, id, value);
    }
    return handle;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Run(benchmark::State& state, Case which) {
    const int bits = static_cast<int>(state.range(0));
    std::unique_ptr<xImage> source = NewSource(bits);
    if (source == nullptr) {
        state.SkipWithError("no source image");
        return;
    }
    const std::chrono::duration<double> whole(std::stod(g_options.decodeMs) / 1000.0);
    qv::bench::ResetPeakResident();
    for (auto _ : state) {
        KDFilterObject* handle = which == Case::kDecodeAlone ? nullptr : NewEngine(*source);
        if (which != Case::kDecodeAlone && handle == nullptr) {
            state.SkipWithError("no engine");
            return;
        }
        FinishedRows rows;
        rows.Reset(kHeight);
        if (which == Case::kFollowedSource) {
            KDFilterSetSourceRows(handle, &rows);
        }
        const Clock::time_point start = Clock::now();
        Clock::time_point lastBand;
        std::thread decoder([&] { lastBand = Decode(*source, rows, bits, start, whole); });
        bool ok = true;
        if (handle != nullptr) {
            KDFilterStartGrainPlanes(handle);
        }
        if (which == Case::kDecodeThenRun) {
            ok = rows.AwaitAll(nullptr) && KDFilterPrepare(handle);
        }
        if (handle != nullptr) {
            ok = ok && KDFilterRunSync(handle, nullptr);
        }
        decoder.join();
        const Clock::time_point end = std::max(Clock::now(), lastBand);
        KDFilterDestroy(&handle);
        GetObjectRegistry().ReleaseAll();
        if (!ok) {
            state.SkipWithError("the run failed");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000.0);
        g_ms[{which, bits}].push_back(ms);
        if (which == Case::kFollowedSource) {
            g_tailMs[bits].push_back(
                std::chrono::duration<double, std::milli>(end - lastBand).count());
        }
    }
    state.counters["ms"] = Median(g_ms[{which, bits}]);
    state.counters["peak_MiB"] = qv::bench::PeakResidentMiB();
    if (which == Case::kFollowedSource) {
        state.counters["tail_ms"] = Median(g_tailMs[bits]);
    }
}

void DecodeAlone(benchmark::State& state) {
    Run(state, Case::kDecodeAlone);
}
void DecodeThenRun(benchmark::State& state) {
    Run(state, Case::kDecodeThenRun);
}
void FollowedSource(benchmark::State& state) {
    Run(state, Case::kFollowedSource);
}

void PrintSummary() {
    std::printf(
        "\n24 MP source written in bands of %u rows over %s ms; medians, ms from the "
        "first band:\n",
        kBandRows, g_options.decodeMs.c_str());
    for (const int bits : {8, 16}) {
        const double floor = Median(g_ms[{Case::kDecodeAlone, bits}]);
        const double then = Median(g_ms[{Case::kDecodeThenRun, bits}]);
        const double followed = Median(g_ms[{Case::kFollowedSource, bits}]);
        if (floor <= 0 || then <= 0 || followed <= 0) {
            continue;
        }
        std::printf(
            "  %2d-bit  decode alone %7.1f   decode then run %7.1f (%.2fx)   followed "
            "%7.1f (%.2fx, %.1f ms after the last band)\n",
            bits, floor, then, then / floor, followed, followed / floor, Median(g_tailMs[bits]));
    }
    std::printf(
        "  goal: a followed run ends shortly after the last band (the engine hidden "
        "behind the decode)\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!qv::bench::TakeOption(argv[i], "--decode-ms=", g_options.decodeMs) &&
            !qv::bench::TakeOption(argv[i], "--repetitions=", g_options.repetitions)) {
            rest.push_back(argv[i]);
        }
    }
    g_device = CreateFilterDevice(u"VL_iOS", qv::filter::processor::kd::BuildCPU_VLKernels);
    if (g_device == nullptr || !LoadPhoto() || std::stod(g_options.decodeMs) <= 0) {
        std::fprintf(stderr, "cannot set up the benchmark\n");
        return 1;
    }
    GetObjectRegistry().SetDevice(g_device);
    const int64_t repetitions = std::max(1, std::stoi(g_options.repetitions));
    for (const auto& [name, function] :
         {std::pair{"DecodeAlone", &DecodeAlone}, std::pair{"DecodeThenRun", &DecodeThenRun},
          std::pair{"FollowedSource", &FollowedSource}}) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(8)
            ->Arg(16)
            ->Iterations(repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    GetObjectRegistry().SetDevice(nullptr);
    DeleteDevice(g_device);
    return 0;
}
