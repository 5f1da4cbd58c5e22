// Kelvadi3 -h on 24-megapixel photos, the whole process from start to exit, timed beside the
// floor it cannot go below: a plain decode and encode of the same file through the
// image-file layer's libjpeg-turbo and libtiff coders (no metadata, no filter), and the
// film-grain engine's final run on the decoded pictures.
//
//   qv_product_grain_bench_Kelvadi3Bench [benchmark flags]
//
// QV_KELVADI3_PROGRAM names another build of the program to time instead (another version,
// measured in turn with this one at the same load).
//
// Cases (each repeated three times): Program/0 one 8-bit JPEG, Program/1 one 16-bit TIFF,
// Program/2 a batch of ten 8-bit JPEGs, each on fresh copies of the photos (the copies are
// not timed) in a private home; PlainCodec/0, /1 and /2 the same files decoded and encoded,
// the ten one after another; EngineRun/0 and /1 the final run alone on the decoded JPEG and
// TIFF (the decode is not timed). The summary prints the medians: each program time over its
// floor with the goal, the program's peak resident memory beside the goal and beside the
// plain decode and encode's own, and the engine's 16-bit time per megapixel over its 8-bit
// time. The TIFF's colours seldom repeat (smooth 16-bit gradients), unlike an 8-bit photo
// widened to 16 bits.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ImageFileDecoding.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "app/shell/tests/TestPhotos.h"
#include "compute/bench/RunSupport.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/grain/CVLFunction.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;
constexpr int kBatchImages = 10;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// The runs the cases make, by their argument.
struct Kind {
    const char* name;
    const char* original;  // the photo in the private home
    int images;            // files per run
};
const Kind kKinds[] = {
    {"one 24-megapixel 8-bit JPEG", "photo24.jpg", 1},
    {"one 24-megapixel 16-bit TIFF", "photo24.tif", 1},
    {"ten 24-megapixel 8-bit JPEGs", "photo24.jpg", kBatchImages},
};

qv::testing::ScopedUserFolders* g_folders = nullptr;
// (case, kind) -> seconds and peak resident MiB of each repetition.
std::map<std::pair<std::string, int>, std::vector<double>> g_seconds;
std::map<std::pair<std::string, int>, std::vector<double>> g_peaks;

fs::path InHome(const std::string& name) {
    return g_folders->root() / name;
}

// The run's working copies of the kind's photo: work0.jpg, work1.jpg ... (same extension).
std::vector<fs::path> MakeCopies(const Kind& kind) {
    const fs::path original = InHome(kind.original);
    std::vector<fs::path> copies;
    for (int i = 0; i < kind.images; ++i) {
        copies.push_back(InHome("work" + std::to_string(i) + original.extension().string()));
        fs::copy_file(original, copies.back(), fs::copy_options::overwrite_existing);
    }
    return copies;
}

void Record(benchmark::State& state, const char* name, Clock::duration elapsed, double peakMiB) {
    const int kind = static_cast<int>(state.range(0));
    const double seconds = std::chrono::duration<double>(elapsed).count();
    state.SetIterationTime(seconds);
    g_seconds[{name, kind}].push_back(seconds);
    g_peaks[{name, kind}].push_back(peakMiB);
    state.counters["MP/s"] = kMegapixels * kKinds[kind].images / seconds;
    state.counters["peak_MiB"] = peakMiB;
}

const char* ProgramPath() {
    const char* other = std::getenv("QV_KELVADI3_PROGRAM");
    return other != nullptr && other[0] != '\0' ? other : QV_KELVADI3_PROGRAM;
}

