/*
 * Row kernels for 16-bit masks and the functions that queue them. One weakens a mask toward 65535
 * by a strength; the other two double a mask's size in two passes. The first pass widens each
 * source row into an even scratch row, in 64ths, and into the even destination row; the second
 * averages neighbouring scratch rows into the odd destination rows. The second therefore needs the
 * first to be finished for the row below too, which is why UpscaleMask2x launches them separately
 * and in this order.
 */
#include "engines/portrait/MaskScaleKernels.h"

#include "compute/KernelSlots.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/VLKernelNames.h"

namespace vl {

namespace {

using qv::filter::KernelSlots;
using qv::parallel::KernelArg;

// Row y of the buffer as T*, when it holds `count` values; else null.
template <typename T>
T* RowOf(const KernelArg& arg, int32_t y, int64_t count) {
    // The count is tested for a negative value before the cast, which would turn it into a huge
    // unsigned number.
    uint8_t* row = arg.RowPointer(y);
    return row != nullptr && count >= 0 &&
                   arg.GetChunkInfo(y).rowBytes >= static_cast<uint64_t>(count) * sizeof(T)
               ? reinterpret_cast<T*>(row)
               : nullptr;
}

struct Sizes {
    int32_t sw, sh, dw, dh;
};

}  // namespace

// The enumerators follow the order in which LaunchUseMask lists its arguments, so the two must
// change together; kCount has to stay last to equal their number.
enum class UseMaskSlot : size_t { kSource, kDestination, kStrength, kWidth, kHeight, kCount };

void UseMask16(const std::vector<KernelArg>& args, int32_t y) {
    using enum UseMaskSlot;
    const KernelSlots<UseMaskSlot> arg(args);
    if (!arg || y < 0 || y >= arg.Int(kHeight)) {
        return;
    }
    const int32_t strength = arg.Int(kStrength);
    const int32_t width = arg.Int(kWidth);
    const auto* in = RowOf<const uint16_t>(arg[kSource], y, width);
    auto* out = RowOf<uint16_t>(arg[kDestination], y, width);
    if (in == nullptr || out == nullptr) {
        return;
    }
    // 8388480 is 65535 x 128, so the result is 65535 - (65535 - in) x strength / 128, rounded
    // down. Strength 128 returns the input, 0 gives 65535 everywhere, and 64 turns 0 into 32767.
    // Outside 0..128 the result can leave the 16-bit range, and the cast keeps its low 16 bits.
    for (int32_t x = 0; x < width; ++x) {
        // In 64 bits: strengths beyond 0..128 cannot overflow.
        const int64_t v = (int64_t{strength} * (int32_t{in[x]} - 65535) + 8388480) >> 7;
        out[x] = static_cast<uint16_t>(v);
    }
}

// Same order as the first launch in UpscaleMask2x. That launch passes 0 as kMode, which neither
// stage reads.
enum class MaskScaleStage1Slot : size_t {
    kSource,
    kDestination,
    kScratch,
    kMode,
    kSourceWidth,
    kSourceHeight,
    kDestinationWidth,
    kDestinationHeight,
    kCount
};

void ScaleUp2BilinearMask_Stage1(const std::vector<KernelArg>& args, int32_t a) {
    using enum MaskScaleStage1Slot;
    const KernelSlots<MaskScaleStage1Slot> arg(args);
    if (!arg) {
        return;
    }
    const Sizes s{arg.Int(kSourceWidth), arg.Int(kSourceHeight), arg.Int(kDestinationWidth),
                  arg.Int(kDestinationHeight)};
    // Compared in 64 bits; once 2 x a is known to lie below the destination height, the 32-bit 2 *
    // a further down cannot overflow.
    if (a < 0 || a >= s.sh || s.sw <= 0 || 2 * int64_t{a} >= s.dh) {
        return;
    }
    const auto* src = RowOf<const uint16_t>(arg[kSource], a, s.sw);
    auto* scratch = RowOf<uint32_t>(arg[kScratch], 2 * a, 2 * int64_t{s.sw});
    if (src == nullptr || scratch == nullptr) {
        return;
    }
    for (int32_t x = 0; x < s.sw; ++x) {
        const uint32_t v = src[x];
        // The last pixel has no right neighbour and is repeated. For 100 followed by 200 the
        // scratch receives 6400 and 9600, which are 100 and 150 in 64ths. The largest value, 64 x
        // 65535, fits easily in 32 bits.
        const uint32_t u = x + 1 < s.sw ? src[x + 1] : v;
        scratch[2 * x] = 64 * v;
        scratch[2 * x + 1] = 32 * (v + u);
    }
    // The scratch row is complete by now, so a missing or short destination row does not deprive
    // stage 2 of its input. The double limit handles odd widths: 51 source pixels give 102 values,
    // of which a 101-pixel row takes 101.
    if (auto* dst = RowOf<uint16_t>(arg[kDestination], 2 * a, s.dw)) {
        for (int64_t i = 0; i < s.dw && i < 2 * int64_t{s.sw}; ++i) {
            dst[i] = static_cast<uint16_t>(scratch[i] >> 6);
        }
    }
}

enum class MaskScaleStage2Slot : size_t {
    kDestination,
    kScratch,
    kMode,
    kSourceWidth,
    kSourceHeight,
    kDestinationWidth,
    kDestinationHeight,
    kCount
};

void ScaleUp2BilinearMask_Stage2(const std::vector<KernelArg>& args, int32_t a) {
    using enum MaskScaleStage2Slot;
    const KernelSlots<MaskScaleStage2Slot> arg(args);
    if (!arg) {
        return;
    }
    const Sizes s{arg.Int(kSourceWidth), arg.Int(kSourceHeight), arg.Int(kDestinationWidth),
                  arg.Int(kDestinationHeight)};
    if (a < 0 || 2 * int64_t{a} + 1 >= s.dh || s.dw <= 0) {
        return;
    }
    // When no even row follows, the row above is used twice: with height 4, row 3 becomes a copy
    // of row 2.
    const int32_t belowRow = 2 * a + 2 < s.dh ? 2 * a + 2 : 2 * a;
    const auto* above = RowOf<const uint32_t>(arg[kScratch], 2 * a, s.dw);
    const auto* below = RowOf<const uint32_t>(arg[kScratch], belowRow, s.dw);
    auto* dst = RowOf<uint16_t>(arg[kDestination], 2 * a + 1, s.dw);
    if (above == nullptr || below == nullptr || dst == nullptr) {
        return;
    }
    // Shifting by 7 removes the factor 64 and halves the sum: 6400 and 19200, that is 100 and 300,
    // give 200. It reads one scratch value per destination pixel while stage 1 fills two per
    // source pixel, so the destination must not be wider than twice the source.
    for (int32_t i = 0; i < s.dw; ++i) {
        dst[i] = static_cast<uint16_t>((uint64_t{above[i]} + below[i]) >> 7);
    }
}

void LaunchUseMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                   const qv::filter::xImage* destination, int32_t strength, int32_t width,
                   int32_t height) {
    if (kernel == nullptr || source == nullptr || destination == nullptr) {
        return;
    }
    kernel->SetKernelName(kernel::kUseMask16);
    kernel->Launch({KernelArg(source->GetBuffer()), KernelArg(destination->GetBuffer()),
                    KernelArg(strength), KernelArg(width), KernelArg(height)},
                   height);
}

