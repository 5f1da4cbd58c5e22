#pragma once
// What the standalone programs' benchmarks share: a large test photo made by enlarging a
// small one (saved with EXIF, IPTC, XMP and a colour profile), one run of a built program
// on a photo as a whole process with its wall time and peak resident memory, and medians.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/shell/tests/TestPhotos.h"
#include "platform/imagefile/ImageFile.h"

namespace programbench {

// The photo at source enlarged bilinearly to width x height, 8-bit R, G, B, written to target
// with the test photos' metadata; false when the source does not read or the target does not
// write.
inline bool WriteEnlargedPhoto(const std::filesystem::path& source,
                               const std::filesystem::path& target, uint32_t width,
                               uint32_t height) {
    qv::platform::DecodedImage small;
    if (!qv::platform::DecodeImageFile(source.string(), small).ok() || small.channels < 3 ||
        small.bitsPerChannel != 8) {
        return false;
    }
    const qv::platform::ImageRows in = small.Rows();
    std::vector<uint8_t> pixels(size_t{width} * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        const double sy = (y + 0.5) * in.height / height - 0.5;
        const uint32_t y0 = static_cast<uint32_t>(std::clamp(sy, 0.0, in.height - 1.0));
        const uint32_t y1 = std::min(y0 + 1, in.height - 1);
        const double fy = std::clamp(sy - y0, 0.0, 1.0);
        for (uint32_t x = 0; x < width; ++x) {
            const double sx = (x + 0.5) * in.width / width - 0.5;
            const uint32_t x0 = static_cast<uint32_t>(std::clamp(sx, 0.0, in.width - 1.0));
            const uint32_t x1 = std::min(x0 + 1, in.width - 1);
            const double fx = std::clamp(sx - x0, 0.0, 1.0);
            for (uint32_t c = 0; c < 3; ++c) {
                const auto at = [&](uint32_t px, uint32_t py) {
                    return double(in.pixels[py * in.rowBytes + size_t{px} * in.channels + c]);
                };
                const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
                const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
                pixels[(size_t{y} * width + x) * 3 + c] =
                    static_cast<uint8_t>(top + (bottom - top) * fy + 0.5);
            }
        }
    }
    qv::platform::ImageRows rows;
    rows.width = width;
    rows.height = height;
    rows.channels = 3;
    rows.bitsPerChannel = 8;
    rows.rowBytes = size_t{width} * 3;
    rows.pixels = pixels.data();
    const qv::platform::ImageMetadata metadata = testphotos::PhotoMetadata();
    qv::platform::EncodeOptions options = testphotos::PhotoOptions();
    options.metadata = &metadata;
    return qv::platform::EncodeImageFile(target.string(), rows, options).ok();
}

struct ProcessRun {
    bool succeeded = false;  // exited with 0
    std::chrono::steady_clock::duration elapsed{};
    double peakMiB = 0;
};

// `program -h photo` from fork to exit, its output thrown away.
inline ProcessRun RunBatchProgram(const char* program, const char* name,
                                  const std::filesystem::path& photo) {
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(program, name, "-h", photo.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.elapsed = std::chrono::steady_clock::now() - start;
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace programbench
