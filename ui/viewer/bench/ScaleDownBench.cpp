// The preview's scalings on a 24-megapixel 8-bit RGB view image (6000 x 4000 in tiles of
// 1024), each beside OpenCV's cv::resize of the same pixels in the same run:
//   - the bilinear scale-down to 2560 x 1707 (a = 437), threaded and on one thread,
//     against INTER_LINEAR and INTER_AREA to the same size;
//   - the viewer's display image of a 2560 x 1707 preview at 94 % (a = 962), threaded and on
//     one thread, against INTER_LINEAR to the same size;
//   - the four-level preview pyramid (three halvings), threaded as the pyramid builds it and
//     on one thread, into levels laid out once (as OpenCV's matrices stay from run to run),
//     against three INTER_LINEAR and three INTER_AREA halvings; and threaded in a new
//     pyramid each time, which adds the levels' layout and first touch of their memory;
//     and each of its three threaded halvings alone, to show where the build's time goes.
// Each case reports the median of five runs; the ratios to OpenCV are printed at the end.
// Goals: the threaded scale-down and the threaded four-level pyramid within 1.5 x of
// INTER_LINEAR on OpenCV's own threads; the one-thread cases below 2 x. The machine's other
// work moves both sides from run to run, so compare ratios of one run, and several runs.
// The kernels take their AVX-512, AVX2 or baseline builds by the processor (foundation/
// RowPath); the figures are those of the build the processor picks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "image/CScaleDownBilinearProcessor.h"
#include "ui/viewer/CImagePyramidInfo.h"
#include "ui/viewer/CViewImage.h"

namespace {

using ui::image::CImage;
using Tile = CViewImageTile<RRGGBB8Info>;
using Image = CViewImage<RRGGBB8Info>;

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kRatio = 437;  // 6000 x 437 / 1024 = 2560.5; the grid gives 2560 x 1707

void Describe(CImage& image) {
    image.channels = 3;
    image.bitsPerPixel = 24;
    image.formatCode = ui::image::kFormat8Bit;
}

// A view image of tiles of 1024 with the bytes of an 8-bit BGR matrix.
void FillView(Image& view, const cv::Mat& mat) {
    Describe(view);
    view.width = mat.cols;
    view.height = mat.rows;
    view.SplitIntoTiles(1024, 1024, false);
    for (int32_t i = 0; i < view.TileCount(); ++i) {
        ui::image::CImageTile* tile = view.GetTile(i);
        for (int32_t y = 0; y < tile->Height(); ++y)
            std::memcpy(tile->pixels + y * tile->GetRowBytes(),
                        mat.ptr(tile->top + y) + tile->left * 3, size_t(tile->Width()) * 3);
    }
    view.SetTilesReady(true);
}

// One picture, as a view image and as an OpenCV matrix with the same bytes.
struct Picture {
    Image view;
    cv::Mat mat;

    Picture() : mat(kHeight, kWidth, CV_8UC3) {
        cv::randu(mat, cv::Scalar::all(0), cv::Scalar::all(256));
        cv::GaussianBlur(mat, mat, cv::Size(9, 9), 0);  // photo-like, not white noise
        FillView(view, mat);
    }
};

Picture& SharedPicture() {
    static Picture picture;
    return picture;
}

constexpr int32_t kPreviewWidth = 2560;
constexpr int32_t kPreviewHeight = 1707;
constexpr int32_t kDisplayRatio = 962;   // 94 %
constexpr int32_t kDisplayWidth = 2405;  // 2560 x 962 / 1024
constexpr int32_t kDisplayHeight = 1603;

// The top left 2560 x 1707 of the picture, as the preview a viewer shows.
struct Preview {
    Image view;
    cv::Mat mat;

