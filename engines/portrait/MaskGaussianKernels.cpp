/*
 * Smooths masks and luma images with a recursive Gaussian: a line is filtered forwards and then
 * backwards, and each output is built from one input and the three outputs before it, so the cost
 * of a pixel does not grow with the radius. BlurMask and BlurLuma turn the radius into
 * coefficients and launch the passes; the mask bodies run one row or one column per work item. The
 * horizontal pass fills an intermediate plane of doubles, which the vertical pass overwrites with
 * its forward result before it stores the backward result in the mask. All rows must therefore be
 * finished before a column starts.
 */
#include "engines/portrait/MaskGaussianKernels.h"

#include <algorithm>
#include <cmath>

#include "compute/KernelSlots.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/VLKernelNames.h"

namespace vl {

namespace {

using qv::parallel::KernelArg;

// The arguments in launch order; only the 8-bit masks' passes take the mask's row stride.
enum class HorizontalMaskSlot : size_t {
    kMask,
    kLine,
    kCoefficients,
    kWidth,
    kHeight,
    kStride,
    kCount
};
enum class VerticalMaskSlot : size_t {
    kLine,
    kMask,
    kCoefficients,
    kWidth,
    kHeight,
    kStride,
    kCount
};
using HorizontalMaskSlots =
    qv::filter::KernelSlots<HorizontalMaskSlot, HorizontalMaskSlot::kStride>;
using VerticalMaskSlots = qv::filter::KernelSlots<VerticalMaskSlot, VerticalMaskSlot::kStride>;

// Rows of one plane of T: from the first byte of a buffer in one block with a fixed
// stride, or row by row from a chunked buffer. Empty when the buffer cannot hold `height`
// rows of `width` values.
template <typename T>
class Plane {
public:
    // A failed check leaves both pointers null, which IsValid reports. In one block the last row
    // needs no padding: 50 rows of 100 16-bit values at a stride of 256 need 256 x 49 + 200 =
    // 12744 bytes.
    Plane(const KernelArg& arg, int32_t width, int32_t height, int64_t strideBytes) {
        const qv::parallel::xBuffer* buffer = arg.buffer;
        const auto rowBytes = static_cast<uint64_t>(width) * sizeof(T);
        if (buffer == nullptr || width <= 0 || height <= 0 || strideBytes < 0 ||
            static_cast<uint64_t>(strideBytes) < rowBytes) {
            return;
        }
        if (buffer->GetData() != nullptr) {
            const uint64_t needed = static_cast<uint64_t>(strideBytes) * (height - 1) + rowBytes;
            if (buffer->GetSize() >= needed) {
                base_ = buffer->GetData();
                stride_ = strideBytes;
            }
            return;
        }
        const int32_t last = height - 1;
        // Chunks carry their own row size, so the stride is not used for them. Only the first and
        // the last row are probed.
        if (buffer->RowPointer(0) != nullptr && buffer->RowPointer(last) != nullptr &&
            buffer->GetChunkInfo(0).rowBytes >= rowBytes &&
            buffer->GetChunkInfo(last).rowBytes >= rowBytes) {
            buffer_ = buffer;
        }
    }

