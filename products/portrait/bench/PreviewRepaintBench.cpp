// The portrait window's preview road on a 24-megapixel portrait in a 2560 x 1600 viewer: a
// slider move (the smoothing amount), the preview job the viewer's paint posts to the
// preview queue, the result taken in by the viewer's 10 ms poll into its after pyramid and
// rendered, then the paint of the viewer with it. The faces are found once, when the photo
// is prepared, never per change. Reported per iteration: run_ms (from the move until the
// result is rendered), paint_ms (the paint after it) and total_ms; preview_width is the width
// the preview ran at (below 100 % the width the viewer shows the photo at).
//
//   qv_product_portrait_bench_PreviewRepaintBench [benchmark flags]
//
// The photo is the test portrait enlarged bilinearly to 6000 x 4000. Goal: total_ms at most
// 200.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/shell/ImageFileDecoding.h"
#include "app/shell/tests/ProgramBenchSupport.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CImageViewer.h"
#include "products/portrait/CVLFunction.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;
constexpr int32_t kViewWidth = 2560;
constexpr int32_t kViewHeight = 1600;

qv::testing::ScopedUserFolders* g_folders = nullptr;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

fs::path Photo() {
    return g_folders->root() / "portrait24.jpg";
}

void SliderMoveToRepaintedPreview(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    shelltest::TestPhotoApplication application{vl::BuildCPU_VLKernels};
    auto* function = new velisse::CVLFunction(&application);
    application.SetFunction(function);
    application.LoadPreferences();
    ImageFileInfo info;
    std::unique_ptr<qv::filter::xImage> photo(
        DecodeImageFile(AnsiToWide(Photo().string()), info, application.GetDevice(), 0));
    if (!photo) {
        state.SkipWithError("the photo does not decode");
        return;
    }
    application.source = photo.get();
    function->PrepareRun();
    qv::controls::test::TestRoot root;
    auto* viewer = new dusmere::CImageViewer(&root, u"viewer");
    root.AddChild(viewer);
    viewer->SetRect({0, 0, kViewWidth, kViewHeight});
    if (!viewer->SetSourceImage(function->GetImage())) {
        state.SkipWithError("the viewer cannot show the photo");
        return;
    }
    viewer->SetFunction(function);
    viewer->ZoomTo(viewer->GetFitZoom(), nullptr, true);
    viewer->SetImagesShown(true);
    auto canvas = qv::platform::Canvas::Create(kViewWidth, kViewHeight);
    CValueList& values = *application.GetSession()->GetValues();
    auto done = [&] {
        return function->IsPreviewDone() && !viewer->IsPolling() && !viewer->IsRendering();
    };
    // The first run after the preparation, outside the timing.
    viewer->StartPendingPreviewRun();
    qv::platform::test::PumpUntil(done, std::chrono::seconds(120));
    int32_t step = 0;
    double runTotal = 0, paintTotal = 0;
    for (auto _ : state) {
        values.SetValue(qv::FourCC("stnS"), 60 + (step++ % 2) * 20);
        const Clock::time_point start = Clock::now();
        viewer->StartPendingPreviewRun();
        if (!qv::platform::test::PumpUntil(done, std::chrono::seconds(120))) {
            state.SkipWithError("the preview run did not finish");
            break;
        }
        const Clock::time_point ran = Clock::now();
        WinControlDC surface(viewer, canvas.get());
        viewer->Paint(surface);
        const Clock::time_point painted = Clock::now();
        runTotal += Milliseconds(ran - start);
        paintTotal += Milliseconds(painted - ran);
    }
    viewer->SetFunction(nullptr);
    function->StopFilter();
    application.source = nullptr;
    const double n = static_cast<double>(state.iterations());
    state.counters["run_ms"] = runTotal / n;
    state.counters["paint_ms"] = paintTotal / n;
    state.counters["total_ms"] = (runTotal + paintTotal) / n;
    state.counters["zoom_percent"] = viewer->GetZoom();
    state.counters["faces"] = static_cast<double>(function->GetFaces().size());
    const qv::filter::xImage* result = function->GetPreviewResult();
    state.counters["preview_width"] =
        result != nullptr ? static_cast<double>(result->GetWidth()) : 0;
}

BENCHMARK(SliderMoveToRepaintedPreview)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    qv::testing::ScopedUserFolders folders;
    g_folders = &folders;
    if (!programbench::WriteEnlargedPhoto(fs::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg",
                                          Photo(), kWidth, kHeight)) {
        std::fprintf(stderr, "the test portrait could not be read or the enlargement written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goal: total_ms at most 200\n");
    return 0;
}
