#pragma once
// The softening of the detected feature masks before the engine reads them: each feature
// class is blurred by an amount that grows with the picture's and the largest face's size
// factors, with the recursive Gaussian of Young and van Vliet on the 8-bit masks.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qv::parallel {
class xBuffer;
class xKernel;
}  // namespace qv::parallel
namespace qv::filter {
class xImage;
}

namespace velisse {

// (feature class, amount) in the order the masks are blurred: classes 13, 1, 2, 3, 4, 6,
// 5, 7, 8, 9, 10, 14 and 15, from the picture's size factor d, the largest face's e and the
// margin m (the square-root rows in double precision, class 2 in integers, all truncated).
std::vector<std::pair<int32_t, int32_t>> FeatureBlurTable(int32_t d, int32_t e, int32_t m);

// The blur size of a mask of that amount: amount x min(width, height) / 100 + 1.
double FeatureBlurSize(int32_t amount, uint64_t width, uint64_t height);

// Blurs the 8-bit source mask into the target (the same mask in place is fine) with
// sigma size / 4, through an intermediate of one double per pixel, which is returned (the
// caller frees it). A size below 2 copies instead and returns null; null too, blurring
// nothing, without kernel, masks or their devices, or when the intermediate cannot be made.
std::unique_ptr<qv::parallel::xBuffer> GaussianBlurMask8(qv::parallel::xKernel* kernel,
                                                         const qv::filter::xImage* source,
                                                         const qv::filter::xImage* target,
                                                         double size);

}  // namespace velisse
