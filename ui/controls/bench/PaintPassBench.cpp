// Paint passes through the window surface, timed per pass on the UI thread:
//   SliderPass, ButtonPass  a slider row (290 x 26) and a push button (90 x 26) painted
//                           whole, as their windows paint them;
//   WholeWindowPass         a 2560 x 1600 pass that fills all of its buffer, as the preview
//                           viewer's background does;
//   PartialWindowPass       the same window with a pass that fills a 100 x 100 square only,
//                           so the rest of the buffer must show what the window showed;
//   ProfiledRows/1, /0      a 2406 x 1600 preview's B, G, R rows through an image profile,
//                           as a file with one draws its tiles: in bands on several threads
//                           (1) or in one call (0).
//
//   qv_ui_controls_bench_PaintPassBench [benchmark flags]

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "foundation/CValue.h"
#include "platform/resources/ResourceModule.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/ColorManagedDisplay.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

void PaintControl(benchmark::State& state, CGenericControl& control, int32_t width,
                  int32_t height) {
    control.SetRect({0, 0, width, height});
    auto canvas = qv::platform::Canvas::Create(width, height);
    for (auto _ : state) {
        WinControlDC surface(&control, canvas.get());
        surface.ApplyDisplayScale();
        control.Paint(surface);
    }
}

void SliderPass(benchmark::State& state) {
    qv::controls::test::TestRoot root;
    int32_t value = 40;
    auto* slider = new CFilterSlider(&root, u"Amount", &value, nullptr, 0, 100, 0, 0);
    root.AddChild(slider);
    PaintControl(state, *slider, 290, CFilterSlider::kRowHeight);
}
BENCHMARK(SliderPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ButtonPass(benchmark::State& state) {
    qv::controls::test::TestRoot root;
    auto* button = new CPushButton(&root, u"Open");
    root.AddChild(button);
    PaintControl(state, *button, 90, 26);
}
BENCHMARK(ButtonPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A window-sized pass that fills the square from 0, 0 to side, side.
void WindowPass(benchmark::State& state, int32_t side) {
    auto canvas = qv::platform::Canvas::Create(2560, 1600);
    uint32_t shade = 0x203040;
    for (auto _ : state) {
        WinControlDC surface(nullptr, canvas.get());
        surface.ApplyDisplayScale();
        surface.BeginDraw();
        surface.FillRect({0, 0, side, side}, shade ^= 0x010101);
        surface.EndDraw();
    }
}

void WholeWindowPass(benchmark::State& state) {
    WindowPass(state, 2560);
}
BENCHMARK(WholeWindowPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PartialWindowPass(benchmark::State& state) {
    WindowPass(state, 100);
}
BENCHMARK(PartialWindowPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ProfiledRows(benchmark::State& state) {
    const qv::platform::ColourTransform* transform = FindImageTransform(
        qv::platform::FindResource(qv::platform::CurrentResourceModule(), "ICC", 1));
    if (transform == nullptr) {
        state.SkipWithError("no test profile");
        return;
    }
    constexpr int32_t kWidth = 2406, kHeight = 1600;
    const int64_t stride = ColorRowBytes(kWidth);
    std::vector<uint8_t> rows(static_cast<size_t>(stride * kHeight), 90), converted(rows.size());
    for (auto _ : state) {
        if (state.range(0) != 0)
            TransformColorRows(*transform, rows.data(), stride, converted.data(), stride, kWidth,
                               kHeight);
        else
            transform->TransformRows(rows.data(), stride, converted.data(), stride, kWidth,
                                     kHeight);
    }
}
BENCHMARK(ProfiledRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, true);
}
