// Detection on the detection image of a 24-megapixel photo with one face: pyramid level 1
// of 6000 x 4000, so 3000 x 2000 pixels with scale 2. The picture is a test photo scaled to
// 2000 x 2000 in the middle of a grey gradient. Each operation is timed on its own, and all
// of them together as the product runs them while preparing an image.

#include <benchmark/benchmark.h>

#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "compute/xcpu_device.h"
#include "engines/detection/FaceApi.h"
#include "engines/detection/PixelMatrix.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/resources/ResourceModule.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

// image holds bare pointers into pixels and to device, so the three live together in one object.
// ready stays false until the photo and the models are loaded.
struct Scene {
    std::unique_ptr<qv::parallel::x_device> device;
    cv::Mat pixels;  // blue, green, red
    DetectionImage image;
    bool ready = false;
};

// Builds the scene on the first call and hands the same one to every benchmark, which keeps
// decoding and model loading out of the timed loops.
Scene& GetScene() {
    static Scene scene = [] {
        Scene s;
        const std::string path = std::string(QV_TESTDATA_DIR) + "/astronaut.png";
        qv::platform::DecodedImage photo;
        // The photo must have three 8-bit channels because its bytes are viewed as CV_8UC3 below.
        // Returning here leaves ready false, which makes the benchmarks skip.
        if (!std::filesystem::exists(path) || !qv::platform::DecodeImageFile(path, photo).ok() ||
            photo.channels != 3 || photo.bitsPerChannel != 8) {
            return s;
        }
        s.pixels.create(kHeight, kWidth, CV_8UC3);
        // Integer division makes the grey rise from 60 in the first column to 60 + 120 x 2999 /
        // 3000 = 179 in the last.
        for (int x = 0; x < kWidth; ++x) {
            s.pixels.col(x).setTo(cv::Scalar::all(60 + 120 * x / kWidth));
        }
        // This matrix is a view of the decoded bytes, not a copy, so photo has to outlive it;
        // cvtColor then writes to memory owned by bgr.
        cv::Mat rgb(static_cast<int>(photo.height), static_cast<int>(photo.width), CV_8UC3,
                    photo.pixels.data(), photo.rowBytes);
        cv::Mat bgr;
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        // The target is a view of s.pixels that already has the requested size and type, so resize
        // fills it in place instead of allocating. Starting at x = 500 leaves 500 gradient columns
        // on either side.
        cv::resize(bgr, s.pixels(cv::Rect(500, 0, 2000, 2000)), cv::Size(2000, 2000), 0, 0,
                   cv::INTER_LINEAR);
        s.device.reset(qv::parallel::CreateCpuDevice("bench"));
        // The stored address stays valid when the scene is returned, since cv::Mat hands on its
        // buffer without copying the pixels.
        s.image.pixels = s.pixels.data;
        s.image.width = kWidth;
        s.image.height = kHeight;
        s.image.sourceWidth = 2 * kWidth;
        s.image.sourceHeight = 2 * kHeight;
        s.image.bitsPerPixel = 24;
        s.image.rowBytes = static_cast<int32_t>(s.pixels.step[0]);
        s.image.borrowed = 1;
        s.image.scaleX = 2.0f;
        s.image.scaleY = 2.0f;
        s.image.device = s.device.get();
        FaceApi* api = GetFaceApi();
        api->SetDevice(s.device.get());
        s.ready = api->LoadFaceModels(qv::platform::CurrentResourceModule()) &&
                  api->LoadPersonModel(qv::platform::CurrentResourceModule());
        return s;
    }();
    return scene;
}

// Faces and masks of the scene, made once for the operations that read them.
struct Prepared {
    FaceMap faces;
    FaceFeatureData features;
};

// The order matters: the faces from detection go into segmentation, and both results go into the
// person step. The first failure ends the chain, so true means all three succeeded.
bool Prepare(Scene& scene, Prepared& prepared) {
    FaceApi* api = GetFaceApi();
    return api->DetectFaces(&scene.image, 50, prepared.faces) &&
           api->SegmentFaceFeatures(&scene.image, prepared.faces, 2.0f, prepared.features) &&
           api->DetectPersons(&scene.image, prepared.faces, 2.0f, prepared.features);
}

