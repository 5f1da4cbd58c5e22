// The film-grain filter window on a 24-megapixel photo, its preview view 2560 pixels wide (a
// 2986 x 1696 client area): a slider's change (shadows brightness, alternating between two
// values) through the window's value road (its rules, the history entry, the filtered
// provider's new job), then:
//   response_ms  the view repainted right after the change (what the user sees at once:
//                the image with the progress reset)
//   result_ms    from the change until the view is repainted with the filtered result (the
//                queue's run on the working image, its delivery into the preview tiles and
//                the paint)
// Made once outside the timing: the photo, the engine's preparation, the window and its
// first preview. Ten changes; the counters are medians. Argument 0: the photo fitted into the
// view (the window's opening zoom); 1: at 100 %, the view's middle.
//
//   qv_product_grain_bench_FilterWindowBench [benchmark flags]
//
// Goal: the view repainted within 50 ms of a slider move.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/shell/tests/SyntheticPhoto.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
#include "products/grain/CKelvadiFilter.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KDMainPreviewUI.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/FilterImageProvider.h"

namespace {

constexpr int32_t kPhotoWidth = 6000, kPhotoHeight = 4000;
constexpr int32_t kClientWidth =
    2560 + kelvadi::CKelvadiFilter::kRightColumnLeft + kelvadi::CKelvadiFilter::kThumbnailWidth;
constexpr int32_t kClientHeight =
    1600 + kelvadi::CKelvadiFilter::kHeaderHeight + kelvadi::CKelvadiFilter::kZoomBarHeight;
constexpr int32_t kBgr8 = 0x501;
constexpr int kChanges = 10;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void SliderMoveToRepaintedView(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
    auto* function = new kelvadi::CVLFunction(&application);
    application.SetFunction(function);
    application.LoadPreferences();
    qv::filter::xImage photo(application.GetDevice());
    if (!shelltest::MakeSyntheticPhoto(photo, kPhotoWidth, kPhotoHeight, kBgr8)) {
        state.SkipWithError("no memory for the photo");
        return;
    }
    application.source = &photo;
    function->PrepareRun();
    auto window = std::make_unique<kelvadi::CKelvadiFilter>(&application, function);
    application.SetCurrentWindow(window.get());
    if (!window->CreateModeless(nullptr, u"Kelvadi", true)) {
        state.SkipWithError("the window cannot be made");
        return;
    }
    window->OnResize(kClientWidth, kClientHeight);
    ux::KDMainPreviewUI* panel = window->GetPreviewPanel();
    CImageViewerEx* viewer = panel != nullptr ? panel->GetNativeViewer() : nullptr;
    FilterImageProvider* filtered = panel != nullptr ? panel->GetFilteredProvider() : nullptr;
    if (viewer == nullptr || filtered == nullptr) {
        state.SkipWithError("the window has no preview");
        return;
    }
    panel->ShowInitialZoom(state.range(0) == 0);
    const auto ready = [&] { return filtered->IsReady(); };
    if (!qv::platform::test::PumpUntil(ready, std::chrono::seconds(120))) {
        state.SkipWithError("the first preview did not come");
        return;
    }
    const UiRect view = viewer->GetRect();
    auto canvas = qv::platform::Canvas::Create(view.Width(), view.Height());
    const auto paint = [&] {
        WinControlDC surface(viewer, canvas.get());
        viewer->Paint(surface);
    };
    CValue* shadows = application.GetSession()->GetValues()->Find(qv::FourCC("kdBs"));
    std::vector<double> response, result;
    int32_t step = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChanges; ++i) {
            shadows->SetValue(40 + (step++ % 2) * 20);
            const Clock::time_point start = Clock::now();
            window->OnValuesChanged(0, false, true);
            paint();
            const Clock::time_point shown = Clock::now();
            if (!qv::platform::test::PumpUntil(ready, std::chrono::seconds(120))) {
                state.SkipWithError("the preview run did not finish");
                break;
            }
            paint();
            const Clock::time_point done = Clock::now();
            response.push_back(Milliseconds(shown - start));
            result.push_back(Milliseconds(done - start));
        }
    }
    state.counters["response_ms"] = Median(response);
    state.counters["result_ms"] = Median(result);
    state.counters["view_width"] = view.Width();
    state.counters["zoom_percent"] = panel->GetZoom();
    window->StopEngine();
    window->EndWithCancel();
    application.SetCurrentWindow(nullptr);
    window.reset();
    function->StopFilter();
    application.source = nullptr;
}

BENCHMARK(SliderMoveToRepaintedView)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, false);
}
