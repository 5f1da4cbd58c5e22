/*
 * Measures how far the brightness of a masked picture can be stretched and derives a face tone
 * from such a stretch. MeasureBrightnessStretch picks the histograms to build by its mode, turns
 * each into an offset and gain with StretchFromHistogram, and places the pairs in its result. The
 * histogram builders refuse unsuitable input by leaving their vectors untouched, so the caller
 * reads success from the vector's size. FaceToneFromStretch works on an offset and gain alone;
 * nothing is kept between calls.
 */
#include "engines/detection/BrightnessStretch.h"

#include <algorithm>

namespace qv::cvmodel {

namespace {

constexpr size_t kLevels = 256;

// ForEachPixel walks raw bytes without checks of its own, so each builder has to ask this first.
// Other types or sizes would make it read past the rows.
bool Comparable(const cv::Mat& image, const cv::Mat& mask) {
    return image.type() == CV_8UC3 && mask.type() == CV_8UC1 && image.rows == mask.rows &&
           image.cols == mask.cols;
}

// Calls count(brightness, mask byte) for every pixel, row by row.
template <typename Count>
void ForEachPixel(const cv::Mat& image, const cv::Mat& mask, Count count) {
    for (int y = 0; y < image.rows; ++y) {
        // Fetched anew for each row, since rows of a cv::Mat need not follow one another without a
        // gap.
        const uint8_t* pixel = image.ptr<uint8_t>(y);
        const uint8_t* inside = mask.ptr<uint8_t>(y);
        for (int x = 0; x < image.cols; ++x, pixel += 3) {
            // The sum is an int of at most 765 and the division drops the remainder, so 10, 20, 31
            // give 20 and the level never exceeds 255, the last histogram index.
            count((pixel[0] + pixel[1] + pixel[2]) / 3, inside[x]);
        }
    }
}

}  // namespace

Stretch StretchFromHistogram(const std::vector<uint64_t>& histogram) {
    const size_t n = histogram.size();
    if (n != 256 && n != 65536) {
        return {};
    }
    std::vector<uint64_t> cumulative(n);
    uint64_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        total += histogram[i];
        cumulative[i] = total;
    }
    // 2.5 % of the pixels: 25 of 1000.
    const float cut = static_cast<float>(total) / 100.0f * 5.0f * 0.5f;
    int64_t dark = 0;
    while (dark < static_cast<int64_t>(n) && static_cast<float>(cumulative[dark]) < cut) {
        ++dark;
    }
    const float brightLimit = static_cast<float>(total) - cut;
    // Signed, because the loop can run down to -1. With 100 pixels at each level from 50 to 59,
    // dark is 50 and bright is 58, the last level whose running count (900) lies below 975. That
    // gives gain 255 / 8 = 31.875 and offset -1593.75.
    int64_t bright = static_cast<int64_t>(n) - 1;
    while (bright >= 0 && !(static_cast<float>(cumulative[bright]) < brightLimit)) {
        --bright;
    }
    Stretch stretch;
    // If all pixels share level 100, dark is 100 and bright 99, so the fixed gain 2 applies and
    // the offset is -200. An empty histogram also ends here, with dark 0 and bright -1.
    stretch.gain =
        bright - dark > 0 ? static_cast<float>(n - 1) / static_cast<float>(bright - dark) : 2.0f;
    stretch.offset = -static_cast<float>(dark) * stretch.gain;
    return stretch;
}

void BuildSplitHistograms(const cv::Mat& image, const cv::Mat& mask, std::vector<uint64_t>& outside,
                          std::vector<uint64_t>& inside) {
    if (!Comparable(image, mask)) {
        return;
    }
    outside.assign(kLevels, 0);
    inside.assign(kLevels, 0);
    ForEachPixel(image, mask, [&](int brightness, uint8_t masked) {
        ++(masked != 0 ? inside : outside)[brightness];
    });
}

void BuildMaskedHistogram(const cv::Mat& image, const cv::Mat& mask,
                          std::vector<uint64_t>& inside) {
    if (!Comparable(image, mask)) {
        return;
    }
    inside.assign(kLevels, 0);
    ForEachPixel(image, mask, [&](int brightness, uint8_t masked) {
        if (masked != 0) {
            ++inside[brightness];
        }
    });
}

std::array<float, 4> MeasureBrightnessStretch(const cv::Mat& image, const cv::Mat& mask, int mode) {
    std::array<float, 4> result = {0.0f, 1.0f, 0.0f, 1.0f};
    if (image.empty() || mask.empty()) {
        return result;
    }
    std::vector<uint64_t> inside;
    std::vector<uint64_t> outside;
    if (mode == 1) {
        BuildSplitHistograms(image, mask, outside, inside);
        // Still empty when the builder refused the input; the neutral offset 0 and gain 1 then
        // stay.
        if (outside.size() == kLevels) {
            const Stretch stretch = StretchFromHistogram(outside);
            result[2] = stretch.offset;
            result[3] = stretch.gain;
        }
        if (inside.size() == kLevels) {
            const Stretch stretch = StretchFromHistogram(inside);
            result[0] = stretch.offset;
            result[1] = stretch.gain;
        }
    } else if (mode == 0) {
        BuildMaskedHistogram(image, mask, inside);
        if (inside.size() == kLevels) {
            const Stretch stretch = StretchFromHistogram(inside);
            result[2] = stretch.offset;
            result[3] = stretch.gain;
        }
    }
    return result;
}

float FaceToneFromStretch(float offset, float gain) {
    // Written as a negation so that NaN is caught as well as zero and negative gains.
    if (!(gain > 0.0f)) {
        return 2.5f;
    }
    const float limit = std::clamp(1.5f * gain, 1.5f, 2.5f);
    // offset / gain is the negated dark level, so a dark level of 64 gives 192 * 2.5 / 256 =
    // 1.875. A gain of 1.2 caps that at about 1.8; a gain of 2 lets it stand.
    const float tone = (256.0f + offset / gain) * 2.5f / 256.0f;
    if (tone < 1.5f) {
        return 1.5f;
    }
    return tone > limit ? limit : tone;
}

}  // namespace qv::cvmodel
