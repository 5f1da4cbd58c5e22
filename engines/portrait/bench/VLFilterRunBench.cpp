// The portrait retouch end to end: a photo through the image-file layer, face and person
// detection, the engine with a preset given as RDF/XML value text (the portrait's parameter
// keys, "dms:VM_<key>"), one VLFilterRun and, with --output, the result written.
//
//   qv_engine_portrait_bench_VLFilterRunBench [--input=PHOTO] [--preset=PRESET.xml]
//                                             [--output=FILE] [benchmark flags]
//
// Without --input the photo is 24 megapixels (6000 x 4000) made from a test photo with a
// face: the face photo scaled to 4000 x 4000 in the middle of a grey gradient. The preset
// file is UTF-8; without it a built-in preset (smoothing, sharpness, softness, warmth,
// contrast, brightness) applies.
//
// Retouch/8 and Retouch/16: the photo in 8 and in 16 bits. Each iteration times, as the
// product does when it prepares a photo and renders it: a new engine object with its
// source pyramid and target, the detection (faces, features, persons, face colours,
// alignment) on the detection image, the skin-colour sampling and the run; reading and
// writing files is not timed. After them a plain copy of the same image on as many
// threads as the engine's kernels use, as many times. Counters: MP/s of the retouch,
// copy_MP/s, copy_x (the retouch's time over the copy's), each step's share of the
// retouch in percent, the run's stages taken from its progress reports, the process's
// peak resident memory while the retouches ran (peak_MiB; held_MiB of it was resident
// before: the engine's source image, the models) and the
// result's fidelity to the photo, PSNR in dB inside and outside the skin mask (the run's
// half-size mask at or above half, and below it; inf for equal pixels). While the engine
// lacks its smoothing stages, stand-ins take their places (the filter copies the source)
// and the label says so.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compute/CVLPyramid.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/bench/RunSupport.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"
#include "engines/detection/FaceApi.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/VLFilterRun.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/CValueList.h"
#include "foundation/FileHelpers.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/resources/ResourceModule.h"

namespace {

using qv::filter::xImage;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBenchWidth = 6000;
constexpr uint32_t kBenchHeight = 4000;
constexpr uint32_t kFaceSide = 4000;

struct Options {
    std::string input;
    std::string preset;
    std::string output;
};

// An 8-bit photo as interleaved blue, green, red rows.
struct Photo {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgr;
};

// The steps of a retouch whose shares are reported, in order.
enum Step {
    kEngine,
    kDetection,
    kSampling,
    kParams,
    kPyramid,
    kMask,
    kEdges,
    kFilter,
    kEnhance,
    kSteps
};
constexpr const char* kStepNames[kSteps] = {"engine%", "detect%", "sample%", "params%", "pyramid%",
                                            "mask%",   "edges%",  "filter%", "enhance%"};

Options g_options;
Photo g_photo;
std::u16string g_preset;
qv::parallel::xcpu_device* g_device = nullptr;  // the program's "VLLR" device
bool g_models = false;

// One preset entry as the value text stores it: the default level -1 holding the value.
std::u16string PresetEntry(const char (&key)[5], int32_t value) {
    const std::u16string tag =
        u"dms:VM_" + AnsiToWide(std::to_string(static_cast<int32_t>(qv::FourCC(key))));
    return u"<" + tag + u"><rdf:Seq><rdf:_1>-1," + AnsiToWide(std::to_string(value)) +
           u"</rdf:_1></rdf:Seq></" + tag + u">\r\n";
}

std::u16string BuiltInPreset() {
    return PresetEntry("stnS", 80) + PresetEntry("vlEe", 1) + PresetEntry("stvM", 20) +
           PresetEntry("kdBl", 10) + PresetEntry("st4V", 6) + PresetEntry("st4W", 5) +
           PresetEntry("st4X", 4) + PresetEntry("stUM", 100);
}

// Bilinear resampling of 8-bit interleaved 3-byte rows into a block of the output.
void ResizeInto(const uint8_t* in, uint64_t inRowBytes, uint32_t inWidth, uint32_t inHeight,
                uint8_t* out, uint64_t outRowBytes, uint32_t width, uint32_t height) {
    const uint64_t stepX = (uint64_t{inWidth - 1} << 16) / std::max(width - 1, 1u);
    const uint64_t stepY = (uint64_t{inHeight - 1} << 16) / std::max(height - 1, 1u);
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t sy = y * stepY;
        const auto y0 = static_cast<uint32_t>(sy >> 16);
        const uint32_t y1 = std::min(y0 + 1, inHeight - 1);
        const uint64_t fy = sy & 0xFFFF;
        const uint8_t* r0 = in + y0 * inRowBytes;
        const uint8_t* r1 = in + y1 * inRowBytes;
        uint8_t* o = out + y * outRowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t sx = x * stepX;
            const auto x0 = static_cast<uint32_t>(sx >> 16);
            const uint32_t x1 = std::min(x0 + 1, inWidth - 1);
            const uint64_t fx = sx & 0xFFFF;
            for (int c = 0; c < 3; ++c) {
                const uint64_t top = r0[x0 * 3 + c] * (65536 - fx) + r0[x1 * 3 + c] * fx;
                const uint64_t bottom = r1[x0 * 3 + c] * (65536 - fx) + r1[x1 * 3 + c] * fx;
                o[x * 3 + c] = static_cast<uint8_t>((top * (65536 - fy) + bottom * fy) >> 32);
            }
        }
    }
}

