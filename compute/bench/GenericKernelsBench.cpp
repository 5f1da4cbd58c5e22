// The generic kernels' row functions over a 24-megapixel 16-bit RGB image on one thread,
// each timed beside a memcpy of the same bytes (the images the kernel reads) in the same
// iteration:
//   RoundTrip   RGB (0x90a) -> working pixels -> 8-bit BGR; the copy copies the RGB image
//               and the working-pixel image
//   Halving     the 3 x 3 block mean into a working-pixel level of half the size (both
//               stages); the copy copies the RGB image
//   Gaussian    recursive Gaussian of the luma: rows forward and back, columns down and up;
//               the copy copies the RGB image
// The argument picks the build of the row functions: 0 the baseline, 1 the AVX2 build
// (the baseline again on a processor without AVX2).
// Counters: MP/s of source pixels; GB/s of bytes the kernel reads and writes; copy_x, the
// kernel's time over the copy's; of_bandwidth, the kernel's bytes per second over the
// copy's (read plus written). The median of five repetitions is reported.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compute/ColourKernels.h"
#include "compute/GaussianKernels.h"
#include "compute/ScaleKernels.h"
#include "compute/YccPixel.h"
#include "compute/bench/BesideCopy.h"
#include "foundation/RowPath.h"

namespace {

using namespace qv::filter::generic;
using qv::bench::TimeBesideCopy;

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;
constexpr int64_t kSourceBytes = kPixels * 6;

const std::vector<uint16_t>& Source() {
    static const std::vector<uint16_t> source = [] {
        std::vector<uint16_t> s(static_cast<size_t>(kPixels * 3));
        uint32_t seed = 1;
        for (uint16_t& v : s) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<uint16_t>(seed >> 16);
        }
        return s;
    }();
    return source;
}

const uint8_t* SourceRow(int64_t y) {
    return reinterpret_cast<const uint8_t*>(Source().data() + y * kWidth * 3);
}

void RoundTrip(benchmark::State& state) {
    std::vector<uint16_t> ycc(static_cast<size_t>(kPixels * kYccWords));
    std::vector<uint8_t> bgr(static_cast<size_t>(kPixels * 3));
    // Reads 6 and writes 8 bytes per pixel, then reads 8 and writes 3.
    TimeBesideCopy(state, {{Source().data(), kSourceBytes}, {ycc.data(), kPixels * 8}}, kPixels,
                   kPixels * (6 + 8 + 8 + 3), [&] {
                       for (int64_t y = 0; y < kHeight; ++y) {
                           ConvertRowToYcc(0x90a, SourceRow(y), 0, kWidth,
                                           &ycc[static_cast<size_t>(y * kWidth * 4)]);
                       }
                       for (int64_t y = 0; y < kHeight; ++y) {
                           ConvertRowToBgr24(kYccFormat,
                                             reinterpret_cast<const uint8_t*>(
                                                 &ycc[static_cast<size_t>(y * kWidth * 4)]),
                                             0, kWidth, &bgr[static_cast<size_t>(y * kWidth * 3)]);
                       }
                       benchmark::DoNotOptimize(bgr.data());
                   });
}

void Halving(benchmark::State& state) {
    const int32_t dstWidth = (kWidth + 1) / 2;
    const int32_t dstHeight = kHeight / 2 + 1;
    const int32_t entries = dstWidth;  // even width: no extra entry
    const int64_t scratchRow = int64_t{entries} * kScratchValues;
    std::vector<int32_t> scratch(static_cast<size_t>(scratchRow * kHeight));
    std::vector<uint16_t> dst(static_cast<size_t>(int64_t{dstWidth} * dstHeight * kYccWords));
    // Stage 1 reads the source and writes the sums; stage 2 reads each sum row three times
    // (from cache for two of them, so counted once) and writes the level.
    const int64_t bytes =
        kSourceBytes + 2 * scratchRow * 4 * kHeight + int64_t{dstWidth} * dstHeight * 8;
    TimeBesideCopy(state, {{Source().data(), kSourceBytes}}, kPixels, bytes, [&] {
        for (int64_t y = 0; y < kHeight; ++y) {
            ReduceRowSums(0x90a, SourceRow(y), 0, kWidth, entries,
                          &scratch[static_cast<size_t>(y * scratchRow)]);
        }
        for (int32_t a = 0; a < dstHeight; ++a) {
            const ReduceRows rows = ReduceRowsFor(a, kHeight, dstHeight);
            const auto sums = [&](int32_t row) {
                return &scratch[static_cast<size_t>(row * scratchRow)];
            };
            ReduceRowsToYcc(ReduceSource::kRgb16, sums(rows.first), sums(rows.second),
                            sums(rows.third), dstWidth,
                            &dst[static_cast<size_t>(int64_t{a} * dstWidth * kYccWords)]);
        }
        benchmark::DoNotOptimize(dst.data());
    });
}

void Gaussian(benchmark::State& state) {
    constexpr int64_t kStrip = 128;
    const double record[4] = {1.0546, -0.5042, 0.0939, 0.3557};
    const GaussianCoefficients c = GaussianCoefficientsOf(record);
    std::vector<float> f(static_cast<size_t>(kPixels));
    std::vector<uint16_t> out(static_cast<size_t>(kPixels));
    const auto row = [&](int64_t y) { return &f[static_cast<size_t>(y * kWidth)]; };
    // The source once, the float image written once and read and written by each vertical
    // pass, the 16-bit result once.
    TimeBesideCopy(
        state, {{Source().data(), kSourceBytes}}, kPixels,
        kSourceBytes + kPixels * 4 * 5 + kPixels * 2, [&] {
            for (int64_t y = 0; y < kHeight; ++y) {
                LumaRow(0x90a, SourceRow(y), 0, kWidth, row(y));
                BlurRow(c, row(y), kWidth);
            }
            for (int64_t x0 = 0; x0 < kWidth; x0 += kStrip) {
                const int64_t x1 = std::min<int64_t>(x0 + kStrip, kWidth);
                for (int64_t y = 0; y < kHeight; ++y) {
                    BlurRowStep(c, row(std::max<int64_t>(y - 3, 0)),
                                row(std::max<int64_t>(y - 2, 0)), row(std::max<int64_t>(y - 1, 0)),
                                row(y), x0, x1);
                }
                for (int64_t y = kHeight - 1; y >= 0; --y) {
                    BlurRowStep(c, row(std::min<int64_t>(y + 3, kHeight - 1)),
                                row(std::min<int64_t>(y + 2, kHeight - 1)),
                                row(std::min<int64_t>(y + 1, kHeight - 1)), row(y), x0, x1);
                    StoreTruncated(row(y), x0, x1, &out[static_cast<size_t>(y * kWidth)]);
                }
            }
            benchmark::DoNotOptimize(out.data());
        });
}

BENCHMARK(RoundTrip)->Apply(qv::bench::BothBuildsFiveTimes);
BENCHMARK(Halving)->Apply(qv::bench::BothBuildsFiveTimes);
BENCHMARK(Gaussian)->Apply(qv::bench::BothBuildsFiveTimes);

}  // namespace

BENCHMARK_MAIN();