    bool IsValid() const { return base_ != nullptr || buffer_ != nullptr; }
    // A chunked buffer's rows come from the chunk of the row before while they lie in it: a
    // column pass walks 32 rows of a chunk before it needs the next one.
    T* Row(int32_t y) const {
        // Call this only on a valid plane: without a base the code below goes through buffer_
        // unchecked.
        if (base_ != nullptr) {
            return reinterpret_cast<T*>(base_ + y * stride_);
        }
        const auto row = static_cast<uint64_t>(y);
        if (chunk_ == nullptr || row < chunk_->firstRow || row >= chunk_->firstRow + chunk_->rows) {
            const std::vector<qv::parallel::ChunkRecord>& chunks = buffer_->GetChunks();
            const uint64_t index = buffer_->GetChunkIndex(y);
            chunk_ = index < chunks.size() ? &chunks[index] : nullptr;
            if (chunk_ == nullptr || chunk_->data == nullptr || row < chunk_->firstRow ||
                row >= chunk_->firstRow + chunk_->rows) {
                // Forgetting the chunk makes the next call look it up again; this row is left to
                // the buffer to resolve.
                chunk_ = nullptr;
                return reinterpret_cast<T*>(buffer_->RowPointer(y));
            }
        }
        return reinterpret_cast<T*>(chunk_->data + (row - chunk_->firstRow) * chunk_->rowBytes);
    }

private:
    uint8_t* base_ = nullptr;
    int64_t stride_ = 0;
    const qv::parallel::xBuffer* buffer_ = nullptr;
    // A cache that the const Row fills without a lock. Each pass builds its own planes, so no two
    // work items share it.
    mutable const qv::parallel::ChunkRecord* chunk_ = nullptr;
};

// The record may come inline or in a buffer, and the size is taken from whichever holds it. Null
// when that is less than the four doubles.
const GaussianCoefficients* CoefficientsOf(const KernelArg& arg) {
    const uint64_t held = arg.buffer != nullptr ? arg.buffer->GetSize() : arg.size;
    return held >= sizeof(GaussianCoefficients)
               ? static_cast<const GaussianCoefficients*>(arg.Data())
               : nullptr;
}

// v1 is the nearest earlier output and v3 the farthest. The coefficients sum to 1, so equal inputs
// and outputs give the same value again. Regrouping the sum would change its rounding.
double Recur(const GaussianCoefficients& c, double v3, double v2, double v1, double x) {
    return ((c.c3 * v3 + c.c2 * v2) + c.c1 * v1) + c.b * x;
}

// Causal then anti-causal recursion along a row of `width` values, in place.
void BlurLine(const GaussianCoefficients& c, double* line, int32_t width) {
    // Reads line[0] straight away, so the width must be at least 1; HorizontalMaskPass checks
    // that.
    double w1 = line[0], w2 = line[0], w3 = line[0];
    for (int32_t x = 0; x < width; ++x) {
        const double w = Recur(c, w3, w2, w1, line[x]);
        line[x] = w;
        w3 = w2;
        w2 = w1;
        w1 = w;
    }
    // The way back can start only when the whole row holds forward results, because the last of
    // them seeds it.
    double y1 = line[width - 1], y2 = y1, y3 = y1;
    for (int32_t x = width - 1; x >= 0; --x) {
        const double y = Recur(c, y3, y2, y1, line[x]);
        line[x] = y;
        y3 = y2;
        y2 = y1;
        y1 = y;
    }
}

template <typename Mask>
void HorizontalMaskPass(const HorizontalMaskSlots& arg, int32_t y, int64_t maskStride) {
    using enum HorizontalMaskSlot;
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    // The mask's stride is the caller's choice, while the intermediate is packed at 8 bytes a
    // value. Both passes must use the same layout for it.
    const Plane<Mask> mask(arg[kMask], width, height, maskStride);
    const Plane<double> line(arg[kLine], width, height, int64_t{width} * 8);
    const GaussianCoefficients* c = CoefficientsOf(arg[kCoefficients]);
    if (!mask.IsValid() || !line.IsValid() || c == nullptr) {
        return;
    }
    const Mask* in = mask.Row(y);
    double* out = line.Row(y);
    // Widening into the intermediate first leaves the source mask unchanged and lets BlurLine work
    // in place without rounding to the mask's type.
    for (int32_t x = 0; x < width; ++x) {
        out[x] = in[x];
    }
    BlurLine(*c, out, width);
}

// Touches column x alone, so columns can run side by side. `largest` is the top value of the mask
// type and bounds the result before the narrowing cast, which could not represent a larger one.
template <typename Mask>
void VerticalMaskPass(const VerticalMaskSlots& arg, int32_t x, int64_t maskStride, double largest) {
    using enum VerticalMaskSlot;
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (x < 0 || x >= width || height <= 0) {
        return;
    }
    const Plane<double> line(arg[kLine], width, height, int64_t{width} * 8);
    const Plane<Mask> mask(arg[kMask], width, height, maskStride);
    const GaussianCoefficients* c = CoefficientsOf(arg[kCoefficients]);
    if (!mask.IsValid() || !line.IsValid() || c == nullptr) {
        return;
    }
    const double first = line.Row(0)[x];
    double w1 = first, w2 = first, w3 = first;
    for (int32_t y = 0; y < height; ++y) {
        // A reference into the intermediate: the backward loop below reads the forward results
        // from there.
        double& v = line.Row(y)[x];
        v = Recur(*c, w3, w2, w1, v);
        w3 = w2;
        w2 = w1;
        w1 = v;
    }
    // After the loop w1 holds the forward result of the bottom row, the seed of the way up.
    double y1 = w1, y2 = w1, y3 = w1;
    for (int32_t y = height - 1; y >= 0; --y) {
        const double v = Recur(*c, y3, y2, y1, line.Row(y)[x]);
        // Written as "not below 0" so that a value that is not a number stores 0.
        mask.Row(y)[x] = static_cast<Mask>(v >= 0 ? std::min(v, largest) : 0.0);
        y3 = y2;
        y2 = y1;
        y1 = v;
    }
}

}  // namespace

// Radius 2 gives sigma 0.5 and q = 3.97156 - 4.14554 x sqrt(0.865545), about 0.1148, so the
// constant below 0.5 joins this rule without a jump. Radius 20 gives sigma 5 and q = 3.97225.
GaussianCoefficients GaussianCoefficientsFor(double radius) {
    const double sigma = radius * 0.25;
    double q;
    if (sigma < 0.5) {
        q = 0.11477050185203552;  // the single-precision value the next rule gives at 0.5
    } else if (sigma < 2.5) {
        // Below sigma 2.5 the value under the root stays above 0.32; from about 3.72 on it would
        // be negative, so this branch cannot simply be extended.
        q = 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * sigma);
    } else {
        q = 0.98711 * sigma - 0.9633;
    }
    const double q2 = q * q;
    const double q3 = q2 * q;
    const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
    const double b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
    const double b2 = -(1.4281 * q2 + 1.26661 * q3);
    const double b3 = 0.422205 * q3;
    // The last coefficient is what the other three leave of 1, so that flat areas keep their
    // level.
    return {b1 / b0, b2 / b0, b3 / b0, 1 - (b1 + b2 + b3) / b0};
}

