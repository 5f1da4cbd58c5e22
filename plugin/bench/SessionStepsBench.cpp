// The fixed steps of the session a plug-in's Start (and a standalone program's start) runs
// around its filter run, each on its own, for the film-grain product with its built-in
// presets: the application and its function object made and deleted, the preferences read,
// the presets registered, the last-used settings read and written (a safe save, flushed to the
// disk). Their sum is what a Start pays whatever the document's size.
//
//   qv_plugin_bench_SessionStepsBench [benchmark flags]

#include <benchmark/benchmark.h>

#include <memory>

#include "app/shell/tests/TestPhotoApplication.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "plugin/tests/HeadlessBenchmarks.h"
#include "products/grain/CVLFunction.h"

namespace {

std::unique_ptr<shelltest::TestPhotoApplication> MakeApplication() {
    auto application = std::make_unique<shelltest::TestPhotoApplication>(
        qv::filter::processor::kd::BuildCPU_VLKernels);
    application->SetFunction(new kelvadi::CVLFunction(application.get()));
    return application;
}

// An application with what a Start has loaded by the time the step runs.
std::unique_ptr<shelltest::TestPhotoApplication> LoadedApplication() {
    auto application = MakeApplication();
    application->LoadPreferences();
    application->ImportOldPresets();
    application->LoadPresets(true);
    application->GetSession()->LoadLastUsed();
    return application;
}

void MakeAndDelete(benchmark::State& state) {
    for (auto _ : state) {
        MakeApplication();
    }
}

void LoadPreferences(benchmark::State& state) {
    const auto application = LoadedApplication();
    for (auto _ : state) {
        application->LoadPreferences();
    }
}

void LoadPresets(benchmark::State& state) {
    const auto application = LoadedApplication();
    for (auto _ : state) {
        application->LoadPresets(true);
    }
}

void LoadLastUsed(benchmark::State& state) {
    const auto application = LoadedApplication();
    application->GetSession()->SaveLastUsed();
    for (auto _ : state) {
        application->GetSession()->LoadLastUsed();
    }
}

void SaveLastUsed(benchmark::State& state) {
    const auto application = LoadedApplication();
    for (auto _ : state) {
        application->GetSession()->SaveLastUsed();
    }
}

BENCHMARK(MakeAndDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPreferences)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLastUsed)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveLastUsed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    plugintest::RunHeadlessBenchmarks(&argc, argv);
    return 0;
}
