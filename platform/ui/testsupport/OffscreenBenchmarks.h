#pragma once
// The entry of a benchmark program that shows windows: they go to the offscreen window layer
// (no display is needed and a run is not slowed by one) at one device pixel per pixel, so the
// figures do not depend on the machine's screen. A program whose benchmarks draw through the
// widget layer has the widget application made first.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "platform/ui/WidgetApplication.h"

namespace qv::platform::test {

inline int RunOffscreenBenchmarks(int argc, char** argv, bool withWidgets) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    if (withWidgets && !EnsureWidgetApplication())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace qv::platform::test
