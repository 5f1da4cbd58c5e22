// The noise engine end to end: a photo through the image-file layer with Gaussian noise
// added, the preparation (tiles, levels, noise profile, prepared image and pyramid), one run
// with parameters given as RDF/XML value text (the engine's keys "dms:VM_<id>") and the
// result written.
//
//   qv_engine_noise_bench_DMFilterBench [--input=PHOTO] [--values=VALUES.xml] [--output=FILE]
//                                       [--sigma=S] [benchmark flags]
//
// Without --input the photo is a test photo scaled up to 6000 x 4000 (24 megapixels); noise
// of sigma S (8-bit units, 10 unless given) is added with a fixed generator. --output writes
// the 8-bit result.
//
// Prepare times DMFilterPrepare and its steps; FullRun a new engine's preparation and first
// run (the final render); Rerun further runs of one engine (preview re-renders). Runs are
// timed beside a plain copy of the photo on as many threads as the kernels use, with each
// stage's share of the run from its progress reports. Memory reports the peak resident memory
// of a new engine's preparation and run. Each in 8 and 16 bits.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/bench/RunSupport.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/x_device.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "engines/noise/DMFilterDataTab.h"
#include "engines/noise/DMFilterObject.h"
#include "engines/noise/DMParameterTable.h"
#include "engines/noise/NoiseEstimation.h"
#include "engines/noise/SourceLevels.h"
#include "engines/noise/TiledImage.h"
#include "engines/noise/TiledWorkingImage.h"
#include "engines/noise/tests/PhotoQuality.h"
#include "foundation/CValueList.h"
#include "foundation/FileHelpers.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ImageFile.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::filter::xImage;

constexpr uint32_t kBenchWidth = 6000;
constexpr uint32_t kBenchHeight = 4000;

// Some sharpening and a little more luma smoothing than the defaults.
constexpr char16_t kBuiltInValues[] =
    u"<dms:VM_0><rdf:Seq><rdf:_1>-1,20</rdf:_1></rdf:Seq></dms:VM_0>\r\n"
    u"<dms:VM_6><rdf:Seq><rdf:_1>-1,10</rdf:_1></rdf:Seq></dms:VM_6>\r\n";

struct Options {
    std::string input, values, output, sigma;
} g_options;

struct Photo {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 8-bit R, G, B
};

Photo g_photo;
std::u16string g_valueText;
qv::parallel::x_device* g_device = nullptr;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void AddNoise(std::vector<uint8_t>& rgb, double sigma) {
    uint64_t state = 12345;
    const auto uniform = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double((state >> 11) & ((1ull << 53) - 1)) + 0.5) / double(1ull << 53);
    };
    for (uint8_t& v : rgb) {
        const double g =
            std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        v = uint8_t(std::clamp(std::lround(v + sigma * g), 0l, 255l));
    }
}

bool LoadPhoto() {
    const std::string path =
        g_options.input.empty() ? std::string(QV_TESTDATA_DIR) + "/astronaut.png" : g_options.input;
    dmtest::Rgb8 photo;
    if (!dmtest::LoadRgb8(path, photo)) {
        std::fprintf(stderr, "%s: an 8-bit grey, RGB or RGBA photo is expected\n", path.c_str());
        return false;
    }
    if (g_options.input.empty()) {
        photo = dmtest::Resized(photo, kBenchWidth, kBenchHeight);
    }
    g_photo.width = photo.width;
    g_photo.height = photo.height;
    g_photo.rgb = std::move(photo.pixels);
    AddNoise(g_photo.rgb, g_options.sigma.empty() ? 10.0 : std::atof(g_options.sigma.c_str()));
    return true;
}

bool LoadValues() {
    if (g_options.values.empty()) {
        g_valueText = kBuiltInValues;
        return true;
    }
    g_valueText = AnsiToWide(ReadFileBytes(g_options.values, 0));
    return !g_valueText.empty();
}

// The photo as one contiguous block of R, G, B rows at the depth.
std::unique_ptr<xImage> NewImage(int bits, bool fill) {
    const int32_t format = bits == 16 ? 0x90a : 0x502;
    std::unique_ptr<xImage> image(qv::filter::xImageBuilder()
                                      .SetDevice(g_device)
                                      .SetWidth(g_photo.width)
                                      .SetHeight(g_photo.height)
                                      .SetRowBytes(uint64_t{g_photo.width} * 3 * (bits / 8))
                                      .SetFormat(format)
                                      .SetRowsPerChunk(int32_t(g_photo.height))
                                      .SetContiguous(true)
                                      .Build());
    if (image == nullptr || !fill) {
        return image;
    }
    uint8_t* data = image->GetBuffer()->GetData();
    if (bits == 8) {
        std::memcpy(data, g_photo.rgb.data(), g_photo.rgb.size());
    } else {
        auto* out = reinterpret_cast<uint16_t*>(data);
        for (size_t i = 0; i < g_photo.rgb.size(); ++i) {
            out[i] = uint16_t(g_photo.rgb[i] * 257);
        }
    }
    return image;
}

