// A zoom step in a preview of a 24-megapixel photo (6000 x 4000, 8-bit RGB, tiles of 1024):
//   - ShownAtOnce: the time ScaleTo takes to hand the viewer a stretched pyramid level and
//     start the exact scale-down (the part the user waits for before the first repaint);
//     goal 16 ms;
//   - PyramidLevel: a step between 25, 50 and 100 %, drawn from the levels with no
//     resampling.
// The in-between steps alternate between 37 and 30 %, so every step is a new zoom.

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

void ShownAtOnce(benchmark::State& state) {
    Preview& preview = SharedPreview();
    float zoom = 37.0f;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        preview.controller.ScaleTo(preview.link, zoom, kCentre, false);
        state.SetIterationTime(Seconds(start));
        preview.controller.CancelScaleDowns();
        zoom = zoom == 37.0f ? 30.0f : 37.0f;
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
BENCHMARK(PyramidLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
