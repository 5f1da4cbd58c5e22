// The film-grain engine end to end: loads a photo through the image-file layer, applies a
// film look given as RDF/XML value text (the engine's own parameter keys: "dms:VM_<id>"),
// runs KDFilterRunSync and writes the result.
//
//   qv_engine_grain_bench_KDFilterBench [--input=PHOTO] [--look=LOOK.xml] [--output=FILE]
//                                       [--repetitions=N] [benchmark flags]
//
// Without --input the photo is a test photo scaled up to 6000 x 4000 (24 megapixels); a
// given photo is used at its own size. The look file is UTF-8, or UTF-16 with its byte
// order mark, as preset files are; without it a built-in look (grain, colour grain, the
// automatic resolution and blur, some toning) applies. --output writes the result of the
// photo's own depth.
//
// FullRun: the photo in 8 and in 16 bits, each repetition on a new engine (so the grain
// planes are built in every run). PreviewRun: the 8-bit photo scaled to the preview's
// 2560 x 1707 on one engine that has run once before with the same look, as preview
// re-renders do (the grain planes are kept). Each iteration times the run (KDFilterPrepare
// is done once per engine beforehand) and a plain copy of the same image on as many threads
// as the engine's kernels use. Counters: MP/s of the run; copy_MP/s; copy_x, the run's time
// over the copy's. The summary gives the medians of the repetitions (5 unless
// --repetitions says) with the goals, and the time of the stages, taken from the run's
// progress reports. FilmLookRows: the film look alone on one thread over the preview-sized
// photo, without (/0) and with the workers' colour caches, alone (/1) and with the launch's
// tables built in each iteration, as the engine does (/2), and as /2 on the photo in 16 bits
// with noise in the low 8 bits of every sample, whose colours seldom repeat (/3) (MP/s).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compute/KernelRegistry.h"
#include "compute/ObjectRegistry.h"
#include "compute/bench/RunSupport.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/x_device.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "engines/grain/FilmLookColourCache.h"
#include "engines/grain/FilmLookKernel.h"
#include "engines/grain/FilterParamsProcessor.h"
#include "engines/grain/KDFilterObject.h"
#include "engines/grain/KDLUT.h"
#include "engines/grain/KDParameterTable.h"
#include "foundation/CValueList.h"
#include "foundation/FileHelpers.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ImageFile.h"

namespace {

using qv::filter::xImage;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBenchWidth = 6000;
constexpr uint32_t kBenchHeight = 4000;
// The size of a preview render on a large screen: a 6000 x 4000 photo fitted into 2560 wide.
constexpr uint32_t kPreviewWidth = 2560;
constexpr uint32_t kPreviewHeight = 1707;

// Luminance and colour grain, the automatic resolution for 35 mm film (and with it the image
// blur), a little more saturation, warm highlights and cool shadows.
constexpr char16_t kBuiltInLook[] =
    u"<dms:VM_62><rdf:Seq><rdf:_1>-1,50</rdf:_1></rdf:Seq></dms:VM_62>\r\n"
    u"<dms:VM_63><rdf:Seq><rdf:_1>-1,25</rdf:_1></rdf:Seq></dms:VM_63>\r\n"
    u"<dms:VM_1><rdf:Seq><rdf:_1>-1,1</rdf:_1></rdf:Seq></dms:VM_1>\r\n"
    u"<dms:VM_11><rdf:Seq><rdf:_1>-1,15</rdf:_1></rdf:Seq></dms:VM_11>\r\n"
    u"<dms:VM_48><rdf:Seq><rdf:_1>-1,30</rdf:_1></rdf:Seq></dms:VM_48>\r\n"
    u"<dms:VM_52><rdf:Seq><rdf:_1>-1,-30</rdf:_1></rdf:Seq></dms:VM_52>\r\n"
    u"<dms:VM_7><rdf:Seq><rdf:_1>-1,15</rdf:_1></rdf:Seq></dms:VM_7>\r\n";

struct Options {
    std::string input;
    std::string look;
    std::string output;
    std::string repetitions;
};

// A photo as interleaved rows.
struct Photo {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;  // 1, 3 or 4
    int bits = 8;
    std::vector<uint8_t> pixels;
};

enum class RunKind { kFull, kPreview };

// The medians the summary prints are taken over the repetitions of each kind and depth.
struct RunTimes {
    std::vector<std::pair<double, double>> seconds;  // (run, copy)
    // Seconds of the stages of each run: up to the grain stage (parameters and tables), from
    // the grain stage to the filter stage (the planes are built beside the film look, so this
    // is the start of their build and, in an engine's first run, its scratch images), and the
    // filter stage.
    std::vector<std::array<double, 3>> stages;
};

Options g_options;
Photo g_photo;    // the full-size photo
Photo g_preview;  // the 8-bit photo at the preview's size; empty when there is none
std::u16string g_lookText;
qv::parallel::x_device* g_device = nullptr;
std::map<std::pair<RunKind, int>, RunTimes> g_times;  // (kind, bits) -> times

// The times between the reports of one run that start the grain and the filter stage.
class StageClock {
public:
    KDProgressCallback Callback() {
        return [this](KDFilterObject*, int32_t begin, int32_t) {
            const int stage = begin == 20 ? 0 : begin == 40 ? 1 : begin == 100 ? 2 : -1;
            if (stage >= 0) {
                marks_[stage] = Clock::now();
            }
        };
    }
    std::array<double, 3> Seconds(Clock::time_point start) const {
        const auto span = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double>(b - a).count();
        };
        return {span(start, marks_[0]), span(marks_[0], marks_[1]), span(marks_[1], marks_[2])};
    }

private:
    std::array<Clock::time_point, 3> marks_{};
};

