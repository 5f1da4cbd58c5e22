/*
 * Blurs an image with a recursive filter on floats held in place, first along each row in both
 * directions, then down and up column strips. The horizontal bodies turn a source row into floats
 * and filter it; the vertical ones filter those floats again, and the upward one also stores
 * 16-bit samples. The float image carries the result from launch to launch, so each launch must
 * end before the next starts.
 */
#include "compute/GaussianKernels.h"

#include <cstring>

#include <algorithm>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/SourceLayout.h"
#include "compute/YccPixel.h"
#include "foundation/RowPath.h"

namespace qv::filter::generic {

namespace {

inline float Recur(const GaussianCoefficients& c, float back3, float back2, float back1, float in) {
    return ((c.c3 * back3 + c.c2 * back2) + c.c1 * back1) + c.b * in;
}

enum class HorizontalSlot : size_t { kSource, kFloats, kCoefficients, kWidth, kHeight, kCount };
// Follows the order of the launch arguments. Only the upward pass reads kWords, yet the downward
// one takes the same list.
enum class VerticalSlot : size_t {
    kWords,
    kFloats,
    kCoefficients,
    kWidth,
    kHeight,
    kStripWidth,
    kCount,
};
using HorizontalSlots = KernelSlots<HorizontalSlot>;
using VerticalSlots = KernelSlots<VerticalSlot>;

// The float row a horizontal pass writes, or null when the row is not to be done.
float* HorizontalTarget(const HorizontalSlots& a, int32_t y) {
    using enum HorizontalSlot;
    if (!a || y >= a.Int(kHeight) || a.Int(kWidth) <= 0) {
        return nullptr;
    }
    return WritableRow<float>(a.Buffer(kFloats), y, int64_t{a.Int(kWidth)} * 4);
}

// The coefficient record of a horizontal pass whose target row is out, or null when the row
// is not to be done.
const void* HorizontalRecord(const HorizontalSlots& a, const float* out) {
    return out != nullptr ? RecordOf(a[HorizontalSlot::kCoefficients], kGaussianRecordBytes)
                          : nullptr;
}

// The columns of a vertical pass's strip; empty when the strip is not to be done.
struct Strip {
    int64_t x0 = 0, x1 = 0;
    int32_t height = 0;
};

Strip StripOf(const VerticalSlots& a, int32_t strip) {
    using enum VerticalSlot;
    if (!a) {
        return {};
    }
    const int64_t width = a.Int(kWidth);
    const int64_t stripWidth = a.Int(kStripWidth);
    const int64_t x0 = int64_t{strip} * stripWidth;
    // With a width of 100 and strips of 32, strip 3 covers columns 96 to 99 and strip 4, starting
    // at 128, is empty. The last test also refuses a width of zero or less, as x0 cannot be
    // negative by then.
    if (strip < 0 || stripWidth <= 0 || x0 >= width) {
        return {};
    }
    return {x0, std::min(x0 + stripWidth, width), a.Int(kHeight)};
}

// One vertical pass over a strip, rows in the order `row(0)`, `row(1)`, ... that `rowOf`
// gives; the rows before the first are taken as the first. `after` sees each finished row.
template <class RowOf, class After>
void VerticalPass(const VerticalSlots& a, const Strip& s, RowOf rowOf, After after) {
    const void* record = RecordOf(a[VerticalSlot::kCoefficients], kGaussianRecordBytes);
    if (record == nullptr) {
        return;
    }
    const GaussianCoefficients c = GaussianCoefficientsOf(record);
    // The history is three pointers into the float image, not copies, so a finished row must stay
    // unchanged until three further rows are done.
    float* back1 = nullptr;
    float* back2 = nullptr;
    float* back3 = nullptr;
    for (int32_t n = 0; n < s.height; ++n) {
        const int32_t y = rowOf(n);
        float* row = WritableRow<float>(a.Buffer(VerticalSlot::kFloats), y, s.x1 * 4);
        // Later rows need this one as history, so the whole pass stops; rows already done keep
        // their filtered values.
        if (row == nullptr) {
            return;
        }
        // On the first step all three point at the row being filtered, so its own input serves as
        // history. Step 1 then sees finished row 0 three times, step 2 sees rows 1, 0, 0 and step
        // 3 sees rows 2, 1, 0, counted in pass order.
        if (n == 0) {
            back1 = back2 = back3 = row;
        }
        BlurRowStep(c, back3, back2, back1, row, s.x0, s.x1);
        after(y, row);
        back3 = back2;
        back2 = back1;
        back1 = row;
    }
}

}  // namespace

GaussianCoefficients GaussianCoefficientsOf(const void* record) {
    // Copies 32 bytes, so the record may lie at any alignment but must be neither null nor
    // shorter.
    double d[4];
    std::memcpy(d, record, sizeof d);
    return {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2]),
            static_cast<float>(d[3])};
}

