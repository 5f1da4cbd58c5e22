// The strip layout of a 500-element tree: a vertical panel of 25 horizontal rows, each a
// label, a slider, a check box and 16 spacers (20 elements a row), laid out for a
// 1600 x 1000 client area as on every size change. Counter: elements laid out per second.

#include <benchmark/benchmark.h>

#include "ui/declarative/UxLeafElements.h"
#include "ui/declarative/UxStrip.h"

namespace {

constexpr int kRows = 25;
constexpr int kPerRow = 19;  // plus the row itself: 20 elements a row, 500 in all

class Tree : public ux::Panel {
public:
    void Declare() override {
        for (int r = 0; r < kRows; ++r) {
            auto* row = new ux::hvstrip;
            row->set_orientation(0);
            add({row});
            row->add({&(new ux::label)->text(u"Amount").min_width(60), new ux::slider,
                      &(new ux::checkbox)->size(24, 24)});
            for (int i = 3; i < kPerRow; ++i)
                row->add({&(new ux::spacer)->min_size(8 + i, 10)});
        }
    }
};

void Layout500(benchmark::State& state) {
    Tree tree;
    tree.Declare();
    for (auto _ : state) {
        ux::layout_result result = tree.Layout(1600, 1000);
        benchmark::DoNotOptimize(result);
    }
    state.counters["elements/s"] = benchmark::Counter(
        double(kRows * (kPerRow + 1)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Layout500)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
