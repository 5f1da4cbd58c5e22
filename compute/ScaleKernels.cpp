/*
 * Halves and doubles images through loops over single rows, each wrapped in a kernel body that
 * fetches its arguments by slot and leaves the destination row alone when a check fails. The loops
 * sit in the unnamed namespace and are reached through RunRow, so the bodies and other callers
 * share one entry for each. Data passes from the first stage to the second only through the int32
 * scratch buffer, so the first stage must have finished the neighbouring rows before the second
 * reads them. The one-launch halving at the end avoids that dependency by giving each worker its
 * own three scratch rows, reused as it moves down the image.
 */
#include "compute/ScaleKernels.h"

#include <algorithm>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/SourceLayout.h"
#include "compute/YccPixel.h"
#include "foundation/RowPath.h"

namespace qv::filter::generic {

namespace {

// The three columns may coincide at a row's edge. A repeated column is then counted again, so an
// entry has a total weight of three everywhere and the later division by nine needs no edge case.
template <class Layout>
void StoreSum(const Layout& in, int64_t left, int64_t centre, int64_t right, int32_t* entry) {
    const Rgba l = in[left];
    const Rgba m = in[centre];
    const Rgba r = in[right];
    entry[0] = l.r + m.r + r.r;
    entry[1] = l.g + m.g + r.g;
    entry[2] = l.b + m.b + r.b;
    entry[3] = l.a + m.a + r.a;
}

// The 9-pixel mean, rounded in single precision and truncated toward zero.
inline int32_t MeanOfNine(int32_t total) {
    // Nine 16-bit values add up to at most 589815, below 2^24, so the conversion to float is
    // exact. A total of 13 gives 1.44 + 0.5 and becomes 1, while 14 gives 1.56 + 0.5 and becomes
    // 2.
    return static_cast<int32_t>(static_cast<float>(total) / 9.0f + 0.5f);
}

// One working pixel from the four 9-pixel means of an entry.
template <ReduceSource kSource>
void StoreMeans(const int32_t* m, uint16_t* out) {
    if constexpr (kSource == ReduceSource::kYcc) {
        // The means are already in the working space, so no matrix is applied. Only the alpha,
        // summed at twice its value, has to be halved.
        StoreYcc(out, m[0], m[1], m[2], m[3] >> 1);
    } else {
        constexpr SampleDepth kDepth =
            kSource == ReduceSource::kRgb8 ? SampleDepth::k8 : SampleDepth::k16;
        const int32_t r = MatrixInput<kDepth>(m[0]);
        const int32_t g = MatrixInput<kDepth>(m[1]);
        const int32_t b = MatrixInput<kDepth>(m[2]);
        // An 8-bit alpha is widened by 257 before halving, so 255 becomes 65535 and then 32767,
        // the same result as a full 16-bit alpha. The minimum holds any mean above 255 at that
        // value.
        const int32_t alpha =
            kDepth == SampleDepth::k8 ? std::min(m[3] * 257, 65535) >> 1 : m[3] >> 1;
        StoreYcc(out, LumaOf(r, g, b), CrOf(r, g, b), CbOf(r, g, b), alpha);
    }
}

template <ReduceSource kSource>
void ReduceRowsToYccAs(const int32_t* s0, const int32_t* s1, const int32_t* s2, int32_t width,
                       uint16_t* dst) {
    // Block by block: first the means over the sums as one flat array, which vectorises
    // without shuffles, then each pixel from its four means (the block stays in L1).
    constexpr int64_t kBlock = 256;
    // One block takes 256 x 4 values of 4 bytes, 4096 bytes of stack, whatever the image width.
    int32_t means[kBlock * kScratchValues];
    for (int64_t x0 = 0; x0 < width; x0 += kBlock) {
        // The last block may be short: a width of 600 is handled as 256, 256 and 88 pixels.
        const int64_t pixels = std::min<int64_t>(kBlock, width - x0);
        const int64_t i0 = x0 * kScratchValues;
        for (int64_t i = 0; i < pixels * kScratchValues; ++i) {
            means[i] = MeanOfNine(s0[i0 + i] + s1[i0 + i] + s2[i0 + i]);
        }
        for (int64_t x = 0; x < pixels; ++x) {
            StoreMeans<kSource>(means + x * kScratchValues, dst + (x0 + x) * kYccWords);
        }
    }
}

// The four values the doubling interpolates: signed Y, Cr, Cb and twice the alpha.
struct Quad {
    int32_t v[kScratchValues];
};

// The colour words are stored unsigned but hold signed values, so they are reinterpreted before
// any arithmetic. Alpha stays doubled during interpolation and is halved again only in
// StoreScaled.
inline Quad QuadOf(const uint16_t* p) {
    return {
        {SignedFirst(p), static_cast<int16_t>(p[2]), static_cast<int16_t>(p[3]), TwiceAlpha(p)}};
}

// A working pixel from four values that are `scale` times the pixel's values.
inline void StoreScaled(const int32_t* v, int32_t scale, uint16_t* dst) {
    // The division truncates toward zero. Alpha is divided while still doubled and shifted
    // afterwards, so the bit that doubling adds takes part in the interpolation.
    StoreYcc(dst, v[0] / scale, v[1] / scale, v[2] / scale, (v[3] / scale) >> 1);
}

// The taps come in as a callable type, so each choice gets its own loop with no test per value.
// They must return values already divided down to pixel scale, which is why StoreScaled is called
// with a scale of 1.
template <class Taps>
void EnlargeRowsAs(const int32_t* rm2, const int32_t* r0, const int32_t* r2, const int32_t* r4,
                   int32_t width, uint16_t* dst, Taps taps) {
    for (int64_t x = 0; x < width; ++x) {
        const int64_t i = x * kScratchValues;
        int32_t v[kScratchValues];
        for (int c = 0; c < kScratchValues; ++c) {
            v[c] = taps(rm2[i + c], r0[i + c], r2[i + c], r4[i + c]);
        }
        StoreScaled(v, 1, dst + x * kYccWords);
    }
}

// Bytes per scratch entry and per working pixel, used to state how long a row must be before it is
// written.
constexpr int64_t kEntryBytes = kScratchValues * 4;
constexpr int64_t kYccBytes = kYccWords * 2;

// The argument slots of the halving and doubling kernels (ScaleKernels.h). The two stage-1
// halving kernels take the source width and height in opposite orders.
enum class ReduceRgbStage1Slot : size_t {
    // An enumerator's position is the argument's index and kCount is the number of arguments
    // expected, so reordering or inserting a name changes what callers must pass.
    kSource,
    kScratch,
    kSourceHeight,
    kSourceWidth,
    kDestWidth,
    kExactHalf,
    kCount,
};
// Width and height are swapped against the RGB order. ReduceStage1 reads both by name, which lets
// one template serve the two kernels.
enum class ReduceYccStage1Slot : size_t {
    kSource,
    kScratch,
    kSourceWidth,
    kSourceHeight,
    kDestWidth,
    kExactHalf,
    kCount,
};
enum class ReduceRgbStage2Slot : size_t {
    kDest,
    kScratch,
    kSourceHeight,
    kDestWidth,
    kDestHeight,
    // Not read by the body, but it keeps the expected argument count at six.
    kUnused,
    kCount,
};
enum class ReduceYccStage2Slot : size_t {
    kDest,
    kScratch,
    kSourceHeight,
    kDestWidth,
    kDestHeight,
    kCount,
};
enum class ReduceRowsSlot : size_t {
    kSource,
    kDest,
    kScratch,
    kSourceWidth,
    kSourceHeight,
    kDestWidth,
    kDestHeight,
    kExactHalf,
    kSourceKind,
    kCount,
};
enum class EnlargeStage1Slot : size_t {
    kSource,
    kDest,
    kScratch,
    kMode,
    kSourceWidth,
    kSourceHeight,
    kDestWidth,
    kDestHeight,
    kCount,
};
enum class EnlargeStage2Slot : size_t {
    kDest,
    kScratch,
    kMode,
    kUnused,
    kSourceHeight,
    kDestWidth,
    kDestHeight,
    kCount,
};

template <typename Slot>
void ReduceStage1(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const KernelSlots<Slot> a(args);
    if (!a) {
        return;
    }
    const int32_t srcWidth = a.Int(Slot::kSourceWidth);
    const int32_t srcHeight = a.Int(Slot::kSourceHeight);
    // Without an exact half one more entry is made, and the scratch row must have room for it: a
    // destination width of 4 needs 5 entries, or 80 bytes, instead of 64. The second stage still
    // reads only the destination width.
    const int32_t entries = a.Int(Slot::kDestWidth) + (a.Int(Slot::kExactHalf) == 0 ? 1 : 0);
    if (y >= srcHeight || entries <= 0) {
        return;
    }
    const SourceRow in = SourceRowOf(a.Buffer(Slot::kSource), y);
    auto* sums = WritableRow<int32_t>(a.Buffer(Slot::kScratch), y, int64_t{entries} * kEntryBytes);
    if (in.data != nullptr && sums != nullptr) {
        ReduceRowSums(in.format, in.data, in.planeBytes, srcWidth, entries, sums);
    }
}

// The sums carry no record of the source's depth or colour space, so the calling body states it
// through `source`.
template <typename Slot>
void ReduceStage2(const std::vector<qv::parallel::KernelArg>& args, int32_t row,
                  ReduceSource source) {
    const KernelSlots<Slot> a(args);
    if (!a) {
        return;
    }
    const int32_t srcHeight = a.Int(Slot::kSourceHeight);
    const int32_t width = a.Int(Slot::kDestWidth);
    const int32_t dstHeight = a.Int(Slot::kDestHeight);
    if (row >= dstHeight || width <= 0) {
        return;
    }
    // Scratch rows at or past the source height hold no sums of this source (the scratch
    // may be larger, left over from a bigger level), so they are never read.
    const ReduceRows rows = ReduceRowsFor(row, srcHeight, dstHeight);
    // ReduceRowsFor gives its rows in ascending order, so testing the third covers all three. A
    // source height of 0 also ends here, since row 0 is then already past the end.
    if (rows.third >= srcHeight) {
        return;
    }
    const qv::parallel::xBuffer* scratch = a.Buffer(Slot::kScratch);
    const auto sumsOf = [&](int32_t r) {
        return reinterpret_cast<const int32_t*>(scratch != nullptr ? scratch->RowPointer(r)
                                                                   : nullptr);
    };
    const int32_t* s0 = sumsOf(rows.first);
    const int32_t* s1 = sumsOf(rows.second);
    const int32_t* s2 = sumsOf(rows.third);
    auto* out = WritableRow<uint16_t>(a.Buffer(Slot::kDest), row, int64_t{width} * kYccBytes);
    if (s0 != nullptr && s1 != nullptr && s2 != nullptr && out != nullptr) {
        ReduceRowsToYcc(source, s0, s1, s2, width, out);
    }
}

bool ReduceRowSumsLoop(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t srcWidth,
                       int32_t entries, int32_t* sums) {
    // The layout is chosen once for the row and the generic lambda is built for each layout, so
    // the loops hold no format test. An empty width or entry count writes nothing, but the result
    // still comes from the visitor.
    return VisitSourceLayout(format, src, planeBytes, [srcWidth, entries, sums](auto in) {
        // Locals: the stores through sums cannot change them, so the loops vectorise.
        const int64_t width = srcWidth;
        const int64_t n = entries;
        int32_t* const out = sums;
        // This test also protects what follows: `last` must not be negative, and std::clamp below
        // needs an upper bound of at least 1.
        if (width <= 0 || n <= 0) {
            return;
        }
        const int64_t last = width - 1;
        // Handles entries that reach over an edge. With a width of 5, entry 2 sums columns 3, 4
        // and 4, and an extra entry 3 sums column 4 three times.
        const auto clamped = [&](int64_t k) {
            const int64_t centre = std::min(2 * k, last);
            const int64_t right = std::min(centre + 1, last);
            const int64_t left = k == 0 ? 0 : std::min(2 * k - 1, last);
            StoreSum(in, left, centre, right, out + k * kScratchValues);
        };
        // Entries whose columns 2k - 1, 2k and 2k + 1 all lie inside the row need no
        // clamping; only the first entry and those at the right edge do.
        const int64_t inner = std::clamp<int64_t>(width / 2, 1, n);
        clamped(0);
        for (int64_t k = 1; k < inner; ++k) {
            StoreSum(in, 2 * k - 1, 2 * k, 2 * k + 1, out + k * kScratchValues);
        }
        for (int64_t k = inner; k < n; ++k) {
            clamped(k);
        }
    });
}

void ReduceRowsToYccLoop(ReduceSource source, const int32_t* s0, const int32_t* s1,
                         const int32_t* s2, int32_t width, uint16_t* dst) {
    // Turns the run-time source kind into a template argument once per row, so the pixel loop has
    // no branch on it.
    switch (source) {
        case ReduceSource::kRgb8:
            return ReduceRowsToYccAs<ReduceSource::kRgb8>(s0, s1, s2, width, dst);
        case ReduceSource::kRgb16:
            return ReduceRowsToYccAs<ReduceSource::kRgb16>(s0, s1, s2, width, dst);
        case ReduceSource::kYcc:
            return ReduceRowsToYccAs<ReduceSource::kYcc>(s0, s1, s2, width, dst);
    }
}

void EnlargeRowLoop(const uint16_t* src, int32_t srcWidth, bool linear, int32_t dstWidth,
                    int32_t* scratch, uint16_t* dst) {
    // Source column x makes destination columns 2x and 2x + 1, each tested against the destination
    // width because that may be odd. With 3 source and 5 destination columns, x = 2 writes column
    // 4 and skips column 5.
    for (int64_t x = 0; x < srcWidth; ++x) {
        const Quad here = QuadOf(src + x * kYccWords);
        if (2 * x < dstWidth) {
            int32_t* entry = scratch + 2 * x * kScratchValues;
            for (int c = 0; c < kScratchValues; ++c) {
                entry[c] = 64 * here.v[c];
            }
            if (dst) {
                StoreScaled(here.v, 1, dst + 2 * x * kYccWords);
            }
        }
        if (2 * x + 1 >= dstWidth) {
            continue;
        }
        int32_t* entry = scratch + (2 * x + 1) * kScratchValues;
        // The cubic reads columns x - 1 to x + 2, and these bounds keep all four inside the row. A
        // source width of 4 allows it only at x = 1; the other columns fall through to the linear
        // or the repeating branch.
        if (!linear && x >= 1 && x <= srcWidth - 3) {
            const Quad before = QuadOf(src + (x - 1) * kYccWords);
            const Quad next = QuadOf(src + (x + 1) * kYccWords);
            const Quad after = QuadOf(src + (x + 2) * kYccWords);
            for (int c = 0; c < kScratchValues; ++c) {
                // The weights -1, 9, 9, -1 add up to 16, and the factor 4 brings them to the scale
                // of 64 used by the other entries. Four values of 100 give 4 x (1800 - 200) =
                // 6400. The result can overshoot: 0, 100, 100, 0 gives 7200, stored as 112.
                entry[c] = 4 * (9 * (here.v[c] + next.v[c]) - before.v[c] - after.v[c]);
            }
        } else if (x + 1 < srcWidth) {
            const Quad next = QuadOf(src + (x + 1) * kYccWords);
            for (int c = 0; c < kScratchValues; ++c) {
                // The scratch entry keeps the fraction that the stored pixel loses: 10 and 11 give
                // 672, written as 10 to the destination but still 10.5 x 64 for the second stage.
                entry[c] = (64 * here.v[c] + 64 * next.v[c]) / 2;
            }
        } else {
            for (int c = 0; c < kScratchValues; ++c) {
                // The last source column has no right neighbour, so its odd column repeats it.
                entry[c] = 64 * here.v[c];
            }
        }
        if (dst) {
            StoreScaled(entry, 64, dst + (2 * x + 1) * kYccWords);
        }
    }
}

void EnlargeRowsBetweenLoop(EnlargeTaps taps, const int32_t* rm2, const int32_t* r0,
                            const int32_t* r2, const int32_t* r4, int32_t width, uint16_t* dst) {
    switch (taps) {
        case EnlargeTaps::kCubic:
            return EnlargeRowsAs(rm2, r0, r2, r4, width, dst,
                                 [](int32_t m2, int32_t a, int32_t b, int32_t p2) {
                                     // The entries are 64 times the pixel values and the taps add
                                     // up to 16, so the total divisor is 1024, written here as 8 /
                                     // 8192. Four entries of 6400 give 102400 x 8 / 8192 = 100.
                                     return (9 * (a + b) - m2 - p2) * 8 / 8192;
                                 });
        case EnlargeTaps::kLinear:
            // The divisor 128 combines the halving of two rows with the entries' scale of 64.
            return EnlargeRowsAs(
                rm2, r0, r2, r4, width, dst,
                [](int32_t, int32_t a, int32_t b, int32_t) { return (a + b) / 128; });
        case EnlargeTaps::kCopy:
            return EnlargeRowsAs(rm2, r0, r2, r4, width, dst,
                                 [](int32_t, int32_t a, int32_t, int32_t) { return a / 64; });
    }
}

}  // namespace

// RunRow is the shared build dispatch for row functions and takes the loop as a template argument.
// Callers should come through here rather than name the loop, so that they follow the same switch.
bool ReduceRowSums(int32_t format, const uint8_t* src, int64_t planeBytes, int32_t srcWidth,
                   int32_t entries, int32_t* sums) {
    return RunRow<ReduceRowSumsLoop>(format, src, planeBytes, srcWidth, entries, sums);
}

void ReduceRowsToYcc(ReduceSource source, const int32_t* s0, const int32_t* s1, const int32_t* s2,
                     int32_t width, uint16_t* dst) {
    RunRow<ReduceRowsToYccLoop>(source, s0, s1, s2, width, dst);
}

void EnlargeRow(const uint16_t* src, int32_t srcWidth, bool linear, int32_t dstWidth,
                int32_t* scratch, uint16_t* dst) {
    RunRow<EnlargeRowLoop>(src, srcWidth, linear, dstWidth, scratch, dst);
}

void EnlargeRowsBetween(EnlargeTaps taps, const int32_t* rm2, const int32_t* r0, const int32_t* r2,
                        const int32_t* r4, int32_t width, uint16_t* dst) {
    RunRow<EnlargeRowsBetweenLoop>(taps, rm2, r0, r2, r4, width, dst);
}

ReduceRows ReduceRowsFor(int32_t a, int32_t srcHeight, int32_t dstHeight) {
    // This test must come before the one for the last row: with a single destination row both
    // hold, and row 2a - 1 would be -1. Row 0 is counted twice, as column 0 is along a row.
    if (a == 0) {
        return {0, 0, srcHeight > 1 ? 1 : 0};
    }
    const int32_t above = 2 * a - 1;
    const int32_t centre = 2 * a < srcHeight ? 2 * a : above;
    // The last destination row counts the row above twice and does not read row 2a + 1. With 8
    // source and 4 destination rows, a = 3 gives 5, 5, 6.
    if (a == dstHeight - 1) {
        return {above, above, centre};
    }
    // When the source ends at the centre row, that row is repeated: 5 source rows, 4 destination
    // rows and a = 2 give 3, 4, 4.
    const int32_t below = 2 * a < srcHeight - 1 ? 2 * a + 1 : centre;
    return {above, centre, below};
}

void ScaleDown2Average2x_RGB2YCC_Stage1(const std::vector<qv::parallel::KernelArg>& args,
                                        int32_t y) {
    ReduceStage1<ReduceRgbStage1Slot>(args, y);
}

void ScaleDown2Average2x_YCC2YCC_Stage1(const std::vector<qv::parallel::KernelArg>& args,
                                        int32_t y) {
    ReduceStage1<ReduceYccStage1Slot>(args, y);
}

// Belongs after a first stage run on an 8-bit source. Sums of a 16-bit source look no different
// here and would be scaled as if they were 8-bit.
void ScaleDown2Average2x_RGB242YCC_Stage2(const std::vector<qv::parallel::KernelArg>& args,
                                          int32_t a) {
    ReduceStage2<ReduceRgbStage2Slot>(args, a, ReduceSource::kRgb8);
}

void ScaleDown2Average2x_RGB482YCC_Stage2(const std::vector<qv::parallel::KernelArg>& args,
                                          int32_t a) {
    ReduceStage2<ReduceRgbStage2Slot>(args, a, ReduceSource::kRgb16);
}

void ScaleDown2Average2x_YCC2YCC_Stage2(const std::vector<qv::parallel::KernelArg>& args,
                                        int32_t a) {
    ReduceStage2<ReduceYccStage2Slot>(args, a, ReduceSource::kYcc);
}

void ScaleUp2BicubicYCC_Stage1(const std::vector<qv::parallel::KernelArg>& args, int32_t a) {
    using enum EnlargeStage1Slot;
    const KernelSlots<EnlargeStage1Slot> slots(args);
    if (!slots) {
        return;
    }
    const int32_t srcWidth = slots.Int(kSourceWidth);
    const int32_t srcHeight = slots.Int(kSourceHeight);
    const int32_t dstWidth = slots.Int(kDestWidth);
    const int32_t dstHeight = slots.Int(kDestHeight);
    // A row equal to the source height is let through on purpose, for the repeated row handled
    // below.
    if (a < 0 || a > srcHeight || dstWidth <= 0) {
        return;
    }
    // Row a = source height exists only in a source buffer taller than the source; it
    // repeats the last source row into scratch row 2a, which stage 2 reads below the last row.
    const int32_t from = a < srcHeight ? a : a - 1;
    // Row a is looked up only to learn whether the buffer has it; the pixels are read from row
    // `from`.
    const auto* src = reinterpret_cast<const uint16_t*>(
        slots.Row(kSource, a) != nullptr ? slots.Row(kSource, from) : nullptr);
    auto* scratch =
        WritableRow<int32_t>(slots.Buffer(kScratch), 2 * a, int64_t{dstWidth} * kEntryBytes);
    // Destination row 2a must exist in the buffer even when it lies past the destination height
    // and will not be written.
    if (src == nullptr || scratch == nullptr || slots.Row(kDest, 2 * a) == nullptr) {
        return;
    }
    // A null `dst` tells EnlargeRow to fill the scratch row only. With 4 source and 8 destination
    // rows, a = 4 makes scratch row 8 and no destination row.
    uint16_t* dst = nullptr;
    if (2 * a < dstHeight) {
        dst = WritableRow<uint16_t>(slots.Buffer(kDest), 2 * a, int64_t{dstWidth} * kYccBytes);
        if (dst == nullptr) {
            return;
        }
    }
    EnlargeRow(src, srcWidth, slots.Int(kMode) == 1, dstWidth, scratch, dst);
}

void ScaleUp2BicubicYCC_Stage2(const std::vector<qv::parallel::KernelArg>& args, int32_t a) {
    using enum EnlargeStage2Slot;
    const KernelSlots<EnlargeStage2Slot> slots(args);
    if (!slots) {
        return;
    }
    const bool linear = slots.Int(kMode) == 1;
    const int32_t srcHeight = slots.Int(kSourceHeight);
    const int32_t width = slots.Int(kDestWidth);
    const int32_t height = slots.Int(kDestHeight);
    const int32_t r = 2 * a + 1;
    if (a < 0 || a > srcHeight || r >= height || width <= 0) {
        return;
    }
    const qv::parallel::xBuffer* scratch = slots.Buffer(kScratch);
    // Dereferences `scratch`, so it may be called only once the null test below has passed; the
    // order of the conditions there matters.
    const auto entriesOf = [&](int32_t row) {
        return reinterpret_cast<const int32_t*>(scratch->RowPointer(row));
    };
    auto* dst = WritableRow<uint16_t>(slots.Buffer(kDest), r, int64_t{width} * kYccBytes);
    // Scratch row r is checked for existence but its entries are not used: the interpolation reads
    // even rows only.
    if (dst == nullptr || scratch == nullptr || entriesOf(r) == nullptr) {
        return;
    }
    const int32_t* r0 = entriesOf(2 * a);
    if (r0 == nullptr) {
        return;
    }
    // The last destination row has no even row below it, so the row above is copied. It is passed
    // for all four taps because the copy uses just one of them.
    if (r == height - 1) {
        EnlargeRowsBetween(EnlargeTaps::kCopy, r0, r0, r0, r0, width, dst);
        return;
    }
    const int32_t* r2 = entriesOf(2 * a + 2);
    if (r2 == nullptr) {
        return;
    }
    if (linear) {
        EnlargeRowsBetween(EnlargeTaps::kLinear, r0, r0, r2, r2, width, dst);
        return;
    }
    // A missing outer row is replaced by the nearest inner one, so the weights still add up to 16.
    // This differs from the columns, which fall back to linear at the edges. Row 2a + 4 is r + 3,
    // hence the bound: with a height of 8, r = 3 reads row 6 and r = 5 repeats row 6 as its outer
    // tap.
    const int32_t* rm2 = a >= 1 ? entriesOf(2 * a - 2) : nullptr;
    const int32_t* r4 = r < height - 3 ? entriesOf(2 * a + 4) : nullptr;
    EnlargeRowsBetween(EnlargeTaps::kCubic, rm2 != nullptr ? rm2 : r0, r0, r2,
                       r4 != nullptr ? r4 : r2, width, dst);
}

qv::parallel::KernelRet ScaleDown2Average2x_Rows(const std::vector<qv::parallel::KernelArg>& args,
                                                 int32_t first, int32_t end,
                                                 qv::parallel::xcpu_device::KernelInfo info) {
    using enum ReduceRowsSlot;
    const KernelSlots<ReduceRowsSlot> a(args);
    // Every exit hands on the chunk's full range, whether or not all its rows were written.
    const qv::parallel::KernelRet range{first, end};
    if (!a) {
        return range;
    }
    const int32_t srcWidth = a.Int(kSourceWidth);
    const int32_t srcHeight = a.Int(kSourceHeight);
    const int32_t width = a.Int(kDestWidth);
    const int32_t dstHeight = a.Int(kDestHeight);
    const int32_t entries = width + (a.Int(kExactHalf) == 0 ? 1 : 0);
    const int32_t kind = a.Int(kSourceKind);
    // The kind is checked as an integer here, before it is cast to ReduceSource for the row loop.
    if (width <= 0 || srcHeight <= 0 || kind < static_cast<int32_t>(ReduceSource::kRgb8) ||
        kind > static_cast<int32_t>(ReduceSource::kYcc)) {
        return range;
    }
    // The worker's three sum rows and the source row each holds (-1: none yet).
    int32_t* sums[3] = {};
    int32_t held[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k) {
        // Thread 2 uses scratch rows 6, 7 and 8, so the buffer needs three rows for each thread
        // index that can occur. Workers then never share a row and need no lock.
        sums[k] = WritableRow<int32_t>(a.Buffer(kScratch), 3 * info.threadIndex + k,
                                       int64_t{entries} * kEntryBytes);
        if (sums[k] == nullptr) {
            return range;
        }
    }
    // The sums of source row r, made into a row that holds none of the rows still wanted.
    const auto sumsOf = [&](int32_t r, const ReduceRows& wanted) -> const int32_t* {
        // Looks for existing sums first. This also keeps a source row from being held twice, which
        // the search for a free row below relies on.
        for (int k = 0; k < 3; ++k) {
            if (held[k] == r) {
                return sums[k];
            }
        }
        for (int k = 0; k < 3; ++k) {
            // When r is not held, at most two other wanted rows can be, so one of the three is
            // free to overwrite. With 8 source and 4 destination rows, row 0 fills slots 0 and 1
            // with source rows 0 and 1. Row 1 then keeps source row 1, puts 2 over 0 and places 3
            // in slot 2.
            if (held[k] != wanted.first && held[k] != wanted.second && held[k] != wanted.third) {
                const SourceRow in = SourceRowOf(a.Buffer(kSource), r);
                if (in.data == nullptr ||
                    !ReduceRowSums(in.format, in.data, in.planeBytes, srcWidth, entries, sums[k])) {
                    return nullptr;
                }
                // Recorded only after the sums were made, so a failed attempt is not mistaken for
                // a held row later.
                held[k] = r;
                return sums[k];
            }
        }
        return nullptr;
    };
    for (int32_t row = first; row < end && row < dstHeight; ++row) {
        if ((row & 15) == 15 && qv::parallel::IsCancelled(info.cancel)) {
            break;
        }
        const ReduceRows rows = ReduceRowsFor(row, srcHeight, dstHeight);
        if (rows.third >= srcHeight) {
            continue;
        }
        const int32_t* s0 = sumsOf(rows.first, rows);
        // Each step runs only if the one before succeeded, so testing s2 alone covers all three.
        const int32_t* s1 = s0 != nullptr ? sumsOf(rows.second, rows) : nullptr;
        const int32_t* s2 = s1 != nullptr ? sumsOf(rows.third, rows) : nullptr;
        auto* out = WritableRow<uint16_t>(a.Buffer(kDest), row, int64_t{width} * kYccBytes);
        // A failure ends the whole chunk: the rows already made stay, and the rest are left
        // unwritten.
        if (s2 == nullptr || out == nullptr) {
            return range;
        }
        ReduceRowsToYcc(static_cast<ReduceSource>(kind), s0, s1, s2, width, out);
    }
    return range;
}

}  // namespace qv::filter::generic
