// How well the noise engine denoises: the test photos with Gaussian noise of sigma 5, 10 and
// 20 (8-bit levels, fixed seed) run through the engine's handle API at each of the noise
// product's seven built-in presets. For each case it prints PSNR and SSIM against the clean
// photo beside the noisy input's, the PSNR of both blurred (Gaussian of 4 pixels: colour and
// tone drift at coarse scales), the chroma spread of the blurred result against the blurred
// clean photo's, and the shift of the mean R, G, B in 8-bit levels. A preset with exposure is
// judged against the clean photo through its tone curve.
//
//   qv_engine_noise_bench_DMQualityBench [--input=PHOTO] [--size=W] [benchmark flags]
//
// Without --input it takes every photo of the test data folder. --size=W first scales each
// photo to W pixels wide (bilinear), so that most of its structure lies in the coarse
// pyramid levels, as in a large photo; the noise is added after the scaling. Each case is one
// benchmark whose counters hold its figures; a table of all of them follows the benchmark report.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "engines/noise/DMFilterObject.h"
#include "engines/noise/tests/PhotoQuality.h"

namespace {

using qv::filter::xImage;

constexpr double kSigmas[] = {5, 10, 20};
constexpr uint64_t kNoiseSeed = 77;

// The engine's own defaults beside the presets, for reference.
const dmtest::Preset kEngineDefaults = {"engine defaults", {{0, 0, 128, 128, 0, 0, 0, 0, 0, 128}}};

struct Photo {
    std::string name;
    dmtest::Rgb8 clean;
};

std::vector<Photo> g_photos;
qv::parallel::x_device* g_device = nullptr;

struct Row {
    std::string photo, preset;
    double sigma;
    dmtest::Quality noisy, result;
};
std::vector<Row> g_rows;

// The picture run through a new engine at the preset's values; false when a step fails.
bool Denoise(const dmtest::Rgb8& picture, const dmtest::Preset& preset, dmtest::Rgb8& result) {
    GetObjectRegistry().ReleaseAll();
    std::unique_ptr<xImage> image(qv::filter::xImageBuilder()
                                      .SetDevice(g_device)
                                      .SetWidth(picture.width)
                                      .SetHeight(picture.height)
                                      .SetRowBytes(uint64_t{picture.width} * 3)
                                      .SetFormat(0x502)
                                      .SetRowsPerChunk(int32_t(picture.height))
                                      .SetContiguous(true)
                                      .Build());
    DMFilterObject* handle = DMFilterCreate();
    bool ok = image != nullptr && handle != nullptr;
    if (ok) {
        std::memcpy(image->GetBuffer()->GetData(), picture.pixels.data(), picture.pixels.size());
        FilterImageHolder* holder = DMFilterCreateImage(image.get());
        ok = DMFilterSetSource(handle, holder) && DMFilterSetTarget(handle, holder);
        DMFilterReleaseImage(&holder);
        for (int32_t id = 0; ok && id < int32_t(preset.values.size()); ++id) {
            ok = DMFilterSetParameter(handle, id, preset.values[size_t(id)]);
        }
        ok = ok && DMFilterPrepare(handle) && DMFilterRunSync(handle, {});
    }
    if (ok) {
        result = picture;
        std::memcpy(result.pixels.data(), image->GetBuffer()->GetData(), result.pixels.size());
    }
    DMFilterDestroy(&handle);
    GetObjectRegistry().ReleaseAll();
    return ok;
}

void Quality(benchmark::State& state, const Photo* photo, const dmtest::Preset* preset,
             double sigma) {
    const dmtest::Rgb8 noisy = dmtest::Noisy(photo->clean, sigma, kNoiseSeed);
    dmtest::Rgb8 result;
    for (auto _ : state) {
        if (!Denoise(noisy, *preset, result)) {
            state.SkipWithError("the engine run failed");
            return;
        }
    }
    // A preset with exposure brightens on purpose: its figures are taken against the clean
    // photo through the same tone curve (the preset with no luma or chroma strength).
    dmtest::Rgb8 reference = photo->clean;
    if (preset->values[qv::filter::processor::dm::kExposure] > 0) {
        dmtest::Preset toned = *preset;
        for (const int32_t id : {qv::filter::processor::dm::kLuminanceReduction,
                                 qv::filter::processor::dm::kColorReduction}) {
            toned.values[size_t(id)] = 0;
        }
        if (!Denoise(photo->clean, toned, reference)) {
            state.SkipWithError("the engine run failed");
            return;
        }
    }
    const dmtest::Quality in = dmtest::Measure(reference, noisy);
    const dmtest::Quality out = dmtest::Measure(reference, result);
    state.counters["psnr_in"] = in.psnr;
    state.counters["psnr_out"] = out.psnr;
    state.counters["ssim_in"] = in.ssim;
    state.counters["ssim_out"] = out.ssim;
    state.counters["lowpass_psnr"] = out.lowPassPsnr;
    state.counters["chroma_spread"] = out.chromaSpread;
    state.counters["full_chroma_spread"] = out.fullChromaSpread;
    g_rows.push_back({photo->name, preset->name, sigma, in, out});
}

void PrintTable() {
    std::printf("\n%-26s %-22s %5s  %13s  %13s  %13s  %11s  %s\n", "photo", "preset", "sigma",
                "PSNR in/out", "SSIM in/out", "LP PSNR i/o", "chroma i/o",
                "mean shift R G B in / out");
    for (const Row& r : g_rows) {
        std::printf(
            "%-26s %-22s %5.0f  %5.2f / %5.2f  %.4f/%.4f  %5.2f / %5.2f  %.3f/%.3f  "
            "%+.2f %+.2f %+.2f / %+.2f %+.2f %+.2f\n",
            r.photo.c_str(), r.preset.c_str(), r.sigma, r.noisy.psnr, r.result.psnr, r.noisy.ssim,
            r.result.ssim, r.noisy.lowPassPsnr, r.result.lowPassPsnr, r.noisy.chromaSpread,
            r.result.chromaSpread, r.noisy.meanShift[0], r.noisy.meanShift[1], r.noisy.meanShift[2],
            r.result.meanShift[0], r.result.meanShift[1], r.result.meanShift[2]);
    }
}

bool LoadPhotos(const std::string& input, uint32_t width) {
    std::vector<std::string> paths;
    if (!input.empty()) {
        paths.push_back(input);
    } else {
        for (const char* name : {"astronaut.png", "grace_hopper_512x512.jpg"}) {
            paths.push_back(std::string(QV_TESTDATA_DIR) + "/" + name);
        }
    }
    for (const std::string& path : paths) {
        Photo photo{std::filesystem::path(path).filename().string(), {}};
        if (dmtest::LoadRgb8(path, photo.clean)) {
            if (width > 0) {
                const auto height =
                    uint32_t(uint64_t{photo.clean.height} * width / photo.clean.width);
                photo.clean = dmtest::Resized(photo.clean, width, std::max(height, 1u));
                photo.name += "@" + std::to_string(width);
            }
            g_photos.push_back(std::move(photo));
        } else if (!input.empty()) {
            std::fprintf(stderr, "%s: an 8-bit RGB or RGBA photo is expected\n", path.c_str());
        }
    }
    return !g_photos.empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, size;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (!qv::bench::TakeOption(argv[i], "--input=", input) &&
            !qv::bench::TakeOption(argv[i], "--size=", size)) {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (!LoadPhotos(input, uint32_t(std::max(std::atoi(size.c_str()), 0)))) {
        std::fprintf(stderr, "skipped: no test photo\n");
        return input.empty() ? 0 : 1;
    }
    g_device = CreateFilterDevice(u"bench", qv::filter::processor::dm::BuildCPU_VLKernels);
    if (g_device == nullptr) {
        return 1;
    }
    GetObjectRegistry().SetDevice(g_device);
    for (const Photo& photo : g_photos) {
        std::vector<const dmtest::Preset*> presets = {&kEngineDefaults};
        for (const dmtest::Preset& preset : dmtest::kPresets) {
            presets.push_back(&preset);
        }
        for (const dmtest::Preset* preset : presets) {
            for (const double sigma : kSigmas) {
                const std::string name = "Quality/" + photo.name + "/" + preset->name +
                                         "/sigma:" + std::to_string(int(sigma));
                benchmark::RegisterBenchmark(name.c_str(), Quality, &photo, preset, sigma)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
    DeleteDevice(g_device);
    return 0;
}
