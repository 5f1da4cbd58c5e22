#include "engines/grain/GrainBlurKernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "compute/KernelRows.h"
#include "compute/YccPixel.h"

namespace qv::filter::processor::kd {

namespace {

using generic::kYccWords;
using generic::SignedFirst;

// The blur amount's argument slots.
enum BlurArg : size_t { kInput, kOutput, kWeights, kAmount, kStyle, kWidth, kHeight };

// The sum of the weights a pixel's taps use: the centre once, every other weight twice.
int64_t WeightTotal(const int32_t* w, int32_t radius) {
    int64_t total = w[0];
    for (int32_t j = 1; j <= radius; ++j) {
        total += 2 * int64_t{w[j]};
    }
    return total;
}

// Running sums of one output pixel. Each tap's product is a 32-bit integer added to a
// double; with at most 2 x 127 + 1 terms below 2^31 the sums are exact.
struct BlurSums {
    double y = 0.0, cr = 0.0, cb = 0.0;

    void AddCentre(const uint16_t* p, int32_t w) {
        y += SignedFirst(p) * w;
        cr += static_cast<int16_t>(p[2]) * w;
        cb += static_cast<int16_t>(p[3]) * w;
    }
    void AddPair(const uint16_t* a, const uint16_t* b, int32_t w) {
        y += (SignedFirst(a) + SignedFirst(b)) * w;
        cr += (static_cast<int16_t>(a[2]) + static_cast<int16_t>(b[2])) * w;
        cb += (static_cast<int16_t>(a[3]) + static_cast<int16_t>(b[3])) * w;
    }
    // The averages truncated toward zero, with the centre pixel's alpha.
    void Store(double total, const uint16_t* centre, uint16_t* out) const {
        generic::StoreYcc(out, static_cast<int32_t>(y / total), static_cast<int32_t>(cr / total),
                          static_cast<int32_t>(cb / total), centre[1]);
    }
};

// The weights and radius of a launch, or null weights when the row is not to be blurred.
struct BlurSetup {
    const int32_t* weights = nullptr;
    int32_t radius = 0;
    int32_t width = 0;
};

BlurSetup SetupOf(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    if (args.size() != kApplyKDBlurArgCount || y >= args[kHeight].intValue ||
        args[kWidth].intValue <= 0) {
        return {};
    }
    const int32_t amount = args[kAmount].intValue;
    if (amount <= 0 || args[kStyle].intValue != 0) {
        return {};
    }
    const int32_t radius = BlurRadius(amount);
    if (radius >= kBlurWeightCount) {
        return {};
    }
    const auto* weights = static_cast<const int32_t*>(
        generic::RecordOf(args[kWeights], uint64_t(radius + 1) * sizeof(int32_t)));
    return {weights, radius, args[kWidth].intValue};
}

}  // namespace

bool ComputeBlurWeights(float x, std::vector<int32_t>& weights) {
    if (!(x > 0.0f)) {
        return false;
    }
    weights.assign(kBlurWeightCount, 0);
    const float s = x / std::sqrt(x);
    const double sd = s;
    const double twoS2 = (sd + sd) * sd;
    const double norm = 1.0 / (sd * 6.283 * sd);
    // trunc(x) + 4, kept within the weights (amounts in range give at most 24).
    const int last = x < kBlurWeightCount ? std::min(static_cast<int>(x) + 4, kBlurWeightCount - 1)
                                          : kBlurWeightCount - 1;
    for (int j = 0; j <= last; ++j) {
        weights[j] = static_cast<int32_t>(std::pow(2.7183, -(j * j) / twoS2) * norm * 10000.0);
    }
    return true;
}

int32_t BlurRadius(int32_t amount) {
    return static_cast<int32_t>(static_cast<float>(amount) / 20.0f + 1.0f) + 5;
}

void HorizontalBlurRow(const uint16_t* in, int32_t width, const int32_t* w, int32_t radius,
                       uint16_t* out) {
    const int64_t total = WeightTotal(w, radius);
    if (total <= 0) {
        return;
    }
    const int64_t lastX = int64_t{width} - 1;
    for (int64_t x = 0; x < width; ++x) {
        const uint16_t* centre = in + x * kYccWords;
        BlurSums sums;
        sums.AddCentre(centre, w[0]);
        for (int64_t j = 1; j <= radius; ++j) {
            const uint16_t* left = in + std::max<int64_t>(x - j, 0) * kYccWords;
            const uint16_t* right = in + std::min(x + j, lastX) * kYccWords;
            sums.AddPair(left, right, w[j]);
        }
        sums.Store(static_cast<double>(total), centre, out + x * kYccWords);
    }
}

void VerticalBlurRow(const uint16_t* const* rows, int32_t width, const int32_t* w, int32_t radius,
                     uint16_t* out) {
    const int64_t total = WeightTotal(w, radius);
    if (total <= 0) {
        return;
    }
    for (int64_t x = 0; x < width; ++x) {
        const int64_t offset = x * kYccWords;
        const uint16_t* centre = rows[radius] + offset;
        BlurSums sums;
        sums.AddCentre(centre, w[0]);
        for (int32_t j = 1; j <= radius; ++j) {
            sums.AddPair(rows[radius - j] + offset, rows[radius + j] + offset, w[j]);
        }
        sums.Store(static_cast<double>(total), centre, out + offset);
    }
}

void apply_KD_horizontal_blur(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const BlurSetup setup = SetupOf(args, y);
    if (setup.weights == nullptr) {
        return;
    }
    const auto* in = reinterpret_cast<const uint16_t*>(args[kInput].RowPointer(y));
    auto* out = generic::WritableRow<uint16_t>(args[kOutput].buffer, y,
                                               int64_t{setup.width} * kYccWords * 2);
    if (in != nullptr && out != nullptr) {
        HorizontalBlurRow(in, setup.width, setup.weights, setup.radius, out);
    }
}

void apply_KD_vertical_blur(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const BlurSetup setup = SetupOf(args, y);
    if (setup.weights == nullptr) {
        return;
    }
    auto* out = generic::WritableRow<uint16_t>(args[kOutput].buffer, y,
                                               int64_t{setup.width} * kYccWords * 2);
    if (out == nullptr) {
        return;
    }
    const int32_t lastY = args[kHeight].intValue - 1;
    std::array<const uint16_t*, 2 * kBlurWeightCount - 1> rows;
    for (int32_t k = 0; k <= 2 * setup.radius; ++k) {
        const int32_t row = std::clamp(y - setup.radius + k, 0, lastY);
        rows[k] = reinterpret_cast<const uint16_t*>(args[kInput].RowPointer(row));
        if (rows[k] == nullptr) {
            return;
        }
    }
    VerticalBlurRow(rows.data(), setup.width, setup.weights, setup.radius, out);
}

}  // namespace qv::filter::processor::kd
