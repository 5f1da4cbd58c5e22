// The noise viewer's render pass at fit zoom on a 24-megapixel photo: both display images
// made from their pyramids' chosen level (the before and the after image) on the render
// workers, waited for on this thread, in a 1000 x 640 viewer (fit zoom about 15 %). The
// viewer's source, pyramids and levels are made once, outside the timing.
//
//   qv_product_noise_bench_ViewerRenderBench [benchmark flags]
//
// Goal: at most 20 ms a pass.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
#include "products/noise/CImageViewer.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kBgr8 = 0x501;

void RenderAtFitZoom(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application;
    qv::filter::xImage photo(application.GetDevice());
    if (!photo.Allocate(kWidth, kHeight, kBgr8, 0, nullptr, true, false, 32, true, false)) {
        state.SkipWithError("no memory for the photo");
        return;
    }
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = photo.GetBuffer()->RowPointer(y);
        for (int32_t x = 0; x < 3 * kWidth; ++x)
            row[x] = static_cast<uint8_t>((x / 3 + y) * 7 / 5);
    }
    qv::controls::test::TestRoot root;
    auto* viewer = new dusmere::CImageViewer(&root, u"viewer");
    root.AddChild(viewer);
    viewer->SetRect({0, 0, 1000, 640});
    if (!viewer->SetSourceImage(&photo)) {
        state.SkipWithError("the viewer cannot show the photo");
        return;
    }
    viewer->SetZoom(viewer->GetFitZoom(), nullptr);
    for (auto _ : state)
        viewer->RequestRender(false, false, true);
    state.counters["zoom_percent"] = viewer->GetZoom();
    state.counters["display_tiles"] = viewer->GetBeforeDisplay()->TileCount();
}

BENCHMARK(RenderAtFitZoom)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, false);
}
