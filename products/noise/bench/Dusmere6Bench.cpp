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
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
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

// The test photo enlarged bilinearly to kWidth x kHeight, R, G, B, 8 bits.
bool WriteEnlargedPhoto(const fs::path& source, const fs::path& target) {
    qv::platform::DecodedImage small;
    if (!qv::platform::DecodeImageFile(source.string(), small).ok() || small.channels < 3 ||
        small.bitsPerChannel != 8) {
        return false;
    }
    const qv::platform::ImageRows in = small.Rows();
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
        const double sy = (y + 0.5) * in.height / kHeight - 0.5;
        const uint32_t y0 = static_cast<uint32_t>(std::clamp(sy, 0.0, in.height - 1.0));
        const uint32_t y1 = std::min(y0 + 1, in.height - 1);
        const double fy = std::clamp(sy - y0, 0.0, 1.0);
        for (uint32_t x = 0; x < kWidth; ++x) {
            const double sx = (x + 0.5) * in.width / kWidth - 0.5;
            const uint32_t x0 = static_cast<uint32_t>(std::clamp(sx, 0.0, in.width - 1.0));
            const uint32_t x1 = std::min(x0 + 1, in.width - 1);
            const double fx = std::clamp(sx - x0, 0.0, 1.0);
            for (uint32_t c = 0; c < 3; ++c) {
                const auto at = [&](uint32_t px, uint32_t py) {
                    return double(in.pixels[py * in.rowBytes + size_t{px} * in.channels + c]);
                };
                const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
                const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
                pixels[(size_t{y} * kWidth + x) * 3 + c] =
                    static_cast<uint8_t>(top + (bottom - top) * fy + 0.5);
            }
        }
    }
    qv::platform::ImageRows rows;
    rows.width = kWidth;
    rows.height = kHeight;
    rows.channels = 3;
    rows.bitsPerChannel = 8;
    rows.rowBytes = size_t{kWidth} * 3;
    rows.pixels = pixels.data();
    const qv::platform::ImageMetadata metadata = testphotos::PhotoMetadata();
    qv::platform::EncodeOptions options = testphotos::PhotoOptions();
    options.metadata = &metadata;
    return qv::platform::EncodeImageFile(target.string(), rows, options).ok();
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
            execl(QV_DUSMERE6_PROGRAM, "Dusmere6", "-h", Work().c_str(), nullptr);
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
        g_programPeaks.push_back(usage.ru_maxrss / 1024.0);
        state.counters["peak_MiB"] = usage.ru_maxrss / 1024.0;
        Record(state, "Program", elapsed);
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
    if (!WriteEnlargedPhoto(fs::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg", Original())) {
        std::fprintf(stderr, "the test photo could not be read or the enlargement written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "24-megapixel 8-bit JPEG, medians: Dusmere6 -h %.3f s (goal: at most 1.5 s), peak "
        "%.0f MiB; the engine's preparation and final run %.3f s\n",
        Median(g_seconds["Program"]), Median(g_programPeaks), Median(g_seconds["EngineRun"]));
    return 0;
}