void ApplyValues(DMFilterObject* handle) {
    CValueList values;
    qv::filter::processor::dm::BuildDMParameterTable(values);
    values.Read(g_valueText);
    for (int32_t id = 0; id < qv::filter::processor::dm::kDMParameterCount; ++id) {
        DMFilterSetParameter(handle, id, values.GetValue(id));
    }
}

struct Engine {
    explicit Engine(int bits) : source(NewImage(bits, true)), copy(NewImage(bits, false)) {
        handle = DMFilterCreate();
        if (handle != nullptr && source != nullptr) {
            FilterImageHolder* holder = DMFilterCreateImage(source.get());
            DMFilterSetSource(handle, holder);
            DMFilterSetTarget(handle, holder);
            DMFilterReleaseImage(&holder);
            ApplyValues(handle);
        }
    }
    ~Engine() { DMFilterDestroy(&handle); }
    std::unique_ptr<xImage> source, copy;
    DMFilterObject* handle = nullptr;
};

void ParallelCopy(const xImage& from, xImage& to) {
    qv::bench::ParallelCopy(from.GetBuffer()->GetData(), to.GetBuffer()->GetData(),
                            from.GetRowBytes(), from.GetHeight(),
                            std::max(2u, g_device->GetWorkerCount()));
}

void Prepare(benchmark::State& state) {
    const int bits = int(state.range(0));
    Engine engine(bits);
    if (engine.handle == nullptr || engine.source == nullptr) {
        state.SkipWithError("cannot make the engine");
        return;
    }
    double tiles = 0, levels = 0, profile = 0, whole = 0;
    for (auto _ : state) {
        // The steps one by one, then the whole preparation as the handle runs it.
        const auto t0 = Clock::now();
        qv::filter::dm::TiledWorkingImage image;
        qv::filter::dm::BuildTiledImage(engine.source.get(), &image);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(qv::filter::dm::SourceLevels(image));
        const auto t2 = Clock::now();
        qv::filter::dm::NoiseProfile record;
        qv::filter::dm::EstimateNoiseProfile(image, record);
        const auto t3 = Clock::now();
        if (!DMFilterPrepare(engine.handle)) {
            state.SkipWithError("the preparation failed");
            return;
        }
        const auto t4 = Clock::now();
        tiles += Seconds(t0, t1);
        levels += Seconds(t1, t2);
        profile += Seconds(t2, t3);
        whole += Seconds(t3, t4);
        state.SetIterationTime(Seconds(t3, t4));
    }
    const double n = double(state.iterations());
    const double mp = double(g_photo.width) * g_photo.height / 1e6;
    state.counters["prepare_s"] = whole / n;
    state.counters["tiles_s"] = tiles / n;
    state.counters["levels_s"] = levels / n;
    state.counters["profile_s"] = profile / n;
    state.counters["image_pyramid_s"] = (whole - tiles - levels - profile) / n;
    state.counters["MP/s"] = mp * n / whole;
}

// Times DMFilterRunSync and a plain copy of the photo; the stage shares come from the run's
// progress reports.
class RunTimer {
public:
    bool Time(Engine& engine) {
        // marks[0] the call, marks[1 .. 6] the six reports.
        Clock::time_point marks[7];
        int k = 0;
        marks[k++] = Clock::now();
        const bool ok = DMFilterRunSync(engine.handle, [&](DMFilterObject*, int32_t, int32_t) {
            if (k < 7) {
                marks[k++] = Clock::now();
            }
        });
        const auto t1 = Clock::now();
        ParallelCopy(*engine.source, *engine.copy);
        const auto t2 = Clock::now();
        if (!ok || k != 7) {
            return false;
        }
        // Parameters: (5,10) to (10,20); pyramid: to (30,40); edges: to (40,70); filter: to
        // (100,100).
        for (int s = 0; s < 4; ++s) {
            stage_[size_t(s)] += Seconds(marks[s + 2], marks[s + 3]);
        }
        last_ = Seconds(marks[0], t1);
        run_ += last_;
        copy_ += Seconds(t1, t2);
        return true;
    }
    double Last() const { return last_; }
    void Report(benchmark::State& state) const {
        const double n = double(state.iterations());
        const double mp = double(g_photo.width) * g_photo.height / 1e6;
        state.counters["MP/s"] = mp * n / run_;
        state.counters["copy_MP/s"] = mp * n / copy_;
        state.counters["params_%"] = 100 * stage_[0] / run_;
        state.counters["pyramid_%"] = 100 * stage_[1] / run_;
        state.counters["edges_%"] = 100 * stage_[2] / run_;
        state.counters["filter_%"] = 100 * stage_[3] / run_;
    }

private:
    std::vector<double> stage_ = std::vector<double>(4, 0.0);
    double run_ = 0, copy_ = 0, last_ = 0;
};