namespace {

void SignedLumaRowLoop(const uint16_t* ycc, int32_t width, float* out) {
    for (int64_t x = 0; x < width; ++x) {
        out[x] = static_cast<float>(SignedFirst(ycc + x * kYccWords));
    }
}

bool LumaRowLoop(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width,
                 float* out) {
    return VisitSourceLayout(format, src, planeBytes, [width, out](auto in) {
        constexpr SampleDepth kDepth = decltype(in)::kDepth;
        const int64_t n = width;
        float* const row = out;
        for (int64_t x = 0; x < n; ++x) {
            // The casts below keep the low 16 bits of y and differ in the sign: 65520 stays 65520
            // for RGB samples but becomes -16 for working pixels.
            const int32_t y = LumaOfPixel<kDepth>(in[x]);
            // RGB samples give an unsigned 16-bit Y, working pixels a signed one.
            if constexpr (kDepth == SampleDepth::kYcc) {
                row[x] = static_cast<float>(static_cast<int16_t>(y));
            } else {
                row[x] = static_cast<float>(static_cast<uint16_t>(y));
            }
        }
    });
}

void BlurRowStepLoop(const GaussianCoefficients& c, const float* back3, const float* back2,
                     const float* back1, float* row, int64_t x0, int64_t x1) {
    for (int64_t x = x0; x < x1; ++x) {
        // Each column reads its input and history before it writes, which is what lets the back
        // rows be `row` itself.
        row[x] = Recur(c, back3[x], back2[x], back1[x], row[x]);
    }
}

void StoreTruncatedLoop(const float* row, int64_t x0, int64_t x1, uint16_t* out) {
    for (int64_t x = x0; x < x1; ++x) {
        // Goes through a signed integer because converting a negative float straight to an
        // unsigned type is undefined: -3.7 becomes -3, then 65533.
        out[x] = static_cast<uint16_t>(static_cast<int32_t>(row[x]));
    }
}

}  // namespace

void SignedLumaRow(const uint16_t* ycc, int32_t width, float* out) {
    RunRow<SignedLumaRowLoop>(ycc, width, out);
}

bool LumaRow(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t width, float* out) {
    return RunRow<LumaRowLoop>(format, src, planeBytes, width, out);
}

void BlurRowStep(const GaussianCoefficients& c, const float* back3, const float* back2,
                 const float* back1, float* row, int64_t x0, int64_t x1) {
    RunRow<BlurRowStepLoop>(c, back3, back2, back1, row, x0, x1);
}

void StoreTruncated(const float* row, int64_t x0, int64_t x1, uint16_t* out) {
    RunRow<StoreTruncatedLoop>(row, x0, x1, out);
}

// With c1 = b = 0.5 and c2 = c3 = 0, the row 0, 8, 0 becomes 0, 4, 2 going forward and 1.5, 3, 2
// going back.
void BlurRow(const GaussianCoefficients& c, float* row, int32_t width) {
    if (width <= 0) {
        return;
    }
    float w1 = row[0], w2 = row[0], w3 = row[0];
    for (int64_t x = 0; x < width; ++x) {
        const float w = Recur(c, w3, w2, w1, row[x]);
        row[x] = w;
        w3 = w2;
        w2 = w1;
        w1 = w;
    }
    // Read after the forward loop, so the backward pass starts from that loop's last output and
    // not from the source value.
    float z1 = row[width - 1], z2 = z1, z3 = z1;
    for (int64_t x = int64_t{width} - 1; x >= 0; --x) {
        const float z = Recur(c, z3, z2, z1, row[x]);
        row[x] = z;
        z3 = z2;
        z2 = z1;
        z1 = z;
    }
}

void hGaussian_pixelYcc(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const HorizontalSlots a(args);
    float* out = HorizontalTarget(a, y);
    const void* record = HorizontalRecord(a, out);
    if (record == nullptr) {
        return;
    }
    const auto* in = reinterpret_cast<const uint16_t*>(a.Row(HorizontalSlot::kSource, y));
    if (in == nullptr) {
        return;
    }
    const int32_t width = a.Int(HorizontalSlot::kWidth);
    SignedLumaRow(in, width, out);
    BlurRow(GaussianCoefficientsOf(record), out, width);
}

void hGaussian_pixelY(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const HorizontalSlots a(args);
    float* out = HorizontalTarget(a, y);
    const void* record = HorizontalRecord(a, out);
    if (record == nullptr) {
        return;
    }
    const SourceRow in = SourceRowOf(a.Buffer(HorizontalSlot::kSource), y);
    const int32_t width = a.Int(HorizontalSlot::kWidth);
    // A refused layout leaves the float row unwritten, so the blur must not run on it.
    if (in.data == nullptr || !LumaRow(in.format, in.data, in.planeBytes, width, out)) {
        return;
    }
    BlurRow(GaussianCoefficientsOf(record), out, width);
}

void vGaussian_pixelY24_down(const std::vector<qv::parallel::KernelArg>& args, int32_t strip) {
    const VerticalSlots a(args);
    const Strip s = StripOf(a, strip);
    if (s.x1 > s.x0) {
        // Nothing is stored on the way down, because the floats are final only after the upward
        // pass.
        VerticalPass(
            a, s, [](int32_t n) { return n; }, [](int32_t, const float*) {});
    }
}

void vGaussian_pixelY24_up(const std::vector<qv::parallel::KernelArg>& args, int32_t strip) {
    const VerticalSlots a(args);
    const Strip s = StripOf(a, strip);
    if (s.x1 > s.x0) {
        VerticalPass(
            a, s, [&](int32_t n) { return s.height - 1 - n; },
            [&](int32_t y, const float* row) {
                // A missing 16-bit row skips just the store; the float pass goes on, as the rows
                // above still need this one.
                if (auto* out =
                        WritableRow<uint16_t>(a.Buffer(VerticalSlot::kWords), y, s.x1 * 2)) {
                    StoreTruncated(row, s.x0, s.x1, out);
                }
            });
    }
}

}  // namespace qv::filter::generic
