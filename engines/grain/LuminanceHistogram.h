#pragma once
// The 256-bin luminance histogram the film-grain engine shows to the user, counted on the
// half-size working level of its source pyramid.

#include <cstdint>
#include <vector>

#include <memory>

namespace qv::filter {
class xImage;
namespace common {
class CVLPyramid;
}
}  // namespace qv::filter

namespace qv::filter::processor::kd {

inline constexpr int kHistogramBins = 256;

// Replaces histogram by the counts of level's pixels, which must be working pixels (format
// bit 0x2000): bin (Y x 255) / 43983 of the signed first component, truncated toward zero;
// a bin outside 0 .. 255 is not counted. Bands of at least 64 rows are counted at once on up
// to as many threads as the level's device has workers. False, leaving histogram untouched,
// for a level that holds no working pixels or has no buffer.
bool ComputeLuminanceHistogram(const xImage& level, std::vector<int32_t>& histogram);

// The histogram of the source pyramid's half-size level 1, holding a reference to the
// pyramid while it counts; false, leaving histogram
// untouched, without a pyramid, with fewer than two levels or when level 1 refuses.
bool ComputePyramidHistogram(std::shared_ptr<common::CVLPyramid> pyramid,
                             std::vector<int32_t>& histogram);

}  // namespace qv::filter::processor::kd
