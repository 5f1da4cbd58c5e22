// A zoom step in a preview of a 24-megapixel photo (6000 x 4000, 8-bit RGB, tiles of 1024):
//   - ShownAtOnce: the time ScaleTo takes to hand the viewer a stretched pyramid level and
//     start the exact scale-down (the part the user waits for before the first repaint);
//     goal 16 ms;
//   - ExactScaleDown: from the step until the exact image replaces the stretched level
//     (the background scale-down and its repaint); goal 100 ms. Between 26 and 50 % the
//     job scales the 50 % level (6 tiles), between 51 and 99 % the full image (24 tiles);
//   - PyramidLevel: a step between 25, 50 and 100 %, drawn from the levels with no
//     resampling.
// The in-between steps alternate between two zooms, chosen from the zoom the preview shows
// now: google-benchmark calls each function more than once on the shared preview, and a
// step to the zoom already shown changes nothing, so it would start no job and bring no
// repaint.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/loop/UiLoop.h"
#include "ui/viewer/CViewerController.h"
#include "ui/viewer/PyramidImageProvider.h"

namespace {

using ui::image::CImage;

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr xPoint kCentre{std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::quiet_NaN()};

// The unfiltered provider with a preview image made here instead of from an engine image.
class PictureProvider : public PyramidImageProvider {
public:
    PictureProvider() {
        picture.width = kWidth;
        picture.height = kHeight;
        picture.SplitIntoTiles(1024, 1024, false);
        for (int32_t i = 0; i < picture.TileCount(); ++i) {
            ui::image::CImageTile* tile = picture.GetTile(i);
            for (int32_t y = 0; y < tile->Height(); ++y)
                std::memset(tile->pixels + y * tile->GetRowBytes(), (tile->top + y + i * 31) & 255,
                            static_cast<size_t>(tile->Width()) * 3);
        }
        picture.SetTilesReady(true);
    }
    PreviewImage* GetImage() override { return &picture; }

private:
    PreviewImage picture;
};

class CountingViewer : public ux::image_viewer {
public:
    void set_images(CImage* pixels, CImage*) override { shown = pixels; }
    void set_view_origin(UiPoint, bool) override {}
    void set_progress(int) override {}
    UiRect rect() override { return {0, 0, 1600, 1000}; }
    void refresh(bool, bool) override { ++repaints; }
    CImage* shown = nullptr;
    int repaints = 0;
};

struct Preview {
    PictureProvider provider;
    CountingViewer viewer;
    CViewerController controller;
    int32_t link = 0;

    Preview() {
        link = controller.NewLink();
        const int32_t layer = controller.NewLayer();
        const int32_t providerIndex = controller.AddProvider(&provider);
        controller.SetLayerProvider(layer, providerIndex);
        const int32_t viewerIndex = controller.AddViewer(&viewer);
        controller.AddViewerToLink(link, viewerIndex);
        controller.ShowLayer(viewerIndex, layer);
        controller.SetScalingEnabled(true);
        controller.ProviderChanged(providerIndex, true);
    }
};

Preview& SharedPreview() {
    // The loop comes first: the scale-down's thread controller takes its timers from it.
    static const bool loop = qv::platform::EnsureHeadlessApplication();
    static Preview preview;
    benchmark::DoNotOptimize(loop);
    return preview;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The other of the two zooms, never the one shown now.
float NextZoom(const Preview& preview, float low, float high) {
    return preview.controller.GetScale(preview.link) == high ? low : high;
}

void ShownAtOnce(benchmark::State& state) {
    Preview& preview = SharedPreview();
    for (auto _ : state) {
        const float zoom = NextZoom(preview, 30.0f, 37.0f);
        const auto start = std::chrono::steady_clock::now();
        preview.controller.ScaleTo(preview.link, zoom, kCentre, false);
        state.SetIterationTime(Seconds(start));
        preview.controller.CancelScaleDowns();
    }
}

void ExactScaleDown(benchmark::State& state) {
    Preview& preview = SharedPreview();
    const auto high = static_cast<float>(state.range(0));
    const auto low = static_cast<float>(state.range(1));
    for (auto _ : state) {
        const float zoom = NextZoom(preview, low, high);
        const int repaints = preview.viewer.repaints;
        const auto start = std::chrono::steady_clock::now();
        preview.controller.ScaleTo(preview.link, zoom, kCentre, false);
        // The job's end comes through the loop's timer and repaints the viewer.
        while (preview.viewer.repaints == repaints)
            qv::platform::PumpEvents();
        state.SetIterationTime(Seconds(start));
    }
}

void PyramidLevel(benchmark::State& state) {
    Preview& preview = SharedPreview();
    const float zooms[] = {25.0f, 50.0f, 100.0f};
    size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        preview.controller.ScaleTo(preview.link, zooms[next], kCentre, false);
        state.SetIterationTime(Seconds(start));
        next = (next + 1) % std::size(zooms);
    }
}

BENCHMARK(ShownAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ExactScaleDown)
    ->Args({37, 30})
    ->Args({74, 66})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PyramidLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