    Preview() : mat(SharedPicture().mat(cv::Rect(0, 0, kPreviewWidth, kPreviewHeight)).clone()) {
        FillView(view, mat);
    }
};

Preview& SharedPreview() {
    static Preview preview;
    return preview;
}

// The rate in megapixels of a width x height source a second.
void SetRate(benchmark::State& state, int32_t width = kWidth, int32_t height = kHeight) {
    state.counters["source MP/s"] = benchmark::Counter(
        double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The viewer's bilinear scale-down of view at ratio into a grid laid out once, on the tile
// workers or inline on the calling thread.
void RunScaleDown(benchmark::State& state, Image& view, int32_t ratio, bool threaded) {
    Image target;
    Describe(target);
    CImage::CreateScaledTileGrid(target, view, ratio, 1024, false, false);
    ui::image::CScaleDownBilinearProcessor<Tile, Tile> processor;
    for (auto _ : state) {
        if (threaded)
            processor.Process(view, target, &ratio, false);
        else
            processor.RunInline(view, target, &ratio, false);
        benchmark::DoNotOptimize(target.GetTile(0)->pixels);
    }
    SetRate(state, view.width, view.height);
}

void BM_Bilinear(benchmark::State& state, bool threaded) {
    RunScaleDown(state, SharedPicture().view, kRatio, threaded);
}

void BM_Display(benchmark::State& state, bool threaded) {
    RunScaleDown(state, SharedPreview().view, kDisplayRatio, threaded);
}

void BM_ResizeDisplay(benchmark::State& state, bool threaded) {
    Preview& preview = SharedPreview();
    cv::setNumThreads(threaded ? -1 : 1);
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(preview.mat, out, cv::Size(kDisplayWidth, kDisplayHeight), 0, 0,
                   cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(-1);
}

void BM_Resize(benchmark::State& state, int interpolation, bool threaded) {
    Picture& picture = SharedPicture();
    cv::setNumThreads(threaded ? -1 : 1);
    cv::Mat out;
    for (auto _ : state) {
        cv::resize(picture.mat, out, cv::Size(2560, 1707), 0, 0, interpolation);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(-1);
    SetRate(state);
}

// The pyramid's threaded build into levels laid out once, as cv::resize writes into the
// matrices of its last run.
void BM_Pyramid(benchmark::State& state) {
    Picture& picture = SharedPicture();
    ui::image::CImagePyramidInfo<RRGGBB8Info> pyramid;
    pyramid.CreateLevels(&picture.view, 4, true, false, ui::image::kFormat8Bit, 24, 3);
    for (auto _ : state) {
        pyramid.BuildLevels(false, 0);
        benchmark::DoNotOptimize(pyramid.GetLevel(3)->GetTile(0)->pixels);
    }
    SetRate(state);
}

// One threaded halving of the pyramid above, level k - 1 to level k (levels laid out once):
// where the four-level build spends its time.
void BM_PyramidLevel(benchmark::State& state, int32_t k) {
    Picture& picture = SharedPicture();
    ui::image::CImagePyramidInfo<RRGGBB8Info> pyramid;
    pyramid.CreateLevels(&picture.view, 4, true, false, ui::image::kFormat8Bit, 24, 3);
    ui::image::CScaleDownBilinearProcessor<Tile, Tile> processor;
    const int32_t half = 512;
    for (auto _ : state) {
        processor.Process(*pyramid.GetLevel(k - 1), *pyramid.GetLevel(k), &half, false);
        benchmark::DoNotOptimize(pyramid.GetLevel(k)->GetTile(0)->pixels);
    }
}

// A new pyramid every time: the levels' layout and memory (whose first writes fault its
// pages in, one by one) and the build.
void BM_NewPyramid(benchmark::State& state) {
    Picture& picture = SharedPicture();
    for (auto _ : state) {
        ui::image::CImagePyramidInfo<RRGGBB8Info> pyramid;
        pyramid.SetOption(false);
        pyramid.CreateLevels(&picture.view, 4, true, true, ui::image::kFormat8Bit, 24, 3);
        benchmark::DoNotOptimize(pyramid.GetLevel(3));
    }
    SetRate(state);
}

// The pyramid's three halvings on one thread, into levels laid out beforehand: the kernel
// work without thread starts and allocations.
void BM_PyramidOneThread(benchmark::State& state) {
    Picture& picture = SharedPicture();
    ui::image::CImagePyramidInfo<RRGGBB8Info> pyramid;
    pyramid.CreateLevels(&picture.view, 4, false, true, ui::image::kFormat8Bit, 24, 3);
    ui::image::CScaleDownBilinearProcessor<Tile, Tile> processor;
    const int32_t half = 512;
    for (auto _ : state) {
        for (int32_t k = 1; k < 4; ++k)
            processor.RunInline(*pyramid.GetLevel(k - 1), *pyramid.GetLevel(k), &half, false);
        benchmark::DoNotOptimize(pyramid.GetLevel(3)->GetTile(0)->pixels);
    }
    SetRate(state);
}

void BM_ResizePyramid(benchmark::State& state, int interpolation, bool threaded) {
    Picture& picture = SharedPicture();
    cv::setNumThreads(threaded ? -1 : 1);
    cv::Mat levels[3];
    for (auto _ : state) {
        const cv::Mat* above = &picture.mat;
        for (cv::Mat& level : levels) {
            cv::resize(*above, level, cv::Size((above->cols + 1) / 2, (above->rows + 1) / 2), 0, 0,
                       interpolation);
            above = &level;
        }
        benchmark::DoNotOptimize(levels[2].data);
    }
    cv::setNumThreads(-1);
    SetRate(state);
}

// Keeps the median time of every case and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"Bilinear/threaded", "Resize/linear"},
            {"Bilinear/threaded", "Resize/area"},
            {"Bilinear/one_thread", "Resize/linear_one_thread"},
            {"Bilinear/one_thread", "Resize/area_one_thread"},
            {"Display/threaded", "ResizeDisplay/linear"},
            {"Display/one_thread", "ResizeDisplay/linear_one_thread"},
            {"Pyramid/four_levels", "ResizePyramid/linear"},
            {"Pyramid/four_levels", "ResizePyramid/area"},
            {"Pyramid/new_four_levels", "ResizePyramid/linear"},
            {"Pyramid/one_thread", "ResizePyramid/linear_one_thread"},
            {"Pyramid/one_thread", "ResizePyramid/area_one_thread"},
        };
        std::printf(
            "\nTime ratio to OpenCV (goals: threaded to linear below 1.5, one thread "
            "below 2)\n");
        for (const auto& [ours, theirs] : pairs) {
            if (!medians.count(ours) || !medians.count(theirs))
                continue;
            std::printf("  %-22s / %-26s %6.2f\n", ours, theirs, medians[ours] / medians[theirs]);
        }
    }

private:
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    const auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    };
    add("Bilinear/threaded", [](benchmark::State& s) { BM_Bilinear(s, true); });
    add("Bilinear/one_thread", [](benchmark::State& s) { BM_Bilinear(s, false); });
    add("Display/threaded", [](benchmark::State& s) { BM_Display(s, true); });
    add("Display/one_thread", [](benchmark::State& s) { BM_Display(s, false); });
    add("ResizeDisplay/linear", [](benchmark::State& s) { BM_ResizeDisplay(s, true); });
    add("ResizeDisplay/linear_one_thread", [](benchmark::State& s) { BM_ResizeDisplay(s, false); });
    add("Resize/linear", [](benchmark::State& s) { BM_Resize(s, cv::INTER_LINEAR, true); });
    add("Resize/area", [](benchmark::State& s) { BM_Resize(s, cv::INTER_AREA, true); });
    add("Resize/linear_one_thread",
        [](benchmark::State& s) { BM_Resize(s, cv::INTER_LINEAR, false); });
    add("Resize/area_one_thread", [](benchmark::State& s) { BM_Resize(s, cv::INTER_AREA, false); });
    add("Pyramid/four_levels", BM_Pyramid);
    add("Pyramid/level_1", [](benchmark::State& s) { BM_PyramidLevel(s, 1); });
    add("Pyramid/level_2", [](benchmark::State& s) { BM_PyramidLevel(s, 2); });
    add("Pyramid/level_3", [](benchmark::State& s) { BM_PyramidLevel(s, 3); });
    add("Pyramid/new_four_levels", BM_NewPyramid);
    add("ResizePyramid/linear",
        [](benchmark::State& s) { BM_ResizePyramid(s, cv::INTER_LINEAR, true); });
    add("ResizePyramid/area",
        [](benchmark::State& s) { BM_ResizePyramid(s, cv::INTER_AREA, true); });
    add("Pyramid/one_thread", BM_PyramidOneThread);
    add("ResizePyramid/linear_one_thread",
        [](benchmark::State& s) { BM_ResizePyramid(s, cv::INTER_LINEAR, false); });
    add("ResizePyramid/area_one_thread",
        [](benchmark::State& s) { BM_ResizePyramid(s, cv::INTER_AREA, false); });
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
