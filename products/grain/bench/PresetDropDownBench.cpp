// How long the preset drop-down takes to open with the film-grain product's 85 built-in
// presets and 200 user presets: the tree rebuilt from the preset list, laid out and shown.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/tests/HistoryWindow.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
#include "products/grain/CVLFunction.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace {

constexpr int kUserPresets = 200;

// Folders, application, presets and window are built once before the timed loop, so an iteration
// pays only for rebuilding, showing and hiding the list.
void OpenPresetList(benchmark::State& state) {
    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application(qv::filter::processor::kd::BuildCPU_VLKernels);
    if (!application.SetFunction(new kelvadi::CVLFunction(&application))) {
        state.SkipWithError("the product does not attach");
        return;
    }
    application.LoadPresets(true);
    for (int i = 0; i < kUserPresets; ++i) {
        CPreset preset;
        // The ids run from 100000 to 100199, so no two user presets share one.
        preset.SetId(100000 + i);
        preset.SetName(AnsiToWide("My preset " + std::to_string(i)));
        // The remainder spreads the 200 presets over eight groups, "Mine 0" to "Mine 7", with 25
        // in each.
        preset.SetGroup(AnsiToWide("Mine " + std::to_string(i % 8)));
        preset.SetDescription(u"A look of my own, saved from the filter window");
        application.GetPresets()->push_back(preset);
    }
    CValue* selection = application.FindSessionValue(qv::FourCC("stvS"));
    auto window = std::make_unique<shelltest::HistoryWindow>(&application);
    CFilterPresetDropDown* dropDown = nullptr;
    // The callback hands the control out through the captured local, which stays null until the
    // callback has run; it is used only after CreateModeless has succeeded.
    window->controls.push_back([&](shelltest::HistoryWindow& w) {
        dropDown = static_cast<CFilterPresetDropDown*>(
            w.AddChildOrDelete(new CFilterPresetDropDown(&w, u"Preset", selection, nullptr)));
    });
    if (!window->CreateModeless(nullptr, u"Kelvadi", false)) {
        state.SkipWithError("no window");
        return;
    }
    qv::platform::ShowWindow(window->GetDialogWindow(), true);
    dropDown->SetRect({10, 10, 330, 34});
    for (auto _ : state) {
        dropDown->Rebuild();
        dropDown->ShowDropList(true);
        // Hiding is part of the measured time and leaves the list closed, so the next iteration
        // opens it afresh.
        dropDown->ShowDropList(false);
    }
    state.counters["presets"] = static_cast<double>(application.GetPresets()->size());
    // The window holds the application's address and must go before it; the waiting work is
    // dropped only once the window is gone.
    window.reset();
    ux2::test::DropWaiting();
}
BENCHMARK(OpenPresetList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, true);
}
