// The curve box while the user drags its mid point: each step is what the window does for
// one mouse move, the mid point written from the pointer, the tone curve rebuilt from the
// session's tone values and the box repainted on its surface. Sizes: the box as the
// settings column lays it out (156 x 127) and a large one (254 x 254, the widest histogram).
// Goal: a step within 8 ms.
//
//   qv_product_grain_bench_CurveBoxBench [benchmark flags]

#include <benchmark/benchmark.h>

#include <memory>

#include "app/shell/tests/TestPhotoApplication.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/CCurveBox.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/ToneCurves.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/WinControlDC.h"

namespace {

using namespace kelvadi;

class BenchDialog : public CGenericDialog {
public:
    using CGenericDialog::CGenericDialog;
    void CreateControls() override {}
    void OnValuesChanged(int32_t, bool, bool) override {}
};

void CurveBoxDragStep(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    const int32_t w = static_cast<int32_t>(state.range(0));
    const int32_t h = static_cast<int32_t>(state.range(1));
    shelltest::TestPhotoApplication application;
    DeclareFilmGrainParameters(*application.GetSession()->GetValues());
    BenchDialog dialog(&application);
    auto* box = static_cast<CCurveBox*>(dialog.AddChildOrDelete(new CCurveBox(&dialog, u"Curve")));
    box->SetRect({0, 0, w, h});
    // A photo's histogram: a hump of levels.
    for (int32_t i = 0; i < CCurveBox::kBins; ++i)
        box->Histogram()[i] = static_cast<uint32_t>(1000 + (i * (255 - i)));
    auto canvas = qv::platform::Canvas::Create(w, h);
    WinControlDC dc(box, canvas.get());
    CValueList& values = *application.GetSession()->GetValues();
    values.SetValue(qv::FourCC("kdBs"), 20);
    values.SetValue(qv::FourCC("st4W"), 30);
    box->OnLButtonDown({w / 2, h / 2});
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 7) % w;
        box->OnMouseDrag({x, h / 2});
        const LevelCurve curve = BuildToneCurve(ReadToneValues(values));
        box->Curve().assign(curve.begin(), curve.end());
        box->Paint(dc);
        benchmark::DoNotOptimize(canvas->PixelAt(x, h / 2));
    }
    box->OnLButtonUp({x, h / 2});
}

}  // namespace

BENCHMARK(CurveBoxDragStep)
    ->Args({156, 127})
    ->Args({254, 254})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
