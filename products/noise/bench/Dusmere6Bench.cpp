// Dusmere6 -h on a 24-megapixel 8-bit JPEG, the whole process from start to exit, timed
// beside the noise engine's final run on the same photo (the function object's preparation
// and run with the default settings, on the decoded picture).
//
//   qv_product_noise_bench_Dusmere6Bench [benchmark flags]
//
// The photo is a test photo (a real picture, with its sensor and compression noise) enlarged
// bilinearly to 6000 x 4000 and saved with EXIF, IPTC, XMP and a colour profile. Program: a
// fresh copy is denoised by the built program in a private home (the copy is not timed).
// EngineRun: the final run alone (the decode is not timed). Each is repeated three times; the
// summary prints the medians, the program's peak resident memory and the goal (1.5 s).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ImageFileDecoding.h"
#include "app/shell/tests/ProgramBenchSupport.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "app/shell/tests/TestPhotos.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/noise/CVLFunction.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

qv::testing::ScopedUserFolders* g_folders = nullptr;
std::map<std::string, std::vector<double>> g_seconds;
std::vector<double> g_programPeaks;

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
        const programbench::ProcessRun run =
            programbench::RunBatchProgram(QV_DUSMERE6_PROGRAM, "Dusmere6", Work());
        if (!run.succeeded) {
            state.SkipWithError("the program failed");
            return;
        }
        g_programPeaks.push_back(run.peakMiB);
        state.counters["peak_MiB"] = run.peakMiB;
        Record(state, "Program", run.elapsed);
    }
}

void EngineRun(benchmark::State& state) {
    shelltest::TestPhotoApplication application{qv::filter::processor::dm::BuildCPU_VLKernels};
    auto* function = new dusmere::CVLFunction(&application);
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
        function->ReleaseFinalRun();
        application.source = nullptr;
        if (!ran) {
            state.SkipWithError("the engine did not run");
            return;
        }
        Record(state, "EngineRun", elapsed);
    }
}

BENCHMARK(Program)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(EngineRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    qv::testing::ScopedUserFolders folders;
    g_folders = &folders;
    const std::string runtime = (folders.root() / "run").string();
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (!programbench::WriteEnlargedPhoto(fs::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg",
                                          Original(), kWidth, kHeight)) {
        std::fprintf(stderr, "the test photo could not be read or the enlargement written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "24-megapixel 8-bit JPEG, medians: Dusmere6 -h %.3f s (goal: at most 1.5 s), peak "
        "%.0f MiB; the engine's preparation and final run %.3f s\n",
        programbench::Median(g_seconds["Program"]), programbench::Median(g_programPeaks),
        programbench::Median(g_seconds["EngineRun"]));
    return 0;
}