// A list with a row stride is meant for hGaussian_mask8 and is ignored here. 16-bit rows are
// packed at 2 bytes a value.
void hGaussian_mask(const std::vector<KernelArg>& args, int32_t y) {
    using enum HorizontalMaskSlot;
    const HorizontalMaskSlots arg(args);
    if (arg && !arg.Has(kStride)) {
        HorizontalMaskPass<uint16_t>(arg, y, int64_t{arg.Int(kWidth)} * 2);
    }
}

void vGaussian_mask(const std::vector<KernelArg>& args, int32_t x) {
    using enum VerticalMaskSlot;
    const VerticalMaskSlots arg(args);
    if (arg && !arg.Has(kStride)) {
        VerticalMaskPass<uint16_t>(arg, x, int64_t{arg.Int(kWidth)} * 2, 65535.0);
    }
}

// Requires the row stride, which may exceed the width when rows are padded.
void hGaussian_mask8(const std::vector<KernelArg>& args, int32_t y) {
    using enum HorizontalMaskSlot;
    const HorizontalMaskSlots arg(args);
    if (arg && arg.Has(kStride)) {
        HorizontalMaskPass<uint8_t>(arg, y, arg.Int(kStride));
    }
}

void vGaussian_mask8(const std::vector<KernelArg>& args, int32_t x) {
    using enum VerticalMaskSlot;
    const VerticalMaskSlots arg(args);
    if (arg && arg.Has(kStride)) {
        VerticalMaskPass<uint8_t>(arg, x, arg.Int(kStride), 255.0);
    }
}