bool LoadPhoto() {
    const std::string path =
        g_options.input.empty() ? std::string(QV_TESTDATA_DIR) + "/astronaut.png" : g_options.input;
    qv::platform::DecodedImage decoded;
    qv::platform::DecodeOptions options;
    options.bgr8 = true;
    const qv::platform::ImageFileStatus status =
        qv::platform::DecodeImageFile(path, decoded, options);
    if (!status.ok() || decoded.channels != 3 || decoded.bitsPerChannel != 8) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(),
                     status.ok() ? "an 8-bit RGB photo is expected" : status.error.c_str());
        return false;
    }
    if (!g_options.input.empty()) {
        g_photo.width = decoded.width;
        g_photo.height = decoded.height;
        g_photo.bgr.resize(size_t{decoded.width} * decoded.height * 3);
        for (uint32_t y = 0; y < decoded.height; ++y) {
            std::memcpy(&g_photo.bgr[size_t{y} * decoded.width * 3],
                        &decoded.pixels[y * decoded.rowBytes], size_t{decoded.width} * 3);
        }
        return true;
    }
    g_photo.width = kBenchWidth;
    g_photo.height = kBenchHeight;
    g_photo.bgr.resize(size_t{kBenchWidth} * kBenchHeight * 3);
    for (uint32_t y = 0; y < kBenchHeight; ++y) {
        for (uint32_t x = 0; x < kBenchWidth; ++x) {
            std::memset(&g_photo.bgr[(size_t{y} * kBenchWidth + x) * 3], 60 + 120 * x / kBenchWidth,
                        3);
        }
    }
    const uint64_t rowBytes = uint64_t{kBenchWidth} * 3;
    ResizeInto(decoded.pixels.data(), decoded.rowBytes, decoded.width, decoded.height,
               g_photo.bgr.data() + (kBenchWidth - kFaceSide) / 2 * 3, rowBytes, kFaceSide,
               kFaceSide);
    return true;
}

bool LoadPreset() {
    if (g_options.preset.empty()) {
        g_preset = BuiltInPreset();
        return true;
    }
    g_preset = AnsiToWide(ReadFileBytes(g_options.preset, 0));
    if (g_preset.empty()) {
        std::fprintf(stderr, "%s: no preset text\n", g_options.preset.c_str());
        return false;
    }
    return true;
}

// The photo as an engine image of one block in 32-row chunks: 8-bit blue, green, red
// (0x501) or 16-bit red, green, blue (0x90A, each byte v as v x 257).
std::unique_ptr<xImage> NewPhotoImage(int bits) {
    const bool deep = bits == 16;
    const uint64_t rowBytes = uint64_t{g_photo.width} * 3 * (deep ? 2 : 1);
    std::unique_ptr<xImage> image(qv::filter::xImageBuilder()
                                      .SetDevice(g_device)
                                      .SetWidth(g_photo.width)
                                      .SetHeight(g_photo.height)
                                      .SetRowBytes(rowBytes)
                                      .SetFormat(deep ? 0x90A : 0x501)
                                      .SetRowsPerChunk(32)
                                      .SetChunked(true)
                                      .SetContiguous(true)
                                      .Build());
    if (image == nullptr || image->Data() == nullptr) {
        return nullptr;
    }
    uint8_t* data = image->Data();
    if (!deep) {
        std::memcpy(data, g_photo.bgr.data(), g_photo.bgr.size());
        return image;
    }
    auto* out = reinterpret_cast<uint16_t*>(data);
    for (size_t i = 0; i < g_photo.bgr.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            out[i + c] = static_cast<uint16_t>(g_photo.bgr[i + 2 - c] * 257);
        }
    }
    return image;
}

