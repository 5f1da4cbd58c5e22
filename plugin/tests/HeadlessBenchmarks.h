#pragma once
// The main of the plug-in's benchmarks: settings, presets and logs under a private temporary
// home, and no display, so that no window waits for a user.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "platform/folders/tests/ScopedUserFolders.h"

namespace plugintest {

// Runs the benchmarks the command line asks for; the folders go when it returns.
inline void RunHeadlessBenchmarks(int* argc, char** argv) {
    qv::testing::ScopedUserFolders folders;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        unsetenv(name);
    }
    benchmark::Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace plugintest
