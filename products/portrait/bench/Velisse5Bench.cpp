// Velisse5 -h on a 24-megapixel 8-bit JPEG portrait, the whole process from start to exit
// (models, decode, detection, retouch, save), timed beside the function object's final run
// on the same photo (preparation with the detection, and the run, on the decoded picture);
// and the preview queue's restart: a value change while a preview runs, timed from the post
// until the new job reports its first progress (the running job cancelled and its worker
// reached the new one).
//
//   qv_product_portrait_bench_Velisse5Bench [benchmark flags]
//
// The photo is the test portrait enlarged bilinearly to 6000 x 4000 and saved with EXIF,
// IPTC, XMP and a colour profile. Program and EngineRun are repeated three times; the
// summary prints their medians, the program's peak resident memory, the restart's median
// and the goals (1.6 s, 10 ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/ImageFileDecoding.h"
#include "app/shell/tests/ProgramBenchSupport.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/portrait/CVLFunction.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

qv::testing::ScopedUserFolders* g_folders = nullptr;
std::map<std::string, std::vector<double>> g_seconds;
std::vector<double> g_programPeaks;

fs::path Original() {
    return g_folders->root() / "portrait24.jpg";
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
            programbench::RunBatchProgram(QV_VELISSE5_PROGRAM, "Velisse5", Work());
        if (!run.succeeded) {
            state.SkipWithError("the program failed");
            return;
        }
        g_programPeaks.push_back(run.peakMiB);
        state.counters["peak_MiB"] = run.peakMiB;
        Record(state, "Program", run.elapsed);
    }
}

// The function object on a test application with the photo decoded as its source.
struct Portrait {
    Portrait() {
        function = new velisse::CVLFunction(&application);
        application.SetFunction(function);
        application.LoadPreferences();
        ImageFileInfo info;
        image.reset(
            DecodeImageFile(AnsiToWide(Original().string()), info, application.GetDevice(), 0));
        application.source = image.get();
    }
    shelltest::TestPhotoApplication application{vl::BuildCPU_VLKernels};
    velisse::CVLFunction* function = nullptr;  // owned by the application
    std::unique_ptr<qv::filter::xImage> image;
};

void EngineRun(benchmark::State& state) {
    for (auto _ : state) {
        Portrait portrait;
        if (!portrait.image) {
            state.SkipWithError("the photo does not decode");
            return;
        }
        const auto start = Clock::now();
        const bool ran = portrait.function->API_RunFilter(true);
        const auto elapsed = Clock::now() - start;
        portrait.function->ReleaseFinalRun();
        if (!ran) {
            state.SkipWithError("the engine did not run");
            return;
        }
        Record(state, "EngineRun", elapsed);
    }
}

// A preview job runs past its first stages; a value change posts the next: the time until
// the next job's first progress report.
void PreviewRestart(benchmark::State& state) {
    Portrait portrait;
    velisse::CVLFunction& function = *portrait.function;
    function.PrepareRun();
    CValueList& values = *portrait.application.GetSession()->GetValues();
    PreviewProgress progress;
    int32_t smoothing = 0;
    for (auto _ : state) {
        // A job that ended before it was seen running is posted again with another value.
        do {
            values.SetValue(qv::FourCC("stnS"), 50 + (++smoothing % 50));
            progress.percent.store(-2);
            function.RunPreviewFilter(&progress);
            while (progress.percent.load() < 20 && progress.percent.load() != -1) {
                std::this_thread::yield();
            }
        } while (progress.percent.load() == -1);
        values.SetValue(qv::FourCC("stnS"), 50 + (++smoothing % 50));
        const auto start = Clock::now();
        function.RunPreviewFilter(&progress);
        // The cancelled job is past 20 % and ends with -1; the new one's first reports are
        // 5 and 10 %, and its pyramid takes long enough to see them.
        const auto seen = [&] {
            const int32_t percent = progress.percent.load();
            return percent >= 0 && percent < 20;
        };
        while (!seen() && Clock::now() - start < std::chrono::seconds(10)) {
            std::this_thread::yield();
        }
        if (!seen()) {
            state.SkipWithError("the next preview did not start");
            break;
        }
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        g_seconds["PreviewRestart"].push_back(std::chrono::duration<double>(elapsed).count());
        function.StopPreview();
    }
    function.ReleaseImages();
}

BENCHMARK(Program)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(EngineRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(PreviewRestart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    qv::testing::ScopedUserFolders folders;
    g_folders = &folders;
    const std::string runtime = (folders.root() / "run").string();
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (!programbench::WriteEnlargedPhoto(fs::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg",
                                          Original(), kWidth, kHeight)) {
        std::fprintf(stderr, "the test portrait could not be read or the enlargement written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "24-megapixel 8-bit JPEG portrait, medians: Velisse5 -h %.3f s (goal: at most 1.6 s), "
        "peak %.0f MiB; the function object's preparation with detection and final run %.3f s; "
        "a preview's restart after a value change %.2f ms (goal: at most 10 ms)\n",
        programbench::Median(g_seconds["Program"]), programbench::Median(g_programPeaks),
        programbench::Median(g_seconds["EngineRun"]),
        programbench::Median(g_seconds["PreviewRestart"]) * 1000);
    return 0;
}
