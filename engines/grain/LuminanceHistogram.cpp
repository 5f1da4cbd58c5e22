#include "engines/grain/LuminanceHistogram.h"

#include "compute/CVLPyramid.h"
#include "compute/YccPixel.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"

namespace qv::filter::processor::kd {

namespace {

constexpr int32_t kYccData = 0x2000;
constexpr int32_t kLightnessMax = 43983;

}  // namespace

bool ComputeLuminanceHistogram(const xImage& level, std::vector<int32_t>& histogram) {
    const qv::parallel::xBuffer* buffer = level.GetBuffer();
    if ((level.GetFormat() & kYccData) == 0 || !buffer)
        return false;
    histogram.assign(kHistogramBins, 0);
    const int64_t width = static_cast<int64_t>(level.GetWidth());
    const int32_t height = static_cast<int32_t>(level.GetHeight());
    for (int32_t y = 0; y < height; ++y) {
        const auto* pixel = reinterpret_cast<const uint16_t*>(buffer->RowPointer(y));
        for (int64_t x = 0; x < width; ++x, pixel += generic::kYccWords) {
            const int32_t bin = (generic::SignedFirst(pixel) * 255) / kLightnessMax;
            if (bin >= 0 && bin < kHistogramBins)
                ++histogram[bin];
        }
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
