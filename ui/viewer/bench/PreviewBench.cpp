// The preview road of the film-grain window, on a 2560 x 1707 preview (a 24-megapixel photo
// scaled to 2560 wide), drawn through the standalone provider into a 2560 x 1600 pane of an
// offscreen surface:
//   ValueChangeToPaint  a value change (shadows brightness, alternating) through the filtered
//                       provider, the queue's run and its delivery into the preview tiles,
//                       then one paint of the pane; "engine_ms" is the run (from the
//                       change to the finished flag), "delivery_ms" the poll and the copy
//                       into the preview tiles, "paint_ms" the paint with new bitmaps
//   RepaintKeptTiles    a paint of the full pane from the kept tile bitmaps
//   QueueLatency        from the value change to the run's start: arg 0 with the queue idle,
//                       arg 1 with the previous job still running (it is cancelled first)
// Counters: kept_MiB, the display bitmaps the pane keeps. The median of five repetitions
// (QueueLatency: three of ten changes each).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "app/shell/CImageStandaloneDataProvider.h"
#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/grain/KDParameterTable.h"
#include "platform/loop/UiLoop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DisplayBitmap.h"
#include "platform/ui/testsupport/OffscreenBenchmarks.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/FilterImageProvider.h"
#include "ui/viewer/FilterQueue.h"

namespace {

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;

constexpr uint64_t kWidth = 2560, kHeight = 1707;
constexpr int32_t kPaneWidth = 2560, kPaneHeight = 1600;
constexpr int32_t kBgr8 = 0x501;
// The preview pane's control: inset by 1 at the top left and 2 at the bottom right.
constexpr UiRect kControl{0, 0, kPaneWidth + 3, kPaneHeight + 3};

class Root : public CGenericContainer {
public:
    Root() : CGenericContainer(nullptr, nullptr) {}
};

// Everything one preview needs, made once for all benchmarks.
struct PreviewRoad {
    PreviewRoad() {
        device = CreateFilterDevice(u"VLLR", kd::BuildCPU_VLKernels);
        GetObjectRegistry().SetDevice(device);
        source = NewImage();
        target = NewImage();
        for (uint64_t y = 0; y < kHeight; ++y) {
            uint8_t* row = source->GetBuffer()->RowPointer(y);
            for (uint64_t x = 0; x < kWidth; ++x) {
                row[3 * x] = static_cast<uint8_t>(x * 255 / kWidth);
                row[3 * x + 1] = static_cast<uint8_t>(y * 255 / kHeight);
                row[3 * x + 2] = static_cast<uint8_t>((x + y) & 0xFF);
            }
        }
        for (const auto& decl : kd::KDParameterTable()) {
            keys.emplace_back(decl.fourCC, static_cast<int32_t>(keys.size()));
            values.entries.emplace_back(decl.fourCC, decl.min, decl.max, decl.defaultValue,
                                        decl.step, decl.scale);
        }
        queue = std::make_unique<FilterQueue>(keys);
        provider = std::make_unique<FilterImageProvider>(queue.get());
        provider->SetImages(source.get(), target.get());
        viewer = new CImageViewerEx(&root, nullptr);
        root.AddChild(viewer);
        viewer->SetRect(kControl);
        viewer->SetTileDrawer(&drawer);
        canvas = qv::platform::Canvas::Create(kControl.right, kControl.bottom);
        ChangeAndWait();
    }
    ~PreviewRoad() {
        provider.reset();
        queue.reset();
        source.reset();
        target.reset();
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
        DeleteDevice(device);
    }