// Bilinear resampling of 8-bit interleaved rows, in 1/65536 steps.
std::vector<uint8_t> Resize(const uint8_t* pixels, uint64_t rowBytes, uint32_t inWidth,
                            uint32_t inHeight, int ch, uint32_t width, uint32_t height) {
    std::vector<uint8_t> out(size_t{width} * height * ch);
    const uint64_t stepX = (uint64_t{inWidth - 1} << 16) / std::max(width - 1, 1u);
    const uint64_t stepY = (uint64_t{inHeight - 1} << 16) / std::max(height - 1, 1u);
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t sy = y * stepY;
        const uint32_t y0 = static_cast<uint32_t>(sy >> 16);
        const uint32_t y1 = std::min(y0 + 1, inHeight - 1);
        const uint64_t fy = sy & 0xFFFF;
        const uint8_t* r0 = pixels + size_t{y0} * rowBytes;
        const uint8_t* r1 = pixels + size_t{y1} * rowBytes;
        uint8_t* o = out.data() + size_t{y} * width * ch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t sx = x * stepX;
            const uint32_t x0 = static_cast<uint32_t>(sx >> 16);
            const uint32_t x1 = std::min(x0 + 1, inWidth - 1);
            const uint64_t fx = sx & 0xFFFF;
            for (int c = 0; c < ch; ++c) {
                const uint64_t top = r0[x0 * ch + c] * (65536 - fx) + r0[x1 * ch + c] * fx;
                const uint64_t bottom = r1[x0 * ch + c] * (65536 - fx) + r1[x1 * ch + c] * fx;
                o[x * ch + c] = static_cast<uint8_t>((top * (65536 - fy) + bottom * fy) >> 32);
            }
        }
    }
    return out;
}

Photo Resized(const qv::platform::DecodedImage& in, uint32_t width, uint32_t height) {
    Photo photo;
    photo.width = width;
    photo.height = height;
    photo.channels = in.channels;
    photo.pixels =
        Resize(in.pixels.data(), in.rowBytes, in.width, in.height, in.channels, width, height);
    return photo;
}

std::string PhotoPath() {
    return g_options.input.empty() ? std::string(QV_TESTDATA_DIR) + "/astronaut.png"
                                   : g_options.input;
}

bool LoadPhotos() {
    const std::string path = PhotoPath();
    qv::platform::DecodedImage decoded;
    const qv::platform::ImageFileStatus status = qv::platform::DecodeImageFile(path, decoded);
    if (!status.ok()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), status.error.c_str());
        return false;
    }
    if (decoded.channels == 2) {
        std::fprintf(stderr, "%s: grey with alpha is not an engine layout\n", path.c_str());
        return false;
    }
    if (decoded.bitsPerChannel == 8) {
        g_preview = Resized(decoded, kPreviewWidth, kPreviewHeight);
    }
    if (!g_options.input.empty()) {
        g_photo.width = decoded.width;
        g_photo.height = decoded.height;
        g_photo.channels = decoded.channels;
        g_photo.bits = decoded.bitsPerChannel;
        g_photo.pixels = std::move(decoded.pixels);
        return true;
    }
    if (decoded.bitsPerChannel != 8) {
        std::fprintf(stderr, "%s: the test photo is expected in 8 bits\n", path.c_str());
        return false;
    }
    g_photo = Resized(decoded, kBenchWidth, kBenchHeight);
    return true;
}

