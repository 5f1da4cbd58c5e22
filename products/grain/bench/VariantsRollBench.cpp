// The variants dialog's RANDOMIZE on a 24-megapixel photo (6000 x 4000, 8-bit RGB): the new
// roll, the five preview jobs it queues on the window's filter queue at the size of a
// variant preview, until the last of the five results is in its provider's preview image.
// Reported: roll_ms per iteration (the benchmark's time) and open_ms, the dialog's opening
// (the panel, the photo reduced to the variants' size, the first five previews), once.
// Made once outside the timing: the photo and the function object's preparation.
//
//   qv_product_grain_bench_VariantsRollBench [benchmark flags]
//
// Goal: roll_ms at most 400.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/shell/tests/SyntheticPhoto.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
#include "products/grain/CRandomizeDialog.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/RandomizeDialogUX.h"
#include "products/grain/RandomizeHistory.h"
#include "ui/viewer/FilterQueue.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kRgb8 = 0x502;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

bool AllDelivered(ux::RandomizeDialogUX& panel) {
    return qv::platform::test::PumpUntil(
        [&] {
            for (int32_t i = 0; i < ux::RandomizeDialogUX::kVariantCount; ++i)
                if (!panel.Providers(i)->GetFilteredProvider().IsReady())
                    return false;
            return true;
        },
        std::chrono::seconds(60));
}

void RollToFivePreviews(benchmark::State& state) {
    if (!qv::platform::EnsureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application{qv::filter::processor::kd::BuildCPU_VLKernels};
    auto* function = new kelvadi::CVLFunction(&application);
    application.SetFunction(function);
    application.LoadPreferences();
    qv::filter::xImage photo(application.GetDevice());
    if (!shelltest::MakeSyntheticPhoto(photo, kWidth, kHeight, kRgb8)) {
        state.SkipWithError("no memory for the photo");
        return;
    }
    application.source = &photo;
    function->PrepareRun();

    FilterQueue queue(kelvadi::FilmGrainEngineKeys());
    kelvadi::RandomizeHistory history;
    {
        kelvadi::CRandomizeDialog dialog(&application);
        dialog.SetFilterQueue(&queue);
        dialog.SetHistory(&history);
        const Clock::time_point opening = Clock::now();
        if (!dialog.CreateModeless(nullptr, kelvadi::CRandomizeDialog::kTitle, false)) {
            state.SkipWithError("the dialog cannot be made");
            return;
        }
        dialog.OnWindowCreated();
        ux::RandomizeDialogUX& panel = *dialog.GetPanel();
        if (!AllDelivered(panel)) {
            state.SkipWithError("the first previews did not come");
            return;
        }
        state.counters["open_ms"] = Milliseconds(Clock::now() - opening);
        for (auto _ : state) {
            panel.Randomize();
            if (!AllDelivered(panel)) {
                state.SkipWithError("the previews did not come");
                break;
            }
        }
        if (qv::filter::xImage* shown = panel.VariantSource()) {
            state.counters["variant_width"] = static_cast<double>(shown->GetWidth());
            state.counters["variant_height"] = static_cast<double>(shown->GetHeight());
        }
        dialog.EndWithCancel();
    }
    application.source = nullptr;
}

BENCHMARK(RollToFivePreviews)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, false);
}
