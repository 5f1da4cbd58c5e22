/*
 * Works out how strongly each feature mask is softened and runs the two-pass blur on the compute
 * device. FeatureBlurTable gives an amount per class, FeatureBlurSize turns an amount into a size
 * for one mask, and GaussianBlurMask8 takes that size. The blur goes through an intermediate
 * buffer: rows are filtered into it, then columns out of it into the target.
 */
#include "products/portrait/FeatureMaskBlur.h"

#include <algorithm>
#include <cmath>

#include "compute/KernelArg.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"
#include "engines/portrait/MaskGaussianKernels.h"
#include "engines/portrait/VLKernelNames.h"

namespace velisse {

using qv::parallel::KernelArg;

// With d = 10000 and m = 0 the root is 100 and the spread 100, so scaled(40) is 40. Class 2
// multiplies before dividing: e = 25 gives 200 / 20 = 10, and an e below 10 counts as 10, giving
// 4. d must not be negative, nor m be -100.
std::vector<std::pair<int32_t, int32_t>> FeatureBlurTable(int32_t d, int32_t e, int32_t m) {
    const double root = std::sqrt(static_cast<double>(d));
    const double spread = static_cast<double>(m) + 100.0;
    const auto scaled = [&](double factor) { return static_cast<int32_t>(root * factor / spread); };
    return {{13, scaled(40)}, {1, 8},           {2, std::max(e, 10) * 8 / 20},
            {3, 30},          {4, 4},           {6, 3},
            {5, 4},           {7, 3},           {8, 6},
            {9, 3},           {10, scaled(20)}, {14, scaled(20)},
            {15, scaled(100)}};
}

// Amount 20 on a 1000 x 800 mask gives 161; amount 0 gives 1, which GaussianBlurMask8 treats as a
// copy.
double FeatureBlurSize(int32_t amount, uint64_t width, uint64_t height) {
    return static_cast<double>(amount) * static_cast<double>(std::min(width, height)) / 100.0 + 1.0;
}

std::unique_ptr<qv::parallel::xBuffer> GaussianBlurMask8(qv::parallel::xKernel* kernel,
                                                         const qv::filter::xImage* source,
                                                         const qv::filter::xImage* target,
                                                         double size) {
    if (!kernel || !source || !target || !source->GetDevice() || !target->GetDevice() ||
        !source->GetBuffer() || !target->GetBuffer()) {
        return nullptr;
    }
    const auto width = static_cast<int32_t>(source->GetWidth());
    const auto height = static_cast<int32_t>(source->GetHeight());
    const KernelArg from(source->GetBuffer()), to(target->GetBuffer());
    if (size < 2) {
        // In place, the target already holds the result, so nothing is launched.
        if (source != target) {
            kernel->SetKernelName(vl::kernel::kCopyMask16);
            kernel->Launch({from, to, KernelArg(width), KernelArg(height)}, height);
            kernel->RunKernel(nullptr, false);
        }
        return nullptr;
    }
    std::unique_ptr<qv::parallel::xBuffer> intermediate(source->GetDevice()->CreateBuffer(
        static_cast<uint64_t>(height), static_cast<uint64_t>(width), uint64_t{8} * width, nullptr,
        true, false, qv::parallel::xKernel::kChunkRows, true, false));
    if (!intermediate) {
        return nullptr;
    }
    const vl::GaussianCoefficients c = vl::GaussianCoefficientsFor(size);
    const KernelArg coefficients(&c, sizeof(c));
    const KernelArg line(intermediate.get());
    // Width, height and row bytes come from the source and serve both passes, so the target must
    // share its layout.
    const KernelArg rowBytes(static_cast<int32_t>(source->GetRowBytes()));
    kernel->SetKernelName(vl::kernel::kHGaussianMask8);
    kernel->Launch({from, line, coefficients, KernelArg(width), KernelArg(height), rowBytes},
                   height);
    // The column pass reads what the row pass wrote, so the launches must keep this order.
    kernel->SetKernelName(vl::kernel::kVGaussianMask8);
    kernel->Launch({line, to, coefficients, KernelArg(width), KernelArg(height), rowBytes}, width);
    kernel->RunKernel(nullptr, false);
    return intermediate;
}

}  // namespace velisse