bool LoadLook() {
    if (g_options.look.empty()) {
        g_lookText = kBuiltInLook;
        return true;
    }
    const std::string bytes = ReadFileBytes(g_options.look, 0);
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        g_lookText = ReadFileText(g_options.look, 0).substr(1);
    } else {
        g_lookText = AnsiToWide(bytes);
    }
    if (g_lookText.empty()) {
        std::fprintf(stderr, "%s: no look text\n", g_options.look.c_str());
        return false;
    }
    return true;
}

// Engine format codes of interleaved R, G, B (and A) rows; grey sources go into RGB
// targets, the layouts the grain kernel writes.
int32_t SourceFormat(int channels, int bits) {
    const bool wide = bits == 16;
    switch (channels) {
        case 1:
            return wide ? 0x814 : 0x413;
        case 4:
            return wide ? 0x190d : 0x1505;
        default:
            return wide ? 0x90a : 0x502;
    }
}

int32_t TargetFormat(int channels, int bits) {
    return SourceFormat(channels == 1 ? 3 : channels, bits);
}

// One contiguous block of packed rows of the photo's size, filled from the photo at the
// wanted depth when `fill` is set.
std::unique_ptr<xImage> NewEngineImage(const Photo& photo, int32_t format, uint32_t channels,
                                       int bits, bool fill) {
    const uint64_t rowBytes = uint64_t{photo.width} * channels * (bits / 8);
    std::unique_ptr<xImage> image(qv::filter::xImageBuilder()
                                      .SetDevice(g_device)
                                      .SetWidth(photo.width)
                                      .SetHeight(photo.height)
                                      .SetRowBytes(rowBytes)
                                      .SetFormat(format)
                                      .SetRowsPerChunk(static_cast<int32_t>(photo.height))
                                      .SetContiguous(true)
                                      .Build());
    if (image == nullptr || !fill) {
        return image;
    }
    uint8_t* data = image->GetBuffer()->GetData();
    const size_t samples = photo.pixels.size() / (photo.bits / 8);
    if (bits == photo.bits) {
        std::memcpy(data, photo.pixels.data(), photo.pixels.size());
    } else if (bits == 16) {
        auto* out = reinterpret_cast<uint16_t*>(data);
        for (size_t i = 0; i < samples; ++i) {
            out[i] = static_cast<uint16_t>(photo.pixels[i] * 257);
        }
    } else {
        const auto* in = reinterpret_cast<const uint16_t*>(photo.pixels.data());
        for (size_t i = 0; i < samples; ++i) {
            data[i] = static_cast<uint8_t>(in[i] >> 8);
        }
    }
    return image;
}

bool WriteResult(const xImage& target, int bits) {
    qv::platform::ImageRows rows;
    rows.width = static_cast<uint32_t>(target.GetWidth());
    rows.height = static_cast<uint32_t>(target.GetHeight());
    rows.channels = static_cast<int>(target.GetChannels());
    rows.bitsPerChannel = bits;
    rows.rowBytes = target.GetRowBytes();
    rows.pixels = target.GetBuffer()->GetData();
    const qv::platform::ImageFileStatus status =
        qv::platform::EncodeImageFile(g_options.output, rows);
    if (!status.ok()) {
        std::fprintf(stderr, "%s: %s\n", g_options.output.c_str(), status.error.c_str());
    }
    return status.ok();
}

// The look's values set by engine id; values the text does not hold keep their defaults.
void ApplyLook(KDFilterObject* handle) {
    CValueList look;
    qv::filter::processor::kd::BuildKDParameterList(look);
    look.Read(g_lookText);
    for (int32_t id = 0; id < qv::filter::processor::kd::kKDParameterCount; ++id) {
        KDFilterSetParameter(handle, id, look.GetValue(id));
    }
}

uint32_t KernelThreads() {
    return std::max(2u, g_device->GetWorkerCount());
}