uint32_t KernelThreads() {
    return std::max(2u, g_device->GetWorkerCount());
}

// The detection as the product runs it on the engine's detection image.
bool Detect(FilterDataTab* tab, FaceMap& faces, FaceFeatureData& features) {
    std::unique_ptr<xImage> half(VLFilterCreateBGR24Image(tab));
    if (half == nullptr) {
        return false;
    }
    // The detection reads one block of rows; the engine's image may be in chunks.
    const uint64_t rowBytes = half->GetWidth() * 3;
    std::vector<uint8_t> pixels(rowBytes * half->GetHeight());
    for (uint64_t y = 0; y < half->GetHeight(); ++y) {
        std::memcpy(&pixels[y * rowBytes], half->GetBuffer()->RowPointer(static_cast<int32_t>(y)),
                    rowBytes);
    }
    DetectionImage image;
    image.pixels = pixels.data();
    image.width = static_cast<int32_t>(half->GetWidth());
    image.height = static_cast<int32_t>(half->GetHeight());
    image.sourceWidth = g_photo.width;
    image.sourceHeight = g_photo.height;
    image.bitsPerPixel = 24;
    image.rowBytes = static_cast<int32_t>(rowBytes);
    image.borrowed = 1;
    image.scaleX = static_cast<float>(g_photo.width) / static_cast<float>(image.width);
    image.scaleY = static_cast<float>(g_photo.height) / static_cast<float>(image.height);
    image.device = g_device;
    FaceApi* api = GetFaceApi();
    if (!api->DetectFaces(&image, 50, faces)) {
        return false;
    }
    // The feature steps may find nothing on a face; the run goes on without their masks.
    api->SegmentFaceFeatures(&image, faces, 2.0f, features);
    api->DetectPersons(&image, faces, 2.0f, features);
    api->MeasureFaceColors(&image, faces, features);
    api->AlignFaces(features, faces);
    return true;
}

// Stands in for a smoothing stage this build does not have yet: the edge stage does
// nothing, the filter stage copies the source (pyramid level 0) into its target, so that
// the other stages run on a complete target.
class StandIn : public PortraitStage {
public:
    explicit StandIn(bool copies) : ProcessorBase(nullptr, nullptr), copies_(copies) {}
    bool Process(StageInput* input, StageOutput*) override {
        if (!copies_) {
            return true;
        }
        const xImage* from = input->pyramid != nullptr ? input->pyramid->GetLevel(0) : nullptr;
        const xImage* to = input->filterTarget;
        if (from == nullptr || to == nullptr || from->GetRowBytes() != to->GetRowBytes()) {
            return false;
        }
        for (int32_t y = 0; y < static_cast<int32_t>(to->GetHeight()); ++y) {
            std::memcpy(to->GetBuffer()->RowPointer(y), from->GetBuffer()->RowPointer(y),
                        to->GetRowBytes());
        }
        return true;
    }

private:
    bool copies_;
};

// The engine's stages, with stand-ins for the smoothing stages it lacks.
const PortraitRunStages& BenchStages() {
    static const PortraitRunStages stages = [] {
        PortraitRunStages s = DefaultPortraitRunStages();
        if (!s.edges) {
            s.edges = [](qv::parallel::x_device*) { return std::make_unique<StandIn>(false); };
        }
        if (!s.filter) {
            s.filter = [](qv::parallel::x_device*) { return std::make_unique<StandIn>(true); };
        }
        return s;
    }();
    return stages;
}

bool SmoothingStoodIn() {
    const PortraitRunStages& s = DefaultPortraitRunStages();
    return !s.edges || !s.filter;
}

struct Retouch {
    std::array<Clock::time_point, kSteps + 1> marks{};
    int32_t reached = 0;
    const char* failed = "the run";  // the step that failed
    std::unique_ptr<xImage> target;
    FilterRunResult result;
};

