// The noise window's preview road on a 2560 x 1707 preview in a 2560 x 1600 viewer: a value
// change, the preview run it starts (asked for by the viewer), the viewer taking the result
// into its after pyramid and rendering it, then the paint of the viewer with the result,
// its tiles drawn by the standalone program's tile drawer. Reported as medians over the
// iterations: run_ms (from the change until the engine's run has ended), take_ms (from the
// end of the run until the viewer has taken and rendered the result), paint_ms (the paint
// after it) and result_to_paint_ms (from the end of the run until the result is painted).
// Made once outside the timing: the photo, the engine's preparation, the viewer's pyramids.
//
//   qv_product_noise_bench_PreviewRunBench [benchmark flags]
//
// Goals: run_ms at most 120, result_to_paint_ms at most 10.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/shell/CImageStandaloneDataProvider.h"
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
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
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

// The middle of the times (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> times) {
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    return times.size() % 2 != 0 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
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
    // The program's drawer: each tile's bitmap made from its pixels, then drawn.
    CImageStandaloneDataProvider drawer{nullptr, false};
    viewer->SetTileDrawer(&drawer);
    viewer->SetFunction(function);
    viewer->ZoomTo(viewer->GetFitZoom(), nullptr, true);
    viewer->SetImagesShown(true);
    auto canvas = qv::platform::Canvas::Create(2560, 1600);
    CValueList& values = *application.GetSession()->GetValues();
    const int64_t key = qv::FourCC("stvK");
    auto taken = [&] {
        return function->IsDone() && !viewer->IsPolling() && !viewer->IsRendering();
    };
    int32_t step = 0;
    std::vector<double> runs, takes, paints, shown;
    for (auto _ : state) {
        values.SetValue(key, 60 + (step++ % 2) * 10);
        const Clock::time_point start = Clock::now();
        viewer->StartPendingPreviewRun();
        // The run needs nothing of the UI thread: its end is watched closely here.
        const Clock::time_point deadline = start + std::chrono::seconds(60);
        while (!function->IsDone() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        const Clock::time_point ran = Clock::now();
        if (!qv::platform::test::PumpUntil(taken, std::chrono::seconds(60))) {
            state.SkipWithError("the preview run did not finish");
            break;
        }
        const Clock::time_point took = Clock::now();
        WinControlDC surface(viewer, canvas.get());
        viewer->Paint(surface);
        const Clock::time_point painted = Clock::now();
        // What the loop does after the paint (the coarser levels of the result) is done
        // before the next change, as while the user moves to the next one.
        qv::platform::test::PumpUntil([&] { return !viewer->AreLevelsPending(); },
                                      std::chrono::seconds(60));
        runs.push_back(Milliseconds(ran - start));
        takes.push_back(Milliseconds(took - ran));
        paints.push_back(Milliseconds(painted - took));
        shown.push_back(Milliseconds(painted - ran));
    }
    viewer->SetFunction(nullptr);
    function->StopFilter();
    application.source = nullptr;
    state.counters["run_ms"] = Median(runs);
    state.counters["take_ms"] = Median(takes);
    state.counters["paint_ms"] = Median(paints);
    state.counters["result_to_paint_ms"] = Median(shown);
    state.counters["zoom_percent"] = viewer->GetZoom();
}

BENCHMARK(ValueChangeToPaintedPreview)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, false);
}
