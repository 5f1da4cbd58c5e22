// The skin-colour controls of the portrait window, each timed per call on the UI thread:
//   MaskOverlay      the mask view's overlay recomputed as for a paint, over a thumbnail of
//                    146 pixels on its longer side (goal: at most 5 ms);
//   PickerSample     one picker sample of the preview at 100 % on a 6000 x 4000 photo, the
//                    largest region a sample reads (goal: at most 1 ms);
//   GradientRedraw   the hue slider's paint with its track colours worked out (goal: at most
//                    4 ms).
//
//   qv_product_portrait_bench_SkinColorBench [benchmark flags]

#include <benchmark/benchmark.h>

#include <memory>

#include "app/shell/CImageStandaloneDataProvider.h"
#include "app/shell/tests/SyntheticPhoto.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xImage.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "foundation/FourCC.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "products/portrait/CFilterGradientSlider.h"
#include "products/portrait/CImageMaskView.h"
#include "products/portrait/CImageVLView.h"
#include "products/portrait/CVLFunction.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

using qv::FourCC;

constexpr int32_t kPhotoWidth = 6000;
constexpr int32_t kPhotoHeight = 4000;
constexpr int32_t kBgr8 = 0x501;

// The portrait product's session on a synthetic photo, the preview and the mask view.
struct Setup {
    Setup() {
        function = new velisse::CVLFunction(&application);
        application.SetFunction(function);
        application.SetDataProvider(&provider);
        ok = shelltest::MakeSyntheticPhoto(photo, kPhotoWidth, kPhotoHeight, kBgr8);
        viewer = new velisse::CImageVLView(&root, u"viewer", nullptr);
        root.AddChild(viewer);
        viewer->SetRect({0, 0, 1200, 800});
        ok = ok && viewer->SetSourceImage(&photo);
        viewer->ZoomTo(100, nullptr, true);
        mask = new velisse::CImageMaskView(&root, nullptr);
        root.AddChild(mask);
        mask->SetRect({0, 0, velisse::CImageMaskView::kSide, velisse::CImageMaskView::kSide});
        ui::image::CImagePyramid* pyramid = viewer->GetBeforePyramid();
        ok = ok && pyramid != nullptr && pyramid->GetLevelCount() > 0;
        if (ok) {
            const auto thumbnail = velisse::CImageMaskView::MakeThumbnail(
                *pyramid->GetLevel(pyramid->GetLevelCount() - 1), 146);
            mask->SetImages(thumbnail.get());
        }
        Values().Find(FourCC("vlSa"))->values[-1] = 1;
    }
    ~Setup() { application.SetDataProvider(nullptr); }
    CValueList& Values() { return *application.GetSession()->GetValues(); }

    shelltest::TestPhotoApplication application{vl::BuildCPU_VLKernels};
    velisse::CVLFunction* function = nullptr;
    CImageStandaloneDataProvider provider{nullptr, false};
    qv::filter::xImage photo{application.GetDevice()};
    qv::controls::test::TestRoot root{&application};
    velisse::CImageVLView* viewer = nullptr;
    velisse::CImageMaskView* mask = nullptr;
    bool ok = false;
};

// A setup of the benchmark's own, null (with the benchmark skipped) when it cannot be made.
std::unique_ptr<Setup> MakeSetup(benchmark::State& state) {
    auto setup = qv::platform::EnsureWidgetApplication() ? std::make_unique<Setup>() : nullptr;
    if (setup == nullptr || !setup->ok) {
        state.SkipWithError("no photo or widget application");
        return nullptr;
    }
    return setup;
}

void MaskOverlay(benchmark::State& state) {
    const std::unique_ptr<Setup> setup = MakeSetup(state);
    if (setup == nullptr)
        return;
    for (auto _ : state)
        setup->mask->RebuildDisplayImage();
    state.counters["thumbnail_px"] =
        std::max(setup->mask->GetSourceImage()->width, setup->mask->GetSourceImage()->height);
}
BENCHMARK(MaskOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

void PickerSample(benchmark::State& state) {
    const std::unique_ptr<Setup> setup = MakeSetup(state);
    if (setup == nullptr)
        return;
    const UiRect pane = setup->viewer->FirstPaneRect();
    ColorWord colour = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup->viewer->SampleColor(
            {(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2}, colour));
    }
}
BENCHMARK(PickerSample)->Unit(benchmark::kMillisecond)->UseRealTime();

void GradientRedraw(benchmark::State& state) {
    const std::unique_ptr<Setup> setup = MakeSetup(state);
    if (setup == nullptr)
        return;
    CValueList& values = setup->Values();
    auto* slider =
        new velisse::CFilterHueSlider(&setup->root, u"Hue", values.Find(FourCC("vlSh")), 0);
    setup->root.AddChild(slider);
    slider->SetHueValue(values.Find(FourCC("vlSh")));
    slider->SetSaturationValue(values.Find(FourCC("vlSs")));
    slider->SetLuminanceValue(values.Find(FourCC("vlSt")));
    slider->SetRect({0, 0, 290, 26});
    auto canvas = qv::platform::Canvas::Create(290, 26);
    for (auto _ : state) {
        WinControlDC surface(slider, canvas.get());
        slider->Paint(surface);
    }
}
BENCHMARK(GradientRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