// Copies source into target row by row on `threads` threads, as a kernel run splits rows.
void ParallelCopy(const xImage& source, xImage& target, uint32_t threads) {
    qv::bench::ParallelCopy(source.GetBuffer()->GetData(), target.GetBuffer()->GetData(),
                            source.GetRowBytes(), source.GetHeight(), threads);
}

// An engine on a photo at one depth with the look set and prepared, and an image to copy
// the source into.
class Engine {
public:
    Engine(const Photo& photo, int bits) {
        const auto channels = static_cast<uint32_t>(photo.channels);
        const int32_t format = SourceFormat(photo.channels, bits);
        source_ = NewEngineImage(photo, format, channels, bits, true);
        copy_ = NewEngineImage(photo, format, channels, bits, false);
        const uint32_t targetChannels = photo.channels == 1 ? 3 : channels;
        target_ =
            NewEngineImage(photo, TargetFormat(photo.channels, bits), targetChannels, bits, false);
        handle_ = KDFilterCreate();
        if (source_ == nullptr || target_ == nullptr || copy_ == nullptr || handle_ == nullptr) {
            error_ = "cannot make the engine or its images";
            return;
        }
        KDFilterImage* s = KDFilterCreateImage(source_.get());
        KDFilterImage* t = KDFilterCreateImage(target_.get());
        KDFilterSetSource(handle_, s);
        KDFilterSetTarget(handle_, t);
        KDFilterReleaseImage(&s);
        KDFilterReleaseImage(&t);
        ApplyLook(handle_);
        if (!KDFilterPrepare(handle_)) {
            error_ = "preparation failed";
        }
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() { KDFilterDestroy(&handle_); }

    // Empty when the engine can run.
    const char* Error() const { return error_; }
    bool Run(const KDProgressCallback& progress) { return KDFilterRunSync(handle_, progress); }
    void Copy() { ParallelCopy(*source_, *copy_, KernelThreads()); }
    const xImage& Target() const { return *target_; }

private:
    std::unique_ptr<xImage> source_;
    std::unique_ptr<xImage> target_;
    std::unique_ptr<xImage> copy_;
    KDFilterObject* handle_ = nullptr;
    const char* error_ = "";
};

// Times the engine's runs beside copies of its source; false when a run fails.
bool TimeRuns(benchmark::State& state, Engine& engine, const Photo& photo, RunTimes& times) {
    double runSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        StageClock stages;
        const auto t0 = Clock::now();
        const bool ok = engine.Run(stages.Callback());
        const auto t1 = Clock::now();
        engine.Copy();
        const auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("the run failed");
            return false;
        }
        times.stages.push_back(stages.Seconds(t0));
        runSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double megapixels = double(photo.width) * photo.height / 1e6;
    const double iterations = static_cast<double>(state.iterations());
    if (runSeconds > 0 && copySeconds > 0) {
        state.counters["MP/s"] = megapixels * iterations / runSeconds;
        state.counters["copy_MP/s"] = megapixels * iterations / copySeconds;
        state.counters["copy_x"] = runSeconds / copySeconds;
        times.seconds.emplace_back(runSeconds / iterations, copySeconds / iterations);
    }
    return true;
}

void FullRun(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    Engine engine(g_photo, bits);
    if (*engine.Error() != '\0') {
        state.SkipWithError(engine.Error());
        return;
    }
    if (!TimeRuns(state, engine, g_photo, g_times[{RunKind::kFull, bits}])) {
        return;
    }
    static bool written = false;
    if (!g_options.output.empty() && bits == g_photo.bits && !written) {
        written = WriteResult(engine.Target(), bits);
    }
}

void PreviewRun(benchmark::State& state) {
    if (g_preview.pixels.empty()) {
        state.SkipWithError("no 8-bit photo to scale to the preview's size");
        return;
    }
    Engine engine(g_preview, 8);
    // The first render builds the grain planes; the re-renders that follow keep them.
    if (*engine.Error() != '\0' || !engine.Run({})) {
        state.SkipWithError(*engine.Error() != '\0' ? engine.Error() : "the first run failed");
        return;
    }
    TimeRuns(state, engine, g_preview, g_times[{RunKind::kPreview, 8}]);
}