// True does not prove that anything was queued: images in another format than the 16-bit mask are
// passed over with true, while a missing kernel, image or device gives false.
bool UpscaleMask2x(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                   const qv::filter::xImage* destination, const qv::filter::xImage* scratch) {
    if (kernel == nullptr || source == nullptr || destination == nullptr || scratch == nullptr ||
        source->GetDevice() == nullptr || destination->GetDevice() == nullptr) {
        return false;
    }
    if (source->GetFormat() != format::kMask16 || destination->GetFormat() != format::kMask16) {
        return true;
    }
    const auto sw = static_cast<int32_t>(source->GetWidth());
    const auto sh = static_cast<int32_t>(source->GetHeight());
    const auto dw = static_cast<int32_t>(destination->GetWidth());
    const auto dh = static_cast<int32_t>(destination->GetHeight());
    const KernelArg from(source->GetBuffer()), to(destination->GetBuffer()),
        temp(scratch->GetBuffer());
    kernel->SetKernelName(kernel::kScaleUpMaskStage1);
    // One row more than the source has is requested; stage 1 drops it by its test against the
    // source height, stage 2 by its test against the destination height unless that row exists.
    kernel->Launch(
        {from, to, temp, KernelArg(0), KernelArg(sw), KernelArg(sh), KernelArg(dw), KernelArg(dh)},
        sh + 1);
    kernel->SetKernelName(kernel::kScaleUpMaskStage2);
    kernel->Launch(
        {to, temp, KernelArg(0), KernelArg(sw), KernelArg(sh), KernelArg(dw), KernelArg(dh)},
        sh + 1);
    return true;
}

}  // namespace vl
