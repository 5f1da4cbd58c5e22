// What the console adds to a filter run when it replays a recorded filter event on a new
// layer: the console's replay of one preset through the test host's action system (the
// layer duplicated, its opacity set, the filter played silently with the preset, the user's
// layer selected again) beside the same filter played silently with the same preset on the
// same pixels, the filter's own cost. Kelvadi 3 on a 12-megapixel RGB document.
//
//   qv_console_bench_ReplayBench [benchmark flags]
//
// Each of five runs times the replay and then the filter's own play; the summary prints the
// medians, the median of the runs' ratios (goal: at most 1.05, the filter's time plus 5 %
// per preset) and the part of the replay spent outside the filter's run.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "console/ConsoleNotifier.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "products/grain/CVLFunction.h"
#include "tools/plugin-host/ActionHost.h"
#include "tools/plugin-host/DocumentFile.h"

namespace {

using Clock = std::chrono::steady_clock;
using qv::pluginhost::Descriptor;
constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

std::map<std::string, std::vector<double>> g_seconds;

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// A preset of the product with a brighter tone and less saturation.
std::string PresetText() {
    shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
    application.SetFunction(new kelvadi::CVLFunction(&application));
    CValueList& values = application.GetSession()->values;
    CPreset preset;
    for (const CValue& value : values.entries) {
        preset.entries.push_back(static_cast<const CValueData&>(value));
    }
    preset.Find(qv::FourCC("kdBs"))->values = {{-1, 40}};
    preset.Find(qv::FourCC("kdMs"))->values = {{-1, -60}};
    preset.SetName(u"Bench");
    std::u16string text;
    preset.WritePreset(text, &values, 4);
    return WideToAnsi(text);
}

void ReplayOverFilter(benchmark::State& state) {
    const qv::pluginhost::Document document =
        qv::pluginhost::MakeSyntheticDocument(kWidth, kHeight, 8, 3);
    const std::string text = PresetText();
    const std::string event = qv::console::FilterEvents()[qv::console::kKelvadi3Event].stringId;
    Descriptor recorded;
    recorded.Put(qv::FourCC("pdOu"), qv::pluginhost::IntegerValue(1));
    recorded.Put(qv::FourCC("pdRw"), qv::pluginhost::DataValue(text));
    recorded.Put(qv::FourCC("pdNo"), qv::pluginhost::IntegerValue(60));
    Descriptor played;
    played.Put(qv::FourCC("pdRw"), qv::pluginhost::DataValue(text));
    played.Put(qv::FourCC("cnRn"), qv::pluginhost::IntegerValue(1));
    for (auto _ : state) {
        double replay = 0;
        double inFilter = 0;
        {
            qv::pluginhost::ActionHost host;
            host.AddDocument("Photo", document);
            if (!host.LoadConsole(QV_CONSOLE_PLUGIN, qv::console::kConsoleEventId)) {
                state.SkipWithError("the console does not load");
                return;
            }
            host.AddFilter(event, QV_KELVADI3_PLUGIN);
            host.SendInterface(pshost::kSPStartupSelector);
            const auto start = Clock::now();
            host.NotifyPlayed(event, recorded);
            replay = Seconds(Clock::now() - start);
            inFilter = host.FilterSeconds();
            host.SendInterface(pshost::kSPShutdownSelector);
            if (host.TargetDocument().layers.size() != 2) {
                state.SkipWithError("the replay made no layer");
                return;
            }
        }
        qv::pluginhost::TestHost filter(document);
        if (!filter.Load(QV_KELVADI3_PLUGIN)) {
            state.SkipWithError("the filter does not load");
            return;
        }
        filter.SetSilent(true);
        filter.SetPlayedDescriptor(played);
        const auto start = Clock::now();
        const int16_t result = filter.Call(pshost::kFilterSelectorStart);
        const double own = Seconds(Clock::now() - start);
        if (result != 0) {
            state.SkipWithError("the filter failed");
            return;
        }
        state.SetIterationTime(replay);
        state.counters["filter_s"] = own;
        state.counters["ratio"] = replay / own;
        state.counters["around_filter_s"] = replay - inFilter;
        g_seconds["replay"].push_back(replay);
        g_seconds["filter"].push_back(own);
        g_seconds["ratio"].push_back(replay / own);
        g_seconds["around"].push_back(replay - inFilter);
    }
}

BENCHMARK(ReplayOverFilter)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qv::testing::ScopedUserFolders folders;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        unsetenv(name);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "medians of five runs, %d x %d RGB, one preset: console replay %.3f s, the filter's own "
        "play %.3f s; median of the runs' ratios %.3fx (goal: at most 1.05x); time of the "
        "replay outside the filter's run (the console's calls and the host's layer "
        "duplication) %.3f s\n",
        kWidth, kHeight, Median(g_seconds["replay"]), Median(g_seconds["filter"]),
        Median(g_seconds["ratio"]), Median(g_seconds["around"]));
    return 0;
}