// A 16-bit photo's samples as a sensor gives them: the widened photo's low 8 bits replaced
// by noise, so that its colours seldom repeat.
void AddLowBitNoise(xImage& image) {
    auto* samples = reinterpret_cast<uint16_t*>(image.GetBuffer()->GetData());
    const uint64_t count = image.GetRowBytes() / 2 * image.GetHeight();
    uint32_t seed = 12345;
    for (uint64_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        samples[i] = static_cast<uint16_t>((samples[i] & 0xFF00) | seed >> 24);
    }
}

// The film look alone, on this thread, over the preview-sized photo as the workers of a
// launch take it: 32-row chunks dealt to the kernel run's workers in turn, each worker with
// a colour cache of its own (argument 1) or without (argument 0, the plain rows). The work
// does not depend on thread timing, so instruction counts are repeatable.
void FilmLookRows(benchmark::State& state) {
    namespace kd = qv::filter::processor::kd;
    const bool cached = state.range(0) >= 1;
    const bool launchTables = state.range(0) >= 2;
    const int bits = state.range(0) == 3 ? 16 : 8;
    const Photo& photo = g_preview;
    const int32_t format = SourceFormat(photo.channels, bits);
    std::unique_ptr<xImage> source =
        photo.pixels.empty() ? nullptr : NewEngineImage(photo, format, photo.channels, bits, true);
    if (source == nullptr || kd::FilmLookCachedDepth(format) != bits) {
        state.SkipWithError("no 8-bit photo at the preview's size");
        return;
    }
    if (bits == 16) {
        AddLowBitNoise(*source);
    }
    CValueList look;
    kd::BuildKDParameterList(look);
    look.Read(g_lookText);
    kd::StageInput input;
    input.values = &look;
    input.source = source.get();
    kd::PyramidResult parameters;
    kd::KDLUT lut;
    if (!kd::FilterParamsProcessor().Process(&input, &parameters) || !lut.Build(true)) {
        state.SkipWithError("no parameter block or tables");
        return;
    }
    const kd::KDFilterGlobalData& p = *parameters.globalData;
    lut.Update(p.params);
    const kd::FilmLookSettings settings{p.filterColor, p.monochrome,        p.filterDensity,
                                        p.filterOn,    p.curveChannelShare, p.saturation,
                                        p.hueShift,    p.filterHue,         p.toningMix};
    const uint32_t workers = KernelThreads();
    const int64_t pixels = int64_t{photo.width} * photo.height;
    const uint64_t words = kd::FilmLookCacheWords(format, (pixels + workers - 1) / workers);
    std::vector<uint64_t> memory(workers * words);
    std::vector<uint16_t> out(static_cast<size_t>(pixels) * 4);
    std::vector<int32_t> launch(launchTables ? kd::kFilmLookLaunchEntries : 0);
    const uint64_t rowBytes = uint64_t{photo.width} * photo.channels * (bits / 8);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::vector<kd::FilmLookColourCache> caches;
        std::vector<kd::FilmLookWideColourCache> wideCaches;
        for (uint32_t w = 0; w < workers; ++w) {
            memory[w * words] = 0;  // fresh, as each launch's
            if (bits == 8) {
                caches.emplace_back(memory.data() + w * words, words);
            } else {
                wideCaches.emplace_back(memory.data() + w * words, words);
            }
        }
        if (launchTables) {
            kd::BuildFilmLookLaunchTables(settings, lut.Data(), launch.data());
        }
        for (uint32_t y = 0; y < photo.height; ++y) {
            const uint8_t* row = source->GetBuffer()->GetData() + y * rowBytes;
            uint16_t* dst = out.data() + size_t{y} * photo.width * 4;
            const auto width = static_cast<int32_t>(photo.width);
            const int32_t* tone = launchTables ? launch.data() : nullptr;
            if (cached && bits == 16) {
                kd::FilmLookRowCached(settings, lut.Data(), format, row, 0, width,
                                      wideCaches[(y / 32) % workers], dst, tone);
            } else if (cached) {
                kd::FilmLookRowCached(settings, lut.Data(), format, row, 0, width,
                                      caches[(y / 32) % workers], dst, tone);
            } else {
                kd::FilmLookRow(settings, lut.Data(), format, row, 0, width, dst);
            }
        }
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["MP/s"] = double(pixels) * double(state.iterations()) / seconds / 1e6;
    state.SetLabel(bits == 16     ? "16-bit, low bits of noise: colour caches and launch tables"
                   : launchTables ? "colour caches and launch tables"
                   : cached       ? "colour caches"
                                  : "plain rows");
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The medians of one kind and depth; the goal in milliseconds (0: none).
void PrintTimes(const char* kind, const Photo& photo, int bits, const RunTimes& times,
                double goalMs) {
    std::vector<double> run, copy, ratio;
    for (const auto& [r, c] : times.seconds) {
        run.push_back(r);
        copy.push_back(c);
        ratio.push_back(r / c);
    }
    std::array<std::vector<double>, 3> stages;
    for (const std::array<double, 3>& one : times.stages) {
        for (size_t k = 0; k < stages.size(); ++k) {
            stages[k].push_back(one[k]);
        }
    }
    const double megapixels = double(photo.width) * photo.height / 1e6;
    std::printf("%s %u x %u %d-bit: run %.1f ms", kind, photo.width, photo.height, bits,
                Median(run) * 1e3);
    if (goalMs > 0) {
        std::printf(" (goal %.0f ms)", goalMs);
    }
    std::printf(", %.1f MP/s; plain copy on %u threads %.1f ms; run / copy %.2f\n",
                megapixels / Median(run), KernelThreads(), Median(copy) * 1e3, Median(ratio));
    std::printf(
        "       stages: parameters and tables %.0f ms, grain stage and scratch images %.0f ms, "
        "filter %.0f ms\n",
        Median(stages[0]) * 1e3, Median(stages[1]) * 1e3, Median(stages[2]) * 1e3);
}

void PrintSummary() {
    // The goals hold for the test photo at 24 megapixels.
    const bool testPhoto = g_options.input.empty();
    std::map<int, double> runPerMegapixel;
    for (const auto& [key, times] : g_times) {
        const auto [kind, bits] = key;
        if (times.seconds.empty()) {
            continue;
        }
        if (kind == RunKind::kPreview) {
            PrintTimes("preview, planes kept,", g_preview, bits, times, 40);
            continue;
        }
        const double goal = testPhoto ? (bits == 8 ? 300 : 390) : 0;
        PrintTimes("full run", g_photo, bits, times, goal);
        std::vector<double> run;
        for (const auto& [r, c] : times.seconds) {
            run.push_back(r);
        }
        runPerMegapixel[bits] = Median(run) / (double(g_photo.width) * g_photo.height / 1e6);
    }
    if (runPerMegapixel.count(8) != 0 && runPerMegapixel.count(16) != 0) {
        // The 16-bit photo is the 8-bit one widened, so its colours repeat as often.
        std::printf("16-bit time per megapixel / 8-bit: %.2f (goal 1.3)\n",
                    runPerMegapixel[16] / runPerMegapixel[8]);
    }
}

void RegisterRuns(int repetitions) {
    for (benchmark::internal::Benchmark* b :
         {benchmark::RegisterBenchmark("FullRun", FullRun)->Arg(8)->Arg(16),
          benchmark::RegisterBenchmark("PreviewRun", PreviewRun)->Arg(8),
          benchmark::RegisterBenchmark("FilmLookRows", FilmLookRows)
              ->Arg(0)
              ->Arg(1)
              ->Arg(2)
              ->Arg(3)}) {
        b->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (!qv::bench::TakeOption(argv[i], "--input=", g_options.input) &&
            !qv::bench::TakeOption(argv[i], "--look=", g_options.look) &&
            !qv::bench::TakeOption(argv[i], "--output=", g_options.output) &&
            !qv::bench::TakeOption(argv[i], "--repetitions=", g_options.repetitions)) {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const int repetitions =
        g_options.repetitions.empty() ? 5 : std::atoi(g_options.repetitions.c_str());
    if (repetitions < 1) {
        std::fprintf(stderr, "--repetitions wants a count of 1 or more\n");
        return 1;
    }
    if (g_options.input.empty() && !std::filesystem::exists(PhotoPath())) {
        std::printf("%s is missing: nothing to time\n", PhotoPath().c_str());
        return 0;
    }
    g_device = CreateFilterDevice(u"VLLR", qv::filter::processor::kd::BuildCPU_VLKernels);
    if (g_device == nullptr || !LoadPhotos() || !LoadLook()) {
        return 1;
    }
    GetObjectRegistry().SetDevice(g_device);
    RegisterRuns(repetitions);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    GetObjectRegistry().ReleaseAll();
    DeleteDevice(g_device);
    return 0;
}
