// The Kelvadi 3 plug-in's whole Start on a 24-megapixel document through the test host (the
// stripes read into the processing image, the session, the engine's final run and the
// write-back) beside the engine's own final run through the product's function object on
// the same pixels, already in a planar processing image laid out as the plug-in's (row chunks
// of one block).
//
//   qv_plugin_bench_HostRoundTripBench [benchmark flags]
//
// QV_KELVADI3_PLUGIN_FILE names another build of the plug-in to load instead of this build's,
// to compare versions in turn at the same load.
//
// Cases (each repeated fifteen times): RoundTripOverEngine/8 and /16, 8- and 16-bit RGB, each
// run timing the round trip and then the engine's run, so that both meet the same load: the
// engine's own time swings by a third between runs on a shared machine, and a 10 % goal needs
// more runs than five to be told. The summary prints the medians and the
// median of the runs' ratios of the round trip's time over the engine's (goal: at most 1.10),
// and the time the engine's run takes to give its working memory back afterwards, with the
// ratio over the two. The plug-in's Start keeps the blocks its run frees for the run's later
// images and gives them back after it has answered (plugin/RunMemory.h); the engine's run is
// also timed that way, and the round trip's ratio over that run is printed too. Last, that
// run with the session steps the plug-in's Start takes around its run (the application made,
// its preferences, presets and last-used settings loaded, the settings saved and the
// application deleted after), the pixels already in the image: the round trip over it is
// what the bridge itself adds, reading the document in and writing the result back.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/HostMemoryRegistry.h"
#include "compute/xImageBuilder.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "plugin/tests/HeadlessBenchmarks.h"
#include "plugin/tests/PlanarDocument.h"
#include "products/grain/CVLFunction.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int kRepetitions = 15;

std::map<std::pair<std::string, int64_t>, std::vector<double>> g_seconds;

const qv::pluginhost::Document& SyntheticDocument(int32_t depth) {
    static std::map<int32_t, qv::pluginhost::Document> documents;
    auto found = documents.find(depth);
    if (found == documents.end()) {
        found =
            documents
                .emplace(depth, qv::pluginhost::MakeSyntheticDocument(kWidth, kHeight, depth, 3))
                .first;
    }
    return found->second;
}

const char* PluginFile() {
    const char* other = std::getenv("QV_KELVADI3_PLUGIN_FILE");
    return other != nullptr && *other != 0 ? other : QV_KELVADI3_PLUGIN;
}

// The plug-in's Start through the test host; 0 when it failed.
double TimeHostRoundTrip(const qv::pluginhost::Document& document) {
    qv::pluginhost::TestHost host(document);
    if (!host.Load(PluginFile())) {
        return 0;
    }
    host.SetSilent(true);
    const auto start = Clock::now();
    const int16_t result = host.Call(pshost::kFilterSelectorStart);
    const auto elapsed = Clock::now() - start;
    return result == 0 ? std::chrono::duration<double>(elapsed).count() : 0;
}

// The plug-in gives a run's memory back after its Start has answered, and its next Start
// waits for that: a small one keeps the release out of the engine's timed runs that follow.
void WaitForThePluginsRelease() {
    qv::pluginhost::TestHost host(qv::pluginhost::MakeSyntheticDocument(320, 320, 8, 3));
    if (host.Load(PluginFile())) {
        host.SetSilent(true);
        host.Call(pshost::kFilterSelectorStart);
    }
}

struct EngineTimes {
    double run = 0;      // the final run
    double release = 0;  // giving back what the run made, as the plug-in's session does at its end
    double session = 0;  // the run with the session's steps before and after it, as in a Start
};

