// Kelvadi3 -h on a 24-megapixel 8-bit JPEG photo, the whole process from start to exit, timed
// beside what it cannot do without: the film-grain engine's final run on the same photo (the
// function object's run with the default settings, on the decoded picture) and a plain decode
// and encode of the photo through the image-file layer's libjpeg-turbo coder, no metadata.
//
//   qv_product_grain_bench_Kelvadi3Bench [benchmark flags]
//
// Program: a fresh copy of the photo is filtered by the built program in a private home
// (the copy is not timed). EngineRun: the final run alone (the decode is not timed).
// PlainCodec: decode and encode. Each is repeated three times; the summary prints the
// medians and the program's time over the engine's plus the codec's (goal: at most 1.5).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ImageFileDecoding.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/tests/TestPhotos.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

qv::testing::ScopedUserFolders* g_folders = nullptr;
std::map<std::string, std::vector<double>> g_seconds;

fs::path Original() {
    return g_folders->root() / "photo24.jpg";
}

fs::path Work() {
    return g_folders->root() / "work.jpg";
}

void Record(benchmark::State& state, const char* name, Clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    state.SetIterationTime(seconds);
    g_seconds[name].push_back(seconds);
    state.counters["MP/s"] = kWidth * double(kHeight) / 1e6 / seconds;
}

void Program(benchmark::State& state) {
    for (auto _ : state) {
        fs::copy_file(Original(), Work(), fs::copy_options::overwrite_existing);
        const auto start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(QV_KELVADI3_PROGRAM, "Kelvadi3", "-h", Work().c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const auto elapsed = Clock::now() - start;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
        Record(state, "Program", elapsed);
    }
}

void EngineRun(benchmark::State& state) {
    shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
    auto* function = new kelvadi::CVLFunction(&application);
    application.SetFunction(function);
    application.LoadPreferences();
    for (auto _ : state) {
        ImageFileInfo info;
        std::unique_ptr<qv::filter::xImage> image(
            DecodeImageFile(AnsiToWide(Original().string()), info, application.GetDevice(), 0));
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
        Record(state, "EngineRun", elapsed);
    }
}

void PlainCodec(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        qv::platform::DecodedImage decoded;
        qv::platform::DecodeOptions options;
        options.bgr8 = true;
        const bool read = qv::platform::DecodeImageFile(Original().string(), decoded, options).ok();
        qv::platform::EncodeOptions encode;
        encode.jpegQuality = 11.0f / 12.0f;  // the default 'prJp' 11 of 12
        encode.bgr8 = true;
        const bool written =
            read && qv::platform::EncodeImageFile(Work().string(), decoded.Rows(), encode).ok();
        const auto elapsed = Clock::now() - start;
        if (!written) {
            state.SkipWithError("the photo does not decode or encode");
            return;
        }
        Record(state, "PlainCodec", elapsed);
    }
}

BENCHMARK(Program)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(EngineRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(PlainCodec)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qv::testing::ScopedUserFolders folders;
    g_folders = &folders;
    const std::string runtime = (folders.root() / "run").string();
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    kdphotos::WritePhoto(Original(), kWidth, kHeight, 8);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double program = Median(g_seconds["Program"]);
    const double engine = Median(g_seconds["EngineRun"]);
    const double codec = Median(g_seconds["PlainCodec"]);
    std::printf(
        "24-megapixel 8-bit JPEG, medians: program %.3f s, engine run %.3f s, plain decode and "
        "encode %.3f s; program / (engine + codec) = %.2f (goal: at most 1.5)\n",
        program, engine, codec, engine + codec > 0 ? program / (engine + codec) : 0.0);
    return 0;
}
