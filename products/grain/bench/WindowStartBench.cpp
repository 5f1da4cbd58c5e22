// Kelvadi3 started with its filter window on a 24-megapixel 8-bit JPEG, through the
// program's own start in this process (the licence accepted at an earlier start):
//   shown_ms    from the start until the filter window shows the photo
//   preview_ms  from the start until its first filtered preview has been delivered and the
//               view repainted with it
// The window is then cancelled; each start runs on the same photo, which stays as it was.
// Three starts; the counters are medians.
//
//   qv_product_grain_bench_WindowStartBench [benchmark flags]
//
// Goal: the window shown with its first preview within 1 s.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/presets/LicenseAcceptance.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/StandaloneStartup.h"
#include "app/shell/tests/TestPhotos.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/loop/UiLoop.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
#include "products/grain/CKelvadiFilter.h"
#include "products/grain/KDMainPreviewUI.h"
#include "products/grain/Kelvadi3Program.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/FilterImageProvider.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStarts = 3;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// What the start's timer looks at: the application, once the program made it.
CPhotoApplication* g_application = nullptr;
Clock::time_point g_start, g_shown, g_preview;

void WatchWindow(int32_t) {
    auto* window = dynamic_cast<kelvadi::CKelvadiFilter*>(
        g_application != nullptr ? g_application->GetCurrentWindow() : nullptr);
    if (window == nullptr || window->GetDialogWindow() == nullptr ||
        !qv::platform::IsWindowVisible(window->GetDialogWindow()))
        return;
    if (g_shown == Clock::time_point{})
        g_shown = Clock::now();
    ux::KDMainPreviewUI* panel = window->GetPreviewPanel();
    if (panel == nullptr || panel->GetFilteredProvider() == nullptr ||
        !panel->GetFilteredProvider()->IsReady())
        return;
    if (CImageViewerEx* viewer = panel->GetNativeViewer())
        viewer->Redraw(true, false);
    g_preview = Clock::now();
    window->EndWithCancel();
}

void StartToFirstPreview(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    qv::testing::ScopedUserFolders folders;
    const std::filesystem::path runtime = folders.root() / "run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::filesystem::path photo = folders.root() / "photo24.jpg";
    testphotos::WritePhoto(photo, 6000, 4000, 8, false);
    StandaloneProduct product = kelvadi::Kelvadi3Product();
    {
        CStandalonePluginApplication probe(product.info, product.kernels, nullptr, -1, true);
        SaveLicenseAcceptance(probe);
    }
    const auto make = product.makeFunction;
    product.makeFunction = [make](CPhotoApplication* application) {
        g_application = application;
        return make(application);
    };
    std::vector<double> shown, preview;
    for (auto _ : state) {
        for (int i = 0; i < kStarts; ++i) {
            g_application = nullptr;
            g_shown = g_preview = Clock::time_point{};
            const int32_t timer = qv::platform::StartUiTimer(5, WatchWindow);
            std::ostringstream out, err;
            g_start = Clock::now();
            RunStandaloneProgram({u"Kelvadi3", AnsiToWide(photo.string())}, product, out, err);
            qv::platform::KillUiTimer(timer);
            if (g_preview == Clock::time_point{}) {
                state.SkipWithError(("no first preview: " + err.str()).c_str());
                return;
            }
            shown.push_back(Milliseconds(g_shown - g_start));
            preview.push_back(Milliseconds(g_preview - g_start));
        }
    }
    state.counters["shown_ms"] = Median(shown);
    state.counters["preview_ms"] = Median(preview);
    unsetenv("XDG_RUNTIME_DIR");
}

BENCHMARK(StartToFirstPreview)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, false);
}