// The function object's final run on the document's pixels in a new session (as the
// plug-in's Start makes one: nothing the engine keeps between runs is warm), then the release
// of its images, its engine and the session; zeros when the run failed. With keepBlocks the
// blocks the run frees are kept for its later images, and the release includes giving them
// back. The session's time leaves out only the image's filling and that last giving back, as
// a Start gives them back after it has answered.
EngineTimes TimeEngineRun(qv::pluginhost::Document document, bool keepBlocks) {
    std::optional<qv::parallel::KeptHostBlocks> kept;
    if (keepBlocks) {
        kept.emplace();
    }
    const auto made = Clock::now();
    auto application = std::make_unique<shelltest::TestPhotoApplication>(
        qv::filter::processor::kd::BuildCPU_VLKernels);
    auto* function = new kelvadi::CVLFunction(application.get());
    application->SetFunction(function);
    application->LoadPreferences();
    application->ImportOldPresets();
    application->LoadPresets(true);
    application->GetSession()->LoadLastUsed();
    const auto loaded = Clock::now();
    std::unique_ptr<qv::filter::xImage> image(qv::filter::xImageBuilder()
                                                  .SetDevice(application->GetDevice())
                                                  .SetWidth(kWidth)
                                                  .SetHeight(kHeight)
                                                  .SetFormat(document.depth == 16 ? 0x0A0B : 0x0603)
                                                  .SetChunked(true)
                                                  .SetContiguous(true)
                                                  .Build());
    if (!image) {
        return {};
    }
    plugintest::TransferPlanes(*image, 3, document, true);
    application->source = image.get();
    const auto start = Clock::now();
    const bool ran = function->API_RunFilter(true);
    const auto ended = Clock::now();
    application->GetSession()->SaveLastUsed();
    const auto saved = Clock::now();
    function->ReleaseImages();
    application->source = nullptr;
    image.reset();
    application.reset();
    const auto closed = Clock::now();
    kept.reset();
    const auto released = Clock::now();
    if (!ran) {
        return {};
    }
    using Seconds = std::chrono::duration<double>;
    return {Seconds(ended - start).count(), Seconds(released - saved).count(),
            Seconds(loaded - made).count() + Seconds(closed - start).count()};
}

// Each iteration times the two back to back, so that both meet the same load.
void RoundTripOverEngine(benchmark::State& state) {
    const int64_t depth = state.range(0);
    const qv::pluginhost::Document& document = SyntheticDocument(static_cast<int32_t>(depth));
    for (auto _ : state) {
        const double host = TimeHostRoundTrip(document);
        WaitForThePluginsRelease();
        const EngineTimes times = TimeEngineRun(document, false);
        const EngineTimes keeping = TimeEngineRun(document, true);
        const double engine = times.run;
        if (host <= 0 || engine <= 0 || keeping.run <= 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(host);
        state.counters["MP/s"] = kWidth * double(kHeight) / 1e6 / host;
        state.counters["engine_s"] = engine;
        state.counters["ratio"] = host / engine;
        state.counters["release_s"] = times.release;
        g_seconds[{"HostRoundTrip", depth}].push_back(host);
        g_seconds[{"EngineRun", depth}].push_back(engine);
        g_seconds[{"Ratio", depth}].push_back(host / engine);
        g_seconds[{"EngineRelease", depth}].push_back(times.release);
        g_seconds[{"RatioWithRelease", depth}].push_back(host / (engine + times.release));
        g_seconds[{"EngineRunKeeping", depth}].push_back(keeping.run);
        g_seconds[{"RatioKeeping", depth}].push_back(host / keeping.run);
        g_seconds[{"EngineSession", depth}].push_back(keeping.session);
        g_seconds[{"RatioSession", depth}].push_back(host / keeping.session);
    }
}

BENCHMARK(RoundTripOverEngine)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    plugintest::RunHeadlessBenchmarks(&argc, argv);
    std::printf("medians of %d runs, %d x %d RGB\n", kRepetitions, kWidth, kHeight);
    for (const int64_t depth : {8, 16}) {
        std::printf(
            "%2lld-bit: host round trip %.3f s, engine's own run %.3f s; median of the runs' "
            "ratios %.3fx (goal: at most 1.10x)\n",
            static_cast<long long>(depth), Median(g_seconds[{"HostRoundTrip", depth}]),
            Median(g_seconds[{"EngineRun", depth}]), Median(g_seconds[{"Ratio", depth}]));
        std::printf(
            "        the engine's run then gives back its working memory in %.3f s (the plug-in "
            "gives it back after its Start has answered); against the two: %.3fx\n",
            Median(g_seconds[{"EngineRelease", depth}]),
            Median(g_seconds[{"RatioWithRelease", depth}]));
        std::printf(
            "        the engine's run keeping the blocks it frees, as the plug-in's Start does: "
            "%.3f s; the round trip over it: %.3fx\n",
            Median(g_seconds[{"EngineRunKeeping", depth}]),
            Median(g_seconds[{"RatioKeeping", depth}]));
        std::printf(
            "        that run with the session's steps around it, as in a Start: %.3f s; the "
            "round trip over it (what the bridge adds): %.3fx\n",
            Median(g_seconds[{"EngineSession", depth}]),
            Median(g_seconds[{"RatioSession", depth}]));
    }
    return 0;
}
