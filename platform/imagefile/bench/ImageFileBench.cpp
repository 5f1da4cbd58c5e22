// Decoding and encoding a 24-megapixel photo with its metadata, side by side with the
// libraries' own command-line coders in the same run: an 8-bit JPEG at quality 95 against
// djpeg then cjpeg, a 16-bit uncompressed TIFF against tiffcp. And decoding an 8-bit deflate
// TIFF, with and without the predictor. The command-line coders come
// from libjpeg-turbo-progs and libtiff-tools (scripts/setup); their benchmarks are left out
// when they are not installed.
//
// Our side decodes into rows given beforehand (as into an engine image), reads the metadata,
// and writes the new file with the metadata, safely (temporary file, sync, rename).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::platform;

// Times whole-file decoding and encoding of one generated picture, in process and through shell
// commands, and reports both as megapixels per second. main registers the benchmarks and runs
// them. Each benchmark first asks Source or DeflateSource for its input path, which writes the
// file on first use, and only then enters its timed loop, so making the picture is not measured.
// Inputs and outputs share one temporary folder, so later repetitions find the inputs already
// there. main removes that folder after the last run.
constexpr uint32_t kWidth = 6000, kHeight = 4000;

// The static's initialiser runs on the first call only, so all callers share one folder. mkdtemp
// replaces the X characters in place, which is why it gets a writable string.
const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "imagefile-bench-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return folder;
}

// A photo-like picture: smooth shapes with fine grain, so that it compresses as photos do.
std::vector<uint8_t> Photo(int bits) {
    const size_t sampleBytes = static_cast<size_t>(bits / 8);
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 3 * sampleBytes);
    // The fixed start value gives the same sequence, and so the same picture, at every call.
    uint32_t noise = 1;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double shape =
                    0.5 + 0.35 * std::sin(x * 0.0021 + c) * std::cos(y * 0.0017 - c);
                const double value = shape + ((noise >> 24) - 128) / 4096.0;
                // Samples lie interleaved without row padding. For x = 1, y = 2, c = 1 at 16 bits:
                // ((2 x 6000 + 1) x 3 + 1) x 2 = byte 72008.
                const size_t at = ((size_t{y} * kWidth + x) * 3 + c) * sampleBytes;
                // The cast drops the fraction: 0.5 becomes 127 at 8 bits and 32767 at 16.
                const auto sample =
                    static_cast<uint32_t>(std::clamp(value, 0.0, 1.0) * (bits == 8 ? 255 : 65535));
                if (bits == 8) {
                    pixels[at] = static_cast<uint8_t>(sample);
                } else {
                    const auto wide = static_cast<uint16_t>(sample);
                    // Stores the sample in the machine's byte order, without treating the byte
                    // buffer as uint16_t.
                    std::memcpy(&pixels[at], &wide, 2);
                }
            }
        }
    }
    return pixels;
}

// Builds an Exif text item. Type 2 is ASCII, whose count includes the closing zero byte, so the
// zero is appended before the size is taken: a text of 19 characters gets count 20.
MetadataItem Text(const char* key, const char* group, const char* name, uint16_t tag,
                  const std::string& text) {
    MetadataItem item;
    item.key = key;
    item.group = group;
    item.name = name;
    item.tag = tag;
    item.type = 2;
    item.bytes.assign(text.begin(), text.end());
    item.bytes.push_back(0);
    item.count = static_cast<uint32_t>(item.bytes.size());
    return item;
}

// The source file of a format, made once per run.
std::string Source(ImageFileFormat format) {
    const bool jpeg = format == ImageFileFormat::Jpeg;
    const fs::path path = Folder() / (jpeg ? "source.jpg" : "source.tif");
    // The file's existence serves as the cache: the command-line benchmarks read the very file
    // that ours does.
    if (!fs::exists(path)) {
        const int bits = jpeg ? 8 : 16;
        const std::vector<uint8_t> pixels = Photo(bits);
        ImageRows rows;
        rows.width = kWidth;
        rows.height = kHeight;
        rows.channels = 3;
        rows.bitsPerChannel = bits;
        // Rows are tightly packed, as Photo lays them out: 18000 bytes at 8 bits, 36000 at 16.
        rows.rowBytes = size_t{kWidth} * 3 * (bits / 8);
        // Only a pointer is stored here, so pixels must stay alive until the encode returns; the
        // same goes for metadata below.
        rows.pixels = pixels.data();
        ImageMetadata metadata;
        metadata.items.push_back(Text("Exif.Image.Make", "Image", "Make", 271, "Qorvane Camera"));
        metadata.items.push_back(Text("Exif.Photo.DateTimeOriginal", "Photo", "DateTimeOriginal",
                                      36867, "2024:05:01 10:11:12"));
        EncodeOptions options;
        options.jpegQuality = 0.95f;
        options.metadata = &metadata;
        EncodeImageFile(path.string(), rows, options);
    }
    return path.string();
}

