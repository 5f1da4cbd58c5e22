// The preset manager on a folder of 1000 user presets in 10 groups: showing the folder
// (every preset file read, the tree filled and laid out, the dialog painted), as Browse and
// Reset do, and opening the manager on the presets the application holds. Goal: the folder
// listed and shown in at most 0.5 s.
//
//   qv_app_shell_bench_PresetManagerBench [benchmark flags]

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "app/shell/CPresetManagerDialog.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/text/TextConversion.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"

namespace {

constexpr int32_t kPresets = 1000;
constexpr int32_t kGroups = 10;

// The application with one filter parameter and the folder's presets written.
class BenchApplication : public shelltest::TestPhotoApplication {
public:
    std::string failure;  // the first preset that could not be written
    BenchApplication() {
        AddSessionValue(CValue(qv::FourCC("kdBl"), u"Blur", u"Blur", u"Blur", 0, 400, 0, 1, 1, 0, 2,
                               -1, -1, u"", false));
        LoadPreferences();
        for (int32_t i = 0; i < kPresets; ++i) {
            CValueDataList values;
            values.entries.push_back(CValueData(qv::FourCC("kdBl"), i % 400));
            const std::u16string name = qv::platform::Utf8ToUtf16("Preset " + std::to_string(i));
            const std::u16string group =
                qv::platform::Utf8ToUtf16("Group " + std::to_string(i % kGroups));
            FileStatus saved;
            SavePreset(name, group, u"A description of the look", &values, &saved);
            if (!saved && failure.empty())
                failure = saved.message;
        }
    }
};

// The manager made as a modal run makes it (its window up, sized and filled) and shown.
bool Open(CPresetManagerDialog& dialog) {
    if (!dialog.CreateModeless(nullptr, u"Preset Manager", false))
        return false;
    dialog.OnWindowCreated();
    qv::platform::ShowWindow(dialog.GetDialogWindow(), true);
    return true;
}

void Paint(CGenericDialog& dialog) {
    benchmark::DoNotOptimize(qv::platform::RenderWindow(dialog.GetDialogWindow()));
}

// Browse or Reset to the folder: its presets read, the tree refilled, the dialog painted.
void ShowFolderOf1000Presets(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    BenchApplication application;
    CPresetManagerDialog dialog(&application);
    if (!Open(dialog)) {
        state.SkipWithError("the manager cannot be made");
        return;
    }
    for (auto _ : state) {
        dialog.ShowFolderPresets();
        Paint(dialog);
    }
    if (application.GetPresets()->size() != kPresets)
        state.SkipWithError(("not every preset was listed: " + application.failure).c_str());
    state.counters["presets/s"] =
        benchmark::Counter(kPresets, benchmark::Counter::kIsIterationInvariantRate);
    dialog.EndWithCancel();
}

// The manager opened on the application's 1000 presets: made, filled, laid out, painted.
void OpenManagerOn1000Presets(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    BenchApplication application;
    application.LoadPresets(true);
    for (auto _ : state) {
        CPresetManagerDialog dialog(&application);
        if (!Open(dialog)) {
            state.SkipWithError("the manager cannot be made");
            break;
        }
        Paint(dialog);
        state.PauseTiming();
        dialog.EndWithCancel();  // reloads the list: not part of the opening
        state.ResumeTiming();
    }
}

BENCHMARK(ShowFolderOf1000Presets)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(OpenManagerOn1000Presets)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    qv::testing::ScopedUserFolders folders;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goal: ShowFolderOf1000Presets at most 500 ms\n");
    return 0;
}
