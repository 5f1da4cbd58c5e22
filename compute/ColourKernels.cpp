/*
 * Converts image rows from the source layouts to working pixels or to three-byte display pixels. A
 * kernel body unpacks its arguments, gives up on unusable ones or on a row past the height, looks
 * up the source and destination rows and calls a row function. That function passes its loop to
 * RunRow, and VisitSourceLayout calls the loop's generic lambda with the pixel reader that fits
 * the format code.
 */
#include "compute/ColourKernels.h"

#include <cstring>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/SourceLayout.h"
#include "compute/YccPixel.h"
#include "foundation/RowPath.h"

namespace qv::filter::generic {

namespace {

bool ToYccLoop(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width,
               uint16_t* dst) {
    return VisitSourceLayout(format, src, planeBytes, [width, dst](auto in) {
        // The depth belongs to the reader's type, so the choice of sample scaling is settled at
        // compile time for each layout and costs nothing per pixel.
        constexpr SampleDepth kDepth = decltype(in)::kDepth;
        const int64_t n = width;  // a local: stores through dst cannot change it
        for (int64_t x = 0; x < n; ++x) {
            const Rgba c = in[x];
            const int32_t r = MatrixInput<kDepth>(c.r);
            const int32_t g = MatrixInput<kDepth>(c.g);
            const int32_t b = MatrixInput<kDepth>(c.b);
            // Cr goes before Cb here; swapping the two would exchange the colour differences for
            // readers that expect Y, Cr, Cb.
            StoreYcc(dst + x * kYccWords, LumaOf(r, g, b), CrOf(r, g, b), CbOf(r, g, b),
                     AlphaWordOfPixel<kDepth>(c));
        }
    });
}

bool ToBgr24Loop(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width,
                 uint8_t* dst) {
    return VisitSourceLayout(format, src, planeBytes, [width, dst](auto in) {
        constexpr SampleDepth kDepth = decltype(in)::kDepth;
        // Locals: byte stores through dst could otherwise change the count and the pointer
        // as far as the compiler knows, which keeps it from vectorising.
        const int64_t n = width;
        uint8_t* const out = dst;
        // This has to be a compile-time branch: the discarded half is not instantiated, so readers
        // of other depths need no member p.
        if constexpr (kDepth == SampleDepth::kYcc) {
            const uint16_t* const p = in.p;
            for (int64_t x = 0; x < n; ++x) {
                YccToBgr24(p + x * kYccWords, out + x * 3);
            }
        } else {
            // Wider samples keep their high byte without rounding: 0x12FF becomes 0x12.
            constexpr int kShift = kDepth == SampleDepth::k8 ? 0 : 8;
            for (int64_t x = 0; x < n; ++x) {
                const Rgba c = in[x];
                out[x * 3 + 0] = static_cast<uint8_t>(c.b >> kShift);
                out[x * 3 + 1] = static_cast<uint8_t>(c.g >> kShift);
                out[x * 3 + 2] = static_cast<uint8_t>(c.r >> kShift);
            }
        }
    });
}

enum class ToYccSlot : size_t { kRecord, kCount };
// The order is the argument order. The two unread slots hold their places so that width stays at
// index 4 and height at index 5.
enum class ToBgr24Slot : size_t {
    kSource,
    kDestination,
    kUnread1,
    kUnread2,
    kWidth,
    kHeight,
    kCount,
};

}  // namespace

bool ConvertRowToYcc(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width,
                     uint16_t* dst) {
    return RunRow<ToYccLoop>(format, src, planeBytes, width, dst);
}

bool ConvertRowToBgr24(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width,
                       uint8_t* dst) {
    return RunRow<ToBgr24Loop>(format, src, planeBytes, width, dst);
}

void ConvertAllRGBToYCC(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const KernelSlots<ToYccSlot> slots(args);
    if (!slots) {
        return;
    }
    const void* record = RecordOf(slots[ToYccSlot::kRecord], sizeof(ConvertAllRGBToYCCArgs));
    if (record == nullptr) {
        return;
    }
    // Copying the bytes into a local means the record's storage need not be aligned for the
    // struct.
    ConvertAllRGBToYCCArgs a;
    std::memcpy(&a, record, sizeof a);
    if (a.width <= 0 || y >= a.height) {
        return;
    }
    const SourceRow in = SourceRowOf(a.source, y);
    // The width is widened before multiplying, so the byte count cannot overflow 32 bits; 100
    // pixels give 800 bytes.
    auto* out = WritableRow<uint16_t>(a.destination, y, int64_t{a.width} * kYccWords * 2);
    if (in.data != nullptr && out != nullptr) {
        ConvertRowToYcc(in.format, in.data, in.planeBytes, a.width, out);
    }
}

void ConvertAllToBGR24(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    using enum ToBgr24Slot;
    const KernelSlots<ToBgr24Slot> a(args);
    // The test of the slots comes first, so no argument is read when they are unusable.
    if (!a || a.Int(kWidth) <= 0 || y >= a.Int(kHeight)) {
        return;
    }
    const int32_t width = a.Int(kWidth);
    const SourceRow in = SourceRowOf(a.Buffer(kSource), y);
    auto* out = WritableRow<uint8_t>(a.Buffer(kDestination), y, int64_t{width} * 3);
    if (in.data != nullptr && out != nullptr) {
        ConvertRowToBgr24(in.format, in.data, in.planeBytes, width, out);
    }
}

}  // namespace qv::filter::generic
