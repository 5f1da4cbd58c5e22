#pragma once
// Brightness stretches: the offset and gain that map the darkest 2.5 % of a set of pixels to
// 0 and the brightest 2.5 % to 255, measured under a mask.

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace qv::cvmodel {

struct Stretch {
    float offset = 0.0f;
    float gain = 1.0f;
};

// From a histogram of 256 (or 65536) counts; offset 0 and gain 1 for any other size.
Stretch StretchFromHistogram(const std::vector<uint64_t>& histogram);

// Counts of brightness (blue + green + red) / 3 of the three-channel image's pixels: inside
// where the one-channel mask is not 0, outside elsewhere. Both stay empty unless image and
// mask have the same size and those channel counts.
void BuildSplitHistograms(const cv::Mat& image, const cv::Mat& mask, std::vector<uint64_t>& outside,
                          std::vector<uint64_t>& inside);
void BuildMaskedHistogram(const cv::Mat& image, const cv::Mat& mask, std::vector<uint64_t>& inside);

// {offset inside, gain inside, offset outside, gain outside}, from {0, 1, 0, 1}. Mode 1
// measures both; mode 0 measures inside the mask only and puts it in the last two values.
std::array<float, 4> MeasureBrightnessStretch(const cv::Mat& image, const cv::Mat& mask, int mode);

// A face's tone between 1.5 and 2.5 from the stretch of its skin.
float FaceToneFromStretch(float offset, float gain);

}  // namespace qv::cvmodel
