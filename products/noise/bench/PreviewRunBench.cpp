// The noise window's preview road on a 2560 x 1707 preview in a 2560 x 1600 viewer: a value
// change, the preview run it starts (asked for by the viewer, taken in by its 10 ms poll
// into the after pyramid and rendered), then the paint of the viewer with the result.
// Reported per iteration: run_ms (from the change until the result is rendered) and
// paint_ms (the paint after it). Made once outside the timing: the photo, the engine's
// preparation, the viewer's pyramids.
//
//   qv_product_noise_bench_PreviewRunBench [benchmark flags]
//
// Goals: run_ms at most 120, paint_ms at most 10.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <memory>

#include "app/shell/tests/SyntheticPhoto.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/CVLFunction.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

constexpr int32_t kWidth = 2560;
constexpr int32_t kHeight = 1707;
constexpr int32_t kBgr8 = 0x501;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void ValueChangeToPaintedPreview(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{qv::filter::processor::dm::BuildCPU_VLKernels};
    auto* function = new dusmere::CVLFunction(&application);
    application.SetFunction(function);
    application.LoadPreferences();
    qv::filter::xImage photo(application.GetDevice());
    if (!shelltest::MakeSyntheticPhoto(photo, kWidth, kHeight, kBgr8)) {
        state.SkipWithError("no memory for the photo");
        return;
    }
    application.source = &photo;
    function->PrepareRun();
    qv::controls::test::TestRoot root;
    auto* viewer = new dusmere::CImageViewer(&root, u"viewer");
    root.AddChild(viewer);
    viewer->SetRect({0, 0, 2560, 1600});
    if (!viewer->SetSourceImage(function->GetImage())) {
        state.SkipWithError("the viewer cannot show the photo");
        return;
    }
    viewer->SetFunction(function);
    viewer->ZoomTo(viewer->GetFitZoom(), nullptr, true);
    viewer->SetImagesShown(true);
    auto canvas = qv::platform::Canvas::Create(2560, 1600);
    CValueList& values = *application.GetSession()->GetValues();
    const int64_t key = qv::FourCC("stvK");
    auto done = [&] {
        return function->IsDone() && !viewer->IsPolling() && !viewer->IsRendering();
    };
    int32_t step = 0;
    double runTotal = 0, paintTotal = 0;
    for (auto _ : state) {
        values.SetValue(key, 60 + (step++ % 2) * 10);
        const Clock::time_point start = Clock::now();
        viewer->StartPendingPreviewRun();
        if (!qv::platform::test::PumpUntil(done, std::chrono::seconds(60))) {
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
    state.counters["zoom_percent"] = viewer->GetZoom();
}

BENCHMARK(ValueChangeToPaintedPreview)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