// One retouch of the photo image; the marks start each step.
bool RunRetouch(xImage* photo, CValueList& values, Retouch& r) {
    GetObjectRegistry().ReleaseAll();
    r.marks[kEngine] = Clock::now();
    std::unique_ptr<FilterDataTab> tab(VLFilterCreate(photo, false));
    r.target.reset(tab != nullptr ? VLFilterCreateImage(tab.get()) : nullptr);
    if (r.target == nullptr || !VLFilterInitPyramid(tab.get())) {
        r.failed = "the engine object";
        return false;
    }
    r.marks[kDetection] = Clock::now();
    FaceMap faces;
    FaceFeatureData features;
    if (!Detect(tab.get(), faces, features)) {
        r.failed = "the face detection";
        return false;
    }
    r.marks[kSampling] = Clock::now();
    VLFilterSetFaces(tab.get(), &faces);
    VLFilterSetFaceFeatures(tab.get(), &features);
    VLFilterBuildColorMask(tab.get());
    const auto progress = [&r](int32_t reached, int32_t) {
        r.reached = reached;
        const int step = reached == 5     ? kParams
                         : reached == 10  ? kPyramid
                         : reached == 20  ? kMask
                         : reached == 30  ? kEdges
                         : reached == 40  ? kFilter
                         : reached == 85  ? kEnhance
                         : reached == 100 ? kSteps
                                          : -1;
        if (step >= 0) {
            r.marks[step] = Clock::now();
        }
    };
    r.result =
        VLFilterRunWith(BenchStages(), &values, tab.get(), r.target.get(), nullptr, progress);
    if (r.marks[kEnhance] == Clock::time_point{}) {
        r.marks[kEnhance] = r.marks[kSteps];
    }
    return r.result.pixels != nullptr;
}

bool WriteResult(const xImage& target, int bits) {
    // The target's rows may lie in separate chunks; the encoder reads one block.
    const uint64_t rowBytes = target.GetWidth() * 3 * (bits / 8);
    std::vector<uint8_t> pixels(rowBytes * target.GetHeight());
    for (uint64_t y = 0; y < target.GetHeight(); ++y) {
        std::memcpy(&pixels[y * rowBytes], target.GetBuffer()->RowPointer(static_cast<int32_t>(y)),
                    rowBytes);
    }
    qv::platform::ImageRows rows;
    rows.width = static_cast<uint32_t>(target.GetWidth());
    rows.height = static_cast<uint32_t>(target.GetHeight());
    rows.channels = 3;
    rows.bitsPerChannel = bits;
    rows.rowBytes = rowBytes;
    rows.pixels = pixels.data();
    qv::platform::EncodeOptions options;
    options.bgr8 = bits == 8;
    const qv::platform::ImageFileStatus status =
        qv::platform::EncodeImageFile(g_options.output, rows, options);
    if (!status.ok()) {
        std::fprintf(stderr, "%s: %s\n", g_options.output.c_str(), status.error.c_str());
    }
    return status.ok();
}

// PSNR of the target against the photo over the pixels inside (mask >= 32768) and outside
// the run's skin mask ("maskhalf", at half size), on the samples' own scale (255 or 65535).
struct Fidelity {
    double inside = 0;
    double outside = 0;
};

double Psnr(double squaredError, uint64_t samples, double peak) {
    if (samples == 0) {
        return 0;
    }
    return squaredError == 0 ? INFINITY
                             : 10.0 * std::log10(peak * peak * double(samples) / squaredError);
}

Fidelity MeasureFidelity(const xImage& photo, const xImage& target, int bits) {
    const std::u16string maskName(u"maskhalf\0", 9);
    const xImage* mask = FindNamedBuffer(&GetObjectRegistry(), maskName);
    if (mask == nullptr || mask->GetWidth() < (target.GetWidth() + 1) / 2 ||
        mask->GetHeight() < (target.GetHeight() + 1) / 2) {
        return {};
    }
    double error[2] = {0, 0};
    uint64_t samples[2] = {0, 0};
    for (int32_t y = 0; y < static_cast<int32_t>(target.GetHeight()); ++y) {
        const uint8_t* a = photo.GetBuffer()->RowPointer(y);
        const uint8_t* b = target.GetBuffer()->RowPointer(y);
        const auto* m = reinterpret_cast<const uint16_t*>(mask->GetBuffer()->RowPointer(y / 2));
        for (uint64_t x = 0; x < target.GetWidth(); ++x) {
            const int outside = m[x / 2] >= 32768 ? 0 : 1;
            for (uint64_t c = 3 * x; c < 3 * x + 3; ++c) {
                const double d = bits == 8 ? double(a[c]) - double(b[c])
                                           : double(reinterpret_cast<const uint16_t*>(a)[c]) -
                                                 double(reinterpret_cast<const uint16_t*>(b)[c]);
                error[outside] += d * d;
            }
            samples[outside] += 3;
        }
    }
    const double peak = bits == 8 ? 255.0 : 65535.0;
    return {Psnr(error[0], samples[0], peak), Psnr(error[1], samples[1], peak)};
}