void BlurLuma(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
              const qv::filter::xImage* result, const qv::filter::xImage* intermediate,
              double radius) {
    if (kernel == nullptr || source == nullptr || result == nullptr || intermediate == nullptr) {
        return;
    }
    // The sample depth of the source selects the horizontal kernel. For another format nothing is
    // launched and the result keeps its contents.
    const int32_t format = source->GetFormat();
    const char* horizontal = format::IsRgbKernel8(format)    ? kernel::kHGaussianPixelY24
                             : format::IsRgbKernel16(format) ? kernel::kHGaussianPixelY48
                                                             : nullptr;
    if (horizontal == nullptr) {
        return;
    }
    const GaussianCoefficients c = GaussianCoefficientsFor(radius);
    const auto width = static_cast<int32_t>(source->GetWidth());
    const auto height = static_cast<int32_t>(source->GetHeight());
    // About 32 strips per worker, a power of two of at least 16 columns.
    const auto* cpu = dynamic_cast<const qv::parallel::xcpu_device*>(kernel->GetDevice());
    const int32_t workers =
        cpu != nullptr ? std::max<int32_t>(2, static_cast<int32_t>(cpu->GetWorkerCount())) : 8;
    // Rounded to a power of two on the logarithmic scale. With 8 workers, 8192 columns give q 32,
    // k 5 and strips of 32; 4000 columns give q 15, k 4 and strips of 16. The test for q > 0 keeps
    // log2 away from zero.
    const int32_t q = width / (32 * workers);
    const int32_t k = q > 0 ? static_cast<int32_t>(std::log2(q) + 0.5) : 0;
    const int32_t strip = std::max(int32_t{1} << k, 16);

    const KernelArg coefficients(&c, sizeof(c));
    const KernelArg blur(intermediate->GetBuffer());
    const KernelArg luma(result->GetBuffer());
    kernel->SetKernelName(horizontal);
    kernel->Launch(
        {KernelArg(source->GetBuffer()), blur, coefficients, KernelArg(width), KernelArg(height)},
        height);
    // The list order is the launch order. The added item takes the columns left over: 4010 columns
    // in strips of 16 are 250 full strips and 10 columns, hence 251 items.
    for (const char* name : {kernel::kVGaussianPixelY24Down, kernel::kVGaussianPixelY24Up}) {
        kernel->SetKernelName(name);
        kernel->Launch(
            {luma, blur, coefficients, KernelArg(width), KernelArg(height), KernelArg(strip)},
            width / strip + 1);
    }
}

bool BlurMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
              const qv::filter::xImage* destination, qv::parallel::xBuffer* intermediate,
              double radius) {
    if (kernel == nullptr || source == nullptr || destination == nullptr) {
        return false;
    }
    const auto width = static_cast<int32_t>(source->GetWidth());
    const auto height = static_cast<int32_t>(source->GetHeight());
    const KernelArg from(source->GetBuffer()), to(destination->GetBuffer());
    // This is sigma below 0.5. The intermediate is not touched on this path.
    if (radius < 2) {
        kernel->SetKernelName(kernel::kCopyMask16);
        kernel->Launch({from, to, KernelArg(width), KernelArg(height)}, height);
        return true;
    }
    const GaussianCoefficients c = GaussianCoefficientsFor(radius);
    const KernelArg coefficients(&c, sizeof(c));
    const KernelArg line(intermediate);
    // The launch sizes differ because a work item is a row in the first pass and a column in the
    // second. The second reads what the first wrote, so the two cannot be swapped.
    kernel->SetKernelName(kernel::kHGaussianMask);
    kernel->Launch({from, line, coefficients, KernelArg(width), KernelArg(height)}, height);
    kernel->SetKernelName(kernel::kVGaussianMask);
    kernel->Launch({line, to, coefficients, KernelArg(width), KernelArg(height)}, width);
    return true;
}

}  // namespace vl