void WriteOutput(const xImage& image) {
    qv::platform::ImageRows rows;
    rows.width = g_photo.width;
    rows.height = g_photo.height;
    rows.channels = 3;
    rows.bitsPerChannel = 8;
    rows.rowBytes = image.GetRowBytes();
    rows.pixels = image.GetBuffer()->GetData();
    qv::platform::EncodeImageFile(g_options.output, rows);
}

// A final render: each iteration attaches the photo to a new engine (releasing the registry
// as the product does when it attaches images), prepares it and times preparation plus one
// run, which computes the edge buffers.
void FullRun(benchmark::State& state) {
    const int bits = int(state.range(0));
    RunTimer timer;
    double prepare = 0;
    for (auto _ : state) {
        GetObjectRegistry().ReleaseAll();
        Engine engine(bits);
        const auto t0 = Clock::now();
        if (engine.handle == nullptr || engine.source == nullptr ||
            !DMFilterPrepare(engine.handle)) {
            state.SkipWithError("cannot prepare the engine");
            return;
        }
        const double p = Seconds(t0, Clock::now());
        if (!timer.Time(engine)) {
            state.SkipWithError("the run failed");
            return;
        }
        prepare += p;
        state.SetIterationTime(p + timer.Last());
        if (!g_options.output.empty() && bits == 8) {
            WriteOutput(*engine.source);
        }
    }
    timer.Report(state);
    state.counters["prepare_s"] = prepare / double(state.iterations());
}

// The memory a final render needs: the peak resident memory while a new engine is prepared
// and run on the photo, over what the process held before, plus the photo's own image
// (which the engine needs to exist). The process's own peak is reported beside it.
void Memory(benchmark::State& state) {
    const int bits = int(state.range(0));
    double peak = 0, total = 0;
    for (auto _ : state) {
        GetObjectRegistry().ReleaseAll();
        std::unique_ptr<xImage> source = NewImage(bits, true);
        if (source == nullptr) {
            state.SkipWithError("cannot make the photo");
            return;
        }
        const double imageMiB = double(source->GetRowBytes()) * source->GetHeight() / 1048576.0;
        qv::bench::ResetPeakResident();
        const double before = qv::bench::PeakResidentMiB();
        {
            DMFilterObject* handle = DMFilterCreate();
            FilterImageHolder* holder = DMFilterCreateImage(source.get());
            const bool ok = handle != nullptr && DMFilterSetSource(handle, holder) &&
                            DMFilterSetTarget(handle, holder);
            DMFilterReleaseImage(&holder);
            if (ok) {
                ApplyValues(handle);
            }
            const bool ran = ok && DMFilterPrepare(handle) && DMFilterRunSync(handle, {});
            DMFilterDestroy(&handle);
            GetObjectRegistry().ReleaseAll();
            if (!ran) {
                state.SkipWithError("the run failed");
                return;
            }
        }
        peak = std::max(peak, qv::bench::PeakResidentMiB() - before + imageMiB);
        total = std::max(total, qv::bench::PeakResidentMiB());
    }
    state.counters["peak_MiB"] = peak;
    state.counters["process_peak_MiB"] = total;
    state.counters["x_image"] = peak / (double(g_photo.width) * g_photo.height * 3 / 1048576.0);
}

// Preview re-renders: runs on one prepared engine whose edge buffers and working pyramid
// are kept from its first run.
void Rerun(benchmark::State& state) {
    const int bits = int(state.range(0));
    Engine engine(bits);
    if (engine.handle == nullptr || engine.source == nullptr || !DMFilterPrepare(engine.handle) ||
        !DMFilterRunSync(engine.handle, {})) {
        state.SkipWithError("cannot prepare the engine");
        return;
    }
    RunTimer timer;
    for (auto _ : state) {
        if (!timer.Time(engine)) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(timer.Last());
    }
    timer.Report(state);
}

}  // namespace

BENCHMARK(Prepare)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FullRun)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Rerun)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Memory)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (!qv::bench::TakeOption(argv[i], "--input=", g_options.input) &&
            !qv::bench::TakeOption(argv[i], "--values=", g_options.values) &&
            !qv::bench::TakeOption(argv[i], "--output=", g_options.output) &&
            !qv::bench::TakeOption(argv[i], "--sigma=", g_options.sigma)) {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    g_device = CreateFilterDevice(u"bench", qv::filter::processor::dm::BuildCPU_VLKernels);
    if (g_device == nullptr || !LoadValues()) {
        return 1;
    }
    if (!LoadPhoto()) {
        std::fprintf(stderr, "skipped: no test photo\n");
        DeleteDevice(g_device);
        return 0;
    }
    GetObjectRegistry().SetDevice(g_device);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
    DeleteDevice(g_device);
    return 0;
}
