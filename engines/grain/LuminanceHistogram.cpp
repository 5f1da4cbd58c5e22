#include "engines/grain/LuminanceHistogram.h"

#include <algorithm>
#include <array>
#include <new>
#include <system_error>
#include <thread>

#include "compute/CVLPyramid.h"
#include "compute/YccPixel.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/x_device.h"

namespace qv::filter::processor::kd {

namespace {

constexpr int32_t kYccData = 0x2000;
constexpr int32_t kLightnessMax = 43983;
// Rows of a band counted on one thread, at least: fewer would cost more to start than to count.
constexpr int64_t kRowsPerBand = 64;

using Bins = std::array<int32_t, kHistogramBins>;

// Adds the bins of rows [first, end) of level to bins.
void CountRows(const xImage& level, int32_t first, int32_t end, int32_t* bins) {
    const qv::parallel::xBuffer* buffer = level.GetBuffer();
    const auto width = static_cast<int64_t>(level.GetWidth());
    for (int32_t y = first; y < end; ++y) {
        const auto* pixel = reinterpret_cast<const uint16_t*>(buffer->RowPointer(y));
        for (int64_t x = 0; x < width; ++x, pixel += generic::kYccWords) {
            const int32_t bin = (generic::SignedFirst(pixel) * 255) / kLightnessMax;
            if (bin >= 0 && bin < kHistogramBins)
                ++bins[bin];
        }
    }
}

}  // namespace

bool ComputeLuminanceHistogram(const xImage& level, std::vector<int32_t>& histogram) {
    const qv::parallel::xBuffer* buffer = level.GetBuffer();
    if ((level.GetFormat() & kYccData) == 0 || !buffer)
        return false;
    histogram.assign(kHistogramBins, 0);
    const auto height = static_cast<int32_t>(level.GetHeight());
    const qv::parallel::x_device* device = level.GetDevice();
    const uint32_t workers = device != nullptr ? std::max(device->GetWorkerCount(), 1u) : 1u;
    const auto bands =
        static_cast<int32_t>(std::clamp<int64_t>(height / kRowsPerBand, 1, int64_t{workers}));
    // Each band counts into its own bins, summed once all are counted: the counts do not
    // depend on the split.
    std::vector<Bins> counts;
    std::vector<std::thread> threads;
    try {
        counts.resize(static_cast<size_t>(bands));
        threads.reserve(static_cast<size_t>(bands - 1));
    } catch (const std::bad_alloc&) {
        CountRows(level, 0, height, histogram.data());
        return true;
    }
    const auto bandStart = [&](int32_t band) {
        return static_cast<int32_t>(int64_t{height} * band / bands);
    };
    int32_t counted = 1;  // the first band is counted on this thread
    for (; counted < bands; ++counted) {
        try {
            threads.emplace_back([&, counted] {
                CountRows(level, bandStart(counted), bandStart(counted + 1),
                          counts[static_cast<size_t>(counted)].data());
            });
        } catch (const std::system_error&) {
            break;  // the bands left are counted here
        }
    }
    CountRows(level, 0, bandStart(1), histogram.data());
    CountRows(level, bandStart(counted), height, histogram.data());
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t band = 1; band < counted; ++band) {
        const Bins& bins = counts[static_cast<size_t>(band)];
        for (int bin = 0; bin < kHistogramBins; ++bin)
            histogram[static_cast<size_t>(bin)] += bins[static_cast<size_t>(bin)];
    }
    return true;
}

bool ComputePyramidHistogram(std::shared_ptr<common::CVLPyramid> pyramid,
                             std::vector<int32_t>& histogram) {
    if (!pyramid || pyramid->GetLevelCount() < 2)
        return false;
    return ComputeLuminanceHistogram(*pyramid->GetLevel(1), histogram);
}

}  // namespace qv::filter::processor::kd