void Program(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    for (auto _ : state) {
        const std::vector<fs::path> copies = MakeCopies(kind);
        std::vector<std::string> arguments = {"Kelvadi3", "-h"};
        for (const fs::path& copy : copies) {
            arguments.push_back(copy.string());
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const auto start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execv(ProgramPath(), argv.data());
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const auto elapsed = Clock::now() - start;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
        Record(state, "Program", elapsed, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
}

// Decode and encode of one file as the program's coders do it, without metadata.
bool DecodeAndEncode(const fs::path& from, const fs::path& to) {
    qv::platform::DecodedImage decoded;
    qv::platform::DecodeOptions options;
    options.bgr8 = true;
    if (!qv::platform::DecodeImageFile(from.string(), decoded, options).ok()) {
        return false;
    }
    qv::platform::EncodeOptions encode;
    encode.jpegQuality = 11.0f / 12.0f;  // the default 'prJp' 11 of 12
    encode.bgr8 = true;
    return qv::platform::EncodeImageFile(to.string(), decoded.Rows(), encode).ok();
}

void PlainCodec(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    for (auto _ : state) {
        const std::vector<fs::path> copies = MakeCopies(kind);
        const fs::path out = InHome("plain" + copies.front().extension().string());
        const double held = qv::bench::ResetPeakResident() ? qv::bench::PeakResidentMiB() : 0;
        const auto start = Clock::now();
        for (const fs::path& copy : copies) {
            if (!DecodeAndEncode(copy, out)) {
                state.SkipWithError("the photo does not decode or encode");
                return;
            }
        }
        const auto elapsed = Clock::now() - start;
        Record(state, "PlainCodec", elapsed, qv::bench::PeakResidentMiB() - held);
    }
}

void EngineRun(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
    auto* function = new kelvadi::CVLFunction(&application);
    application.SetFunction(function);
    application.LoadPreferences();
    for (auto _ : state) {
        ImageFileInfo info;
        std::unique_ptr<qv::filter::xImage> image(DecodeImageFile(
            AnsiToWide(InHome(kind.original).string()), info, application.GetDevice(), 0));
        if (!image) {
            state.SkipWithError("the photo does not decode");
            return;
        }
        application.source = image.get();
        const auto start = Clock::now();
        const bool ran = function->API_RunFilter(true);
        const auto elapsed = Clock::now() - start;
        function->ReleaseImages();
        application.source = nullptr;
        if (!ran) {
            state.SkipWithError("the engine did not run");
            return;
        }
        Record(state, "EngineRun", elapsed, 0);
    }
}

void Repeated(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> kinds) {
    for (int64_t kind : kinds) {
        b->Arg(kind);
    }
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
}

BENCHMARK(Program)->Apply([](auto* b) { Repeated(b, {0, 1, 2}); });
BENCHMARK(PlainCodec)->Apply([](auto* b) { Repeated(b, {0, 1, 2}); });
BENCHMARK(EngineRun)->Apply([](auto* b) { Repeated(b, {0, 1}); });

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

void PrintSummary() {
    // The goals of the program's time over the floor, by kind, and of the peak memory.
    const double timeGoals[] = {1.6, 2.0, 1.0};
    constexpr double kPeakGoalMiB = 500;
    const double imageMiB = kWidth * double(kHeight) * 3 / (1024.0 * 1024.0);
    std::printf("%s\nmedians of three runs; the 8-bit image is %.0f MiB (7x: %.0f MiB)\n",
                ProgramPath(), imageMiB, 7 * imageMiB);
    for (int k = 0; k < 3; ++k) {
        const double program = Median(g_seconds[{"Program", k}]);
        const double floor = Median(g_seconds[{"PlainCodec", k}]);
        std::printf(
            "%s, whole process: program %.3f s, plain decode and encode %.3f s: %.2fx (goal: at "
            "most %.1fx); peak resident %.0f MiB (goal: at most %.0f MiB; plain decode and "
            "encode %.0f MiB)\n",
            kKinds[k].name, program, floor, Ratio(program, floor), timeGoals[k],
            Median(g_peaks[{"Program", k}]), kPeakGoalMiB, Median(g_peaks[{"PlainCodec", k}]));
    }
    const double engine8 = Median(g_seconds[{"EngineRun", 0}]);
    const double engine16 = Median(g_seconds[{"EngineRun", 1}]);
    std::printf(
        "engine's final run: 8-bit JPEG %.3f s, 16-bit TIFF %.3f s; 16-bit time per megapixel "
        "over 8-bit %.2f (goal: at most 1.3)\n",
        engine8, engine16, Ratio(engine16, engine8));
}

}  // namespace

int main(int argc, char** argv) {
    qv::testing::ScopedUserFolders folders;
    g_folders = &folders;
    const std::string runtime = (folders.root() / "run").string();
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    testphotos::WritePhoto(InHome(kKinds[0].original), kWidth, kHeight, 8);
    testphotos::WritePhoto(InHome(kKinds[1].original), kWidth, kHeight, 16);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
