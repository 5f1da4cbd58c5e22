// The portrait's smoothing: the edge-detection and filter stages of one run on a prepared
// working pyramid (8-bit picture with one face and its masks), at 640 x 480 and
// 1920 x 1080. The edge maps are rebuilt every iteration (their signatures are dropped).
// Counter: MP/s of the picture.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/EdgeDetectionProcessor.h"
#include "engines/portrait/FilterParamsProcessor.h"
#include "engines/portrait/FilterProcessor.h"
#include "engines/portrait/PyramidProcessor.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"

namespace {

using qv::filter::xImage;

// Makes a device image of three 8-bit samples per pixel; gives null when the allocation fails.
std::unique_ptr<xImage> Picture(qv::parallel::x_device* device, int w, int h) {
    auto image = std::make_unique<xImage>(device);
    if (!image->Allocate(w, h, 0x501, 0, nullptr, true, true, 32, true, false)) {
        return nullptr;
    }
    return image;
}

void BM_EdgeAndFilterStages(benchmark::State& state) {
    const auto w = static_cast<int>(state.range(0));
    const auto h = static_cast<int>(state.range(1));
    // Declared before the images and stage outputs, so it is destroyed after them: locals go in
    // reverse order.
    std::unique_ptr<qv::parallel::xcpu_device> device(vl::CreateFilterDevice(u"VLLR"));
    GetObjectRegistry().SetDevice(device.get());
    auto source = Picture(device.get(), w, h);
    auto target = Picture(device.get(), w, h);
    // The fixed seed gives the same noise on every run, with samples from 120 to 179.
    std::mt19937 random(3);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = source->GetBuffer()->RowPointer(y);
        for (int x = 0; x < 3 * w; ++x) {
            row[x] = static_cast<uint8_t>(120 + random() % 60);
        }
    }
    FaceMap faces;
    // One entry covers the whole picture, the other is face 0. At 640 x 480 the face gets {160,
    // 120, 480, 360}.
    faces[kWholeImageKey].box = faces[kWholeImageKey].region = {0, 0, w, h};
    faces[0].box = faces[0].region = {w / 4, h / 4, 3 * w / 4, 3 * h / 4};
    FaceFeatureData features;
    auto mask = std::make_shared<xImage>(device.get());
    // The mask has a quarter of the picture's width and height, 160 x 120 for 640 x 480, and is
    // filled row by row through RowPointer.
    mask->Allocate(w / 4, h / 4, 0x413, 0, nullptr, true, true, 32, true, false);
    for (int y = 0; y < h / 4; ++y) {
        std::fill_n(mask->GetBuffer()->RowPointer(y), w / 4, uint8_t{255});
    }
    features[0][3].image = mask;
    CValueList values;
    DeclareVLFilterParameters(values);
    StageInput input;
    // StageInput holds plain pointers to these locals, so they must stay alive until the last
    // iteration.
    input.values = &values;
    input.faces = &faces;
    input.faceFeatures = &features;
    StageOutput params, built, pyramid;
    FilterParamsProcessor().Process(&input, &params);
    // The pyramid passes work on a copy, so that the source and the build flag do not reach the
    // input of the timed stages.
    StageInput build = input;
    build.source = source.get();
    build.buildFromSource = true;
    PyramidProcessor(device.get()).Process(&build, &built);
    // The second pass takes the first one's result as its source pyramid and yields the working
    // pyramid that the timed stages read.
    build.buildFromSource = false;
    build.sourcePyramid = built.pyramid;
    PyramidProcessor(device.get()).Process(&build, &pyramid);
    input.pyramid = pyramid.pyramid;
    // Only borrowed: params keeps the ownership and has to outlive the loop.
    input.params = params.params.get();
    input.filterTarget = target.get();
    for (auto _ : state) {
        {
            // The inner block ends the lock before the stages start.
            const auto lock = GetObjectRegistry().Lock();
            GetObjectRegistry().GetSignatures().clear();
        }
        StageOutput out;
        bool ok = EdgeDetectionProcessor(device.get()).Process(&input, &out);
        // The call stands left of && so that the filter stage runs even when the edge stage has
        // failed.
        ok = FilterProcessor(device.get()).Process(&input, &out) && ok;
        // Runs inside the timed loop and ahead of the check, so a failed iteration gives its
        // temporary buffers back too.
        ReleaseTemporaryBuffers(&GetObjectRegistry());
        if (!ok) {
            state.SkipWithError("stage failed");
            break;
        }
    }
    // The library multiplies this by the iterations and divides by the time: 0.3072 MP at 640 x
    // 480, 10 iterations in 0.1 s, gives 30.72 MP/s.
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    // The registry outlives this function while the device does not, so it drops its objects and
    // the device pointer before the device is destroyed.
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
}

// Wall time is used because work on the device's worker threads would not show in the main
// thread's CPU time.
BENCHMARK(BM_EdgeAndFilterStages)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