// Decode with metadata into rows given beforehand, then encode with the metadata.
void DecodeAndEncode(benchmark::State& state, ImageFileFormat format) {
    const std::string source = Source(format);
    const std::string target =
        (Folder() / (format == ImageFileFormat::Jpeg ? "out.jpg" : "out.tif")).string();
    // Kept outside the loop so that its memory is reused: with an unchanged layout, the resize
    // allocates in the first iteration only.
    std::vector<uint8_t> engineRows;
    for (auto _ : state) {
        ImageMetadata metadata;
        ReadImageMetadata(source, metadata);
        DecodeOptions decode;
        decode.rows = [&](const ImageLayout& layout, size_t& rowBytes) {
            // Rounds the row up to a multiple of 16 and hands the stride back through the
            // reference: 18000 stays as it is (1125 x 16), 18001 would become 18016.
            rowBytes = (layout.rowBytes + 15) / 16 * 16;
            engineRows.resize(rowBytes * layout.height);
            return engineRows.data();
        };
        DecodedImage image;
        const ImageFileStatus read = DecodeImageFile(source, image, decode);
        EncodeOptions encode;
        encode.jpegQuality = 0.95f;
        encode.metadata = &metadata;
        encode.software = "Qorvane Kelvadi (build 3155)";
        encode.dpiX = image.dpiX;
        encode.dpiY = image.dpiY;
        const ImageFileStatus written = EncodeImageFile(target, image.Rows(), encode);
        // Both steps are checked together, and the message joins their errors. After SkipWithError
        // a range-based loop has to be left explicitly, hence the break.
        if (!read.ok() || !written.ok()) {
            state.SkipWithError((read.error + written.error).c_str());
            break;
        }
    }
    // The library multiplies this value by the iterations and divides by the elapsed time: 24
    // megapixels, 5 iterations in 1 second, give 120 MP/s.
    state.counters["MP/s"] = benchmark::Counter(kWidth * double(kHeight) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_JpegDecodeEncode(benchmark::State& state) {
    DecodeAndEncode(state, ImageFileFormat::Jpeg);
}

void BM_Tiff16DecodeEncode(benchmark::State& state) {
    DecodeAndEncode(state, ImageFileFormat::Tiff);
}

// An 8-bit deflate TIFF of the photo, with or without the horizontal predictor, made once.
std::string DeflateSource(bool predictor) {
    // Each variant needs its own name, or the existence check would hand one variant's file to the
    // other.
    const fs::path path = Folder() / (predictor ? "deflate-predicted.tif" : "deflate.tif");
    if (!fs::exists(path)) {
        const std::vector<uint8_t> pixels = Photo(8);
        ImageRows rows;
        rows.width = kWidth;
        rows.height = kHeight;
        rows.channels = 3;
        rows.bitsPerChannel = 8;
        rows.rowBytes = size_t{kWidth} * 3;
        rows.pixels = pixels.data();
        EncodeOptions options;
        options.tiffCompression = TiffCompression::Deflate;
        options.tiffPredictor = predictor;
        EncodeImageFile(path.string(), rows, options);
    }
    return path.string();
}

// Decoding a deflate TIFF, each strip's stream checked against its checksum: from the rows as
// they come without a predictor, by inflating the stream again with one.
void BM_TiffDeflateDecode(benchmark::State& state) {
    const std::string source = DeflateSource(state.range(0) != 0);
    for (auto _ : state) {
        // A new image in each iteration, with no rows given beforehand, so providing the pixel
        // memory is part of the measured time.
        DecodedImage image;
        const ImageFileStatus read = DecodeImageFile(source, image);
        // A decode can be ok and still report damage; either result ends the run, so no speed is
        // reported for a damaged picture.
        if (!read.ok() || read.damaged()) {
            state.SkipWithError((read.error + read.damage).c_str());
            break;
        }
        // Keeps the compiler from treating the decoded pixels as unused.
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["MP/s"] = benchmark::Counter(kWidth * double(kHeight) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

bool Installed(const char* tool) {
    // The shell's own "command -v" exits with 0 when it finds the tool; its output is discarded to
    // keep the report clear.
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

void RunOrSkip(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        // system waits for the command to finish, so starting the shell and the tools counts
        // towards the time.
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    state.counters["MP/s"] = benchmark::Counter(kWidth * double(kHeight) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DjpegThenCjpeg(benchmark::State& state) {
    const std::string source = Source(ImageFileFormat::Jpeg);
    const std::string ppm = (Folder() / "plain.ppm").string();
    const std::string out = (Folder() / "plain.jpg").string();
    // The && starts cjpeg only after djpeg succeeds, and makes the exit status cover both. Writing
    // and rereading the intermediate PPM is part of the measured time.
    RunOrSkip(state, "djpeg -outfile " + ppm + " " + source + " && cjpeg -quality 95 -outfile " +
                         out + " " + ppm);
}

void BM_Tiffcp(benchmark::State& state) {
    const std::string source = Source(ImageFileFormat::Tiff);
    const std::string out = (Folder() / "plain.tif").string();
    RunOrSkip(state, "tiffcp -c none " + source + " " + out);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    constexpr int kIterations = 5;
    // Real time is needed for the comparison, because work done in child processes is missing from
    // this process's CPU time. Each benchmark makes 3 repetitions of 5 iterations, and only their
    // aggregates are printed.
    benchmark::RegisterBenchmark("JpegDecodeEncode/24MP", BM_JpegDecodeEncode)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kIterations)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    if (Installed("djpeg") && Installed("cjpeg"))
        benchmark::RegisterBenchmark("DjpegThenCjpeg/24MP", BM_DjpegThenCjpeg)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(kIterations)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    // The two arguments register two runs, 0 without the predictor and 1 with it, read back
    // through state.range(0).
    benchmark::RegisterBenchmark("TiffDeflateDecode/24MP", BM_TiffDeflateDecode)
        ->ArgName("predictor")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kIterations)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("Tiff16DecodeEncode/24MP", BM_Tiff16DecodeEncode)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kIterations)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    if (Installed("tiffcp"))
        benchmark::RegisterBenchmark("Tiffcp16/24MP", BM_Tiffcp)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(kIterations)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // If a filter selected no benchmark, this call creates the folder and removes it at once. The
    // error_code overload keeps a failed removal from throwing.
    fs::remove_all(Folder(), ignored);
    return 0;
}