    std::unique_ptr<xImage> NewImage() {
        auto image = std::make_unique<xImage>(device);
        image->Allocate(kWidth, kHeight, kBgr8, 0, nullptr, true, false, 32, true, false);
        return image;
    }
    // A new shadows brightness (engine index 6): +40 and -40 by turns.
    void ChangeValue() {
        flip = !flip;
        values.SetRawValue(kd::KDParameterTable()[6].fourCC, flip ? 40 : -40);
        provider->SetParameters(&values);
    }
    void WaitForDelivery() {
        while (!provider->IsReady())
            qv::platform::PumpEvents();
        // The pane shows the filtered image at 1:1, its own tiles as the layout grid.
        viewer->SetPaneImages(0, provider->GetImage(), provider->GetImage());
    }
    void ChangeAndWait() {
        ChangeValue();
        WaitForDelivery();
    }
    void Paint() {
        WinControlDC surface(viewer, canvas.get());
        viewer->Paint(surface);
    }
    double KeptMiB() {
        PreviewImage* image = provider->GetImage();
        double bytes = 0;
        for (int32_t i = 0; image != nullptr && i < image->TileCount(); ++i) {
            const auto* tile = dynamic_cast<CViewImageTileBase*>(image->GetTile(i));
            const qv::platform::Canvas* bitmap =
                tile != nullptr ? qv::platform::GetDisplayBitmapCanvas(tile->GetBitmap(0))
                                : nullptr;
            if (bitmap != nullptr)
                bytes += double(bitmap->RowBytes()) * bitmap->Height();
        }
        return bytes / (1024.0 * 1024.0);
    }

    qv::parallel::x_device* device = nullptr;
    std::unique_ptr<xImage> source, target;
    FilterQueue::EngineKeys keys;
    CValueList values;
    std::unique_ptr<FilterQueue> queue;
    std::unique_ptr<FilterImageProvider> provider;
    CImageStandaloneDataProvider drawer{nullptr, false};
    Root root;
    CImageViewerEx* viewer = nullptr;  // owned by the root
    std::unique_ptr<qv::platform::Canvas> canvas;
    bool flip = false;
};

PreviewRoad& Road() {
    static PreviewRoad road;
    return road;
}

void ValueChangeToPaint(benchmark::State& state) {
    PreviewRoad& road = Road();
    double engineSeconds = 0, deliverySeconds = 0, paintSeconds = 0;
    auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    };
    for (auto _ : state) {
        road.ChangeValue();
        auto started = std::chrono::steady_clock::now();
        KDFilterObject* engine = road.queue->GetEngineObject();
        while (!KDFilterIsFinished(engine))
            std::this_thread::yield();
        engineSeconds += since(started);
        started = std::chrono::steady_clock::now();
        road.WaitForDelivery();
        deliverySeconds += since(started);
        started = std::chrono::steady_clock::now();
        road.Paint();
        paintSeconds += since(started);
    }
    const double n = double(state.iterations());
    state.counters["engine_ms"] = benchmark::Counter(engineSeconds * 1000.0 / n);
    state.counters["delivery_ms"] = benchmark::Counter(deliverySeconds * 1000.0 / n);
    state.counters["paint_ms"] = benchmark::Counter(paintSeconds * 1000.0 / n);
    state.counters["kept_MiB"] = road.KeptMiB();
}

void RepaintKeptTiles(benchmark::State& state) {
    PreviewRoad& road = Road();
    road.Paint();  // the bitmaps are made once
    for (auto _ : state)
        road.Paint();
    state.counters["kept_MiB"] = road.KeptMiB();
    state.counters["MP/s"] = benchmark::Counter(double(kPaneWidth) * kPaneHeight / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void QueueLatency(benchmark::State& state) {
    PreviewRoad& road = Road();
    const bool busy = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (busy)
            road.ChangeValue();  // a run in flight, cancelled by the change below
        state.ResumeTiming();
        road.ChangeValue();
        if (!road.queue->IsRunning())
            state.SkipWithError("the change started no run");
        state.PauseTiming();
        road.WaitForDelivery();
        state.ResumeTiming();
    }
}

BENCHMARK(ValueChangeToPaint)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.5);
BENCHMARK(RepaintKeptTiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// A fixed count: each iteration waits for its delivery outside the timed part.
BENCHMARK(QueueLatency)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return qv::platform::test::RunOffscreenBenchmarks(argc, argv, true);
}