void BM_Retouch(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    if (!g_models) {
        state.SkipWithError("the detection models could not be loaded");
        return;
    }
    if (g_photo.bgr.empty() && !LoadPhoto()) {
        state.SkipWithError("the photo could not be made");
        return;
    }
    std::unique_ptr<xImage> photo = NewPhotoImage(bits);
    // From here the engine's image is the photo: its rows are made again for the next
    // benchmark, so that the memory figures hold only what a host would.
    std::vector<uint8_t>().swap(g_photo.bgr);
    CValueList values;
    DeclareVLFilterParameters(values);
    values.Read(g_preset);
    std::array<double, kSteps> shares{};
    double runSeconds = 0;
    Retouch r;
    qv::bench::ResetPeakResident();
    const double heldMiB = qv::bench::PeakResidentMiB();
    for (auto _ : state) {
        r = Retouch();
        if (photo == nullptr || !RunRetouch(photo.get(), values, r)) {
            const std::string error =
                std::string(r.failed) + " failed (run progress " + std::to_string(r.reached) + "%)";
            state.SkipWithError(error.c_str());
            return;
        }
        const double seconds =
            std::chrono::duration<double>(r.marks[kSteps] - r.marks[kEngine]).count();
        runSeconds += seconds;
        for (int s = 0; s < kSteps; ++s) {
            shares[s] += std::chrono::duration<double>(r.marks[s + 1] - r.marks[s]).count();
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MiB"] = qv::bench::PeakResidentMiB();
    state.counters["held_MiB"] = heldMiB;
    const Fidelity fidelity = MeasureFidelity(*photo, *r.target, bits);
    state.counters["psnr_skin_dB"] = fidelity.inside;
    state.counters["psnr_rest_dB"] = fidelity.outside;
    if (!g_options.output.empty() && r.target != nullptr) {
        WriteResult(*r.target, bits);
    }
    // The engine's images go before the copies are timed, so that the next benchmark's
    // memory starts from the photo alone.
    r = Retouch();
    GetObjectRegistry().ReleaseAll();
    std::vector<uint8_t> copy(photo->GetRowBytes() * photo->GetHeight());
    double copySeconds = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const Clock::time_point copyStart = Clock::now();
        qv::bench::ParallelCopy(photo->Data(), copy.data(), photo->GetRowBytes(),
                                photo->GetHeight(), KernelThreads());
        copySeconds += std::chrono::duration<double>(Clock::now() - copyStart).count();
    }
    const double mp = double(g_photo.width) * g_photo.height * 1e-6 * double(state.iterations());
    if (SmoothingStoodIn()) {
        state.SetLabel("smoothing stages stood in by a copy");
    }
    state.counters["MP/s"] = mp / runSeconds;
    state.counters["copy_MP/s"] = mp / copySeconds;
    state.counters["copy_x"] = runSeconds / copySeconds;
    for (int s = 0; s < kSteps; ++s) {
        state.counters[kStepNames[s]] = 100.0 * shares[s] / runSeconds;
    }
}

BENCHMARK(BM_Retouch)
    ->Name("Retouch")
    ->Arg(8)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!qv::bench::TakeOption(argv[i], "--input=", g_options.input) &&
            !qv::bench::TakeOption(argv[i], "--preset=", g_options.preset) &&
            !qv::bench::TakeOption(argv[i], "--output=", g_options.output)) {
            rest.push_back(argv[i]);
        }
    }
    if (!LoadPhoto() || !LoadPreset()) {
        return 1;
    }
    g_device = vl::CreateFilterDevice(u"VLLR");
    if (g_device == nullptr) {
        return 1;
    }
    GetObjectRegistry().SetDevice(g_device);
    FaceApi* api = GetFaceApi();
    api->SetDevice(g_device);
    g_models = api->LoadFaceModels(qv::platform::CurrentResourceModule()) &&
               api->LoadPersonModel(qv::platform::CurrentResourceModule());
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
    return 0;
}