bool Ready(benchmark::State& state, Scene& scene) {
    if (!scene.ready) {
        state.SkipWithError("no test photo or models");
    }
    return scene.ready;
}

void BM_DetectFaces(benchmark::State& state) {
    Scene& scene = GetScene();
    if (!Ready(state, scene)) {
        return;
    }
    // Declared outside the loop, so each iteration receives the map the previous one left.
    FaceMap faces;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetFaceApi()->DetectFaces(&scene.image, 50, faces));
    }
    state.counters["faces"] = static_cast<double>(faces.size() - 1);
}

// Times one operation on the faces and masks of the scene.
template <typename Operation>
void BenchPrepared(benchmark::State& state, Operation operation) {
    Scene& scene = GetScene();
    Prepared prepared;
    if (!Ready(state, scene)) {
        return;
    }
    // Runs ahead of the loop, so its time is not part of the measurement.
    if (!Prepare(scene, prepared)) {
        state.SkipWithError("no face found");
        return;
    }
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping the call. The operation works on the same
        // prepared objects in every iteration, as the previous one left them.
        benchmark::DoNotOptimize(operation(scene.image, prepared));
    }
}

void BM_SegmentFaceFeatures(benchmark::State& state) {
    BenchPrepared(state, [](const DetectionImage& image, Prepared& p) {
        return GetFaceApi()->SegmentFaceFeatures(&image, p.faces, 2.0f, p.features);
    });
}

void BM_DetectPersons(benchmark::State& state) {
    BenchPrepared(state, [](const DetectionImage& image, Prepared& p) {
        return GetFaceApi()->DetectPersons(&image, p.faces, 2.0f, p.features);
    });
}

void BM_MeasureFaceColors(benchmark::State& state) {
    BenchPrepared(state, [](const DetectionImage& image, Prepared& p) {
        return GetFaceApi()->MeasureFaceColors(&image, p.faces, p.features);
    });
}

void BM_AlignFaces(benchmark::State& state) {
    // Alignment works from the masks and face records alone, so the image parameter stays unnamed.
    BenchPrepared(state, [](const DetectionImage&, Prepared& p) {
        return GetFaceApi()->AlignFaces(p.features, p.faces);
    });
}

// The whole preparation: faces, features, persons, colours, alignment.
void BM_AllDetection(benchmark::State& state) {
    Scene& scene = GetScene();
    if (!Ready(state, scene)) {
        return;
    }
    FaceApi* api = GetFaceApi();
    for (auto _ : state) {
        // Fresh maps per iteration mean that no pass starts from earlier results; creating and
        // destroying them is timed too.
        FaceMap faces;
        FaceFeatureData features;
        bool ok = api->DetectFaces(&scene.image, 50, faces);
        // The call stands to the left of && so that it runs even when an earlier operation failed.
        // One check after the last call covers the five results.
        ok = api->SegmentFaceFeatures(&scene.image, faces, 2.0f, features) && ok;
        ok = api->DetectPersons(&scene.image, faces, 2.0f, features) && ok;
        ok = api->MeasureFaceColors(&scene.image, faces, features) && ok;
        ok = api->AlignFaces(features, faces) && ok;
        if (!ok) {
            state.SkipWithError("an operation failed");
            return;
        }
    }
    // 3000 x 2000 x 1e-6 = 6 megapixels, times 4 for scale 2 in both directions, is the 24
    // megapixels of the photo. The flag multiplies this by the iterations and divides by the time,
    // giving source megapixels per second.
    state.counters["MP"] = benchmark::Counter(kWidth * kHeight * 1e-6 * 4,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// Wall-clock time is used, so work done on other threads counts as well. Five repetitions are run
// and only their aggregates, such as mean and median, are reported.
#define QV_DETECTION_BENCH(name)        \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)

QV_DETECTION_BENCH(BM_DetectFaces);
QV_DETECTION_BENCH(BM_SegmentFaceFeatures);
QV_DETECTION_BENCH(BM_DetectPersons);
QV_DETECTION_BENCH(BM_MeasureFaceColors);
QV_DETECTION_BENCH(BM_AlignFaces);
QV_DETECTION_BENCH(BM_AllDetection);

}  // namespace

BENCHMARK_MAIN();
