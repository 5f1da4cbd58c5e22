/*
 * Smooths a working-format image while keeping its edges, by a recursive bilateral filter, and
 * mixes two such images by weight. The filter has three phases on one work buffer: Recursive_BF_X
 * filters along rows, Recursive_BF_Y goes down the columns, and Recursive_BF_Z comes back up,
 * averages both vertical passes and writes the destination. All rows of X must be done before Y
 * starts, and all columns of Y before Z. Colour sums travel beside factors that pass through the
 * same recursion, and Z divides one by the other. CombineBilateral does not use the work buffer.
 */
#include "engines/portrait/RecursiveBilateralKernels.h"

#include <algorithm>
#include <cstdlib>

#include "compute/KernelSlots.h"
#include "compute/YccPixel.h"
#include "engines/portrait/PortraitColour.h"
#include "engines/portrait/SmoothingRows.h"

namespace vl {

namespace {

using qv::filter::KernelSlots;
using qv::filter::generic::UnpackPackedPixel;
using qv::parallel::KernelArg;
using smoothing::RowOf;
using smoothing::YccRowBytes;

// The largest distance is (4 x 65535) >> 6 = 4095, so the table covers every pair of 16-bit
// colours.
constexpr int kTableEntries = 4096;

Rgb16 RgbAt(const uint16_t* p) {
    const auto px = UnpackPackedPixel(p);
    return YccToRgb16(px.y, px.cr, px.cb);
}

// The range distance with one channel counted twice (red, or blue for the anti-causal
// pass along rows).
int32_t Distance(const Rgb16& a, const Rgb16& b, bool blueTwice) {
    const int32_t dr = std::abs(a.r - b.r);
    const int32_t dg = std::abs(a.g - b.g);
    const int32_t db = std::abs(a.b - b.b);
    // A red difference of 640 alone gives 1280 >> 6 = 20, or 10 with blueTwice.
    return std::min(((blueTwice ? 2 * db + dr : 2 * dr + db) + dg) >> 6, kTableEntries - 1);
}

// The work buffer's parts and the filter's constants for a width x height image.
struct Work {
    // p0 and p1 hold three floats per pixel, f0 and f1 one. X leaves its sums in p1 and its
    // factors in f0; Y writes the downward pass to p0 and f1. In Z, a and c take the current row
    // of the upward pass, b and d the row below it.
    float* p0 = nullptr;
    float* p1 = nullptr;
    float* f0 = nullptr;
    float* f1 = nullptr;
    float* a = nullptr;
    float* b = nullptr;
    float* c = nullptr;
    float* d = nullptr;
    const float* table = nullptr;
    float alpha = 0.0f;
    float beta = 0.0f;
    int64_t w = 0;
    int64_t h = 0;

    // WorkOf sets the pointers together after its checks, so these two stand for all.
    bool valid() const { return p0 != nullptr && table != nullptr; }
    float K(const Rgb16& x, const Rgb16& y, bool blueTwice = false) const {
        // A table value of 0 cuts the history off: with alpha 0.5 the sum is then 0.5 v and the
        // factor 0.5, and their quotient is v again.
        return alpha * table[Distance(x, y, blueTwice)];
    }
};

// The work record of a call from its alpha, width, height, channel count, work buffer and
// table slots; invalid when any is unusable.
template <typename Slot>
Work WorkOf(const KernelSlots<Slot>& arg) {
    Work work;
    const int32_t width = arg.Int(Slot::kWidth);
    const int32_t height = arg.Int(Slot::kHeight);
    const KernelArg& buffer = arg[Slot::kWork];
    const KernelArg& table = arg[Slot::kTable];
    if (width <= 0 || height <= 0 || arg.Int(Slot::kChannels) != 3 || buffer.buffer == nullptr ||
        table.buffer == nullptr || buffer.Data() == nullptr || table.Data() == nullptr) {
        return work;
    }
    const uint64_t wh = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height);
    // The image-sized parts take 3 + 3 + 1 + 1 floats per pixel, the row-sized ones as many per
    // column: 100 x 50 needs 40000 + 800 = 40800 floats.
    const uint64_t floats = 8 * wh + 8 * uint64_t{static_cast<uint32_t>(width)};
    if (buffer.buffer->GetSize() / sizeof(float) < floats ||
        table.buffer->GetSize() / sizeof(float) < kTableEntries) {
        return work;
    }
    auto* base = static_cast<float*>(buffer.Data());
    work.p0 = base;
    work.p1 = base + 3 * wh;
    work.f0 = base + 6 * wh;
    work.f1 = base + 7 * wh;
    work.a = base + 8 * wh;
    work.b = work.a + 3 * width;
    work.c = work.b + 3 * width;
    work.d = work.c + width;
    work.table = static_cast<const float*>(table.Data());
    work.alpha = arg.Float(Slot::kAlpha);
    work.beta = 1.0f - work.alpha;
    work.w = width;
    work.h = height;
    return work;
}

// Pixel x of every image row, or false when a row is missing.
bool ColumnPixels(const KernelArg& image, const Work& work, int32_t x,
                  std::vector<const uint16_t*>& column) {
    column.resize(static_cast<size_t>(work.h));
    for (int64_t y = 0; y < work.h; ++y) {
        const auto* row =
            RowOf<const uint16_t>(image, y, YccRowBytes(static_cast<int32_t>(work.w)));
        // One missing row drops the whole column, since the recursion needs each row's neighbour.
        if (row == nullptr) {
            return false;
        }
        column[y] = row + 4 * int64_t{x};
    }
    return true;
}

}  // namespace

// The order is the argument order. kP and kQ serve only in a comparison with each other.
enum class CombineBilateralSlot : size_t {
    kImageA,
    kImageB,
    kDestination,
    kWidth,
    kHeight,
    kP,
    kQ,
    kWeight1,
    kWeight2,
    kCount
};

void CombineBilateral(const std::vector<KernelArg>& args, int32_t y) {
    using enum CombineBilateralSlot;
    const KernelSlots<CombineBilateralSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    const auto* a = RowOf<const uint16_t>(arg[kImageA], y, YccRowBytes(width));
    const auto* b = RowOf<const uint16_t>(arg[kImageB], y, YccRowBytes(width));
    auto* out = RowOf<uint16_t>(arg[kDestination], y, YccRowBytes(width));
    if (a == nullptr || b == nullptr || out == nullptr) {
        return;
    }
    // When this holds, Y follows kWeight1 like the chroma and kWeight2 has no effect; otherwise Y
    // is mixed by kWeight2 alone.
    const bool lumaWithChroma = arg.Int(kP) <= arg.Int(kQ);
    // A weight of 4096 becomes 4095, 2048 becomes 2047 and 1 becomes 0.
    const int64_t t1 = (int64_t{arg.Int(kWeight1)} * 4095) >> 12;
    const int64_t t2 = (int64_t{arg.Int(kWeight2)} * 4095) >> 12;
    for (int32_t x = 0; x < width; ++x) {
        const auto pa = UnpackPackedPixel(a + 4 * int64_t{x});
        const auto pb = UnpackPackedPixel(b + 4 * int64_t{x});
        int64_t ly = pa.y;
        int64_t cr = pa.cr;
        int64_t cb = pa.cb;
        if (t1 != 0) {
            // The shares add up to 4095 but the shift divides by 4096, so two equal inputs of 1000
            // give 4095000 >> 12 = 999. With t1 = 0 the step is skipped and image A's chroma stays
            // exact.
            cr = (pa.cr * (4095 - t1) + pb.cr * t1) >> 12;
            cb = (pa.cb * (4095 - t1) + pb.cb * t1) >> 12;
            if (lumaWithChroma) {
                ly = (pa.y * (4095 - t1) + pb.y * t1) >> 12;
            }
        }
        if (t2 != 0 && !lumaWithChroma) {
            ly = (ly * (4095 - t2) + pb.y * t2) >> 12;
        }
        uint16_t* o = out + 4 * int64_t{x};
        // Alpha comes from image A alone. It is read before the first store, as both pixels were,
        // so the destination may be either input.
        const uint16_t alpha = a[4 * int64_t{x} + 1] & 0x7FFF;
        // Y is split into magnitude and sign: -300 with alpha 0x7FFF is stored as 300 and 0xFFFF.
        o[0] = static_cast<uint16_t>(std::min<int64_t>(std::llabs(ly), 0xFFFF));
        o[1] = static_cast<uint16_t>(alpha | (ly < 0 ? 0x8000 : 0));
        o[2] = static_cast<uint16_t>(smoothing::SaturateInt16(cr));
        o[3] = static_cast<uint16_t>(smoothing::SaturateInt16(cb));
    }
}

// X and Y share this list. The unread slots keep the later ones at their argument positions.
enum class RecursiveRowSlot : size_t {
    kImage,
    kUnreadFloat1,
    kUnreadFloat2,
    kAlpha,
    kWidth,
    kHeight,
    kChannels,
    kWork,
    kTable,
    kCount
};

// Runs along the row in both directions and leaves the mean of the two passes in p1 and f0, still
// undivided. It writes only row y of these, so rows can run in any order.
void Recursive_BF_X(const std::vector<KernelArg>& args, int32_t y) {
    using enum RecursiveRowSlot;
    const KernelSlots<RecursiveRowSlot> arg(args);
    if (!arg) {
        return;
    }
    const Work work = WorkOf(arg);
    if (!work.valid() || y < 0 || y >= work.h) {
        return;
    }
    const auto* row =
        RowOf<const uint16_t>(arg[kImage], y, YccRowBytes(static_cast<int32_t>(work.w)));
    if (row == nullptr) {
        return;
    }
    float* p1 = work.p1 + 3 * work.w * y;
    float* f0 = work.f0 + work.w * y;
    const auto colour = [&](int64_t x) { return RgbAt(row + 4 * x); };
    Rgb16 previous = colour(0);
    p1[0] = static_cast<float>(previous.r);
    p1[1] = static_cast<float>(previous.g);
    p1[2] = static_cast<float>(previous.b);
    f0[0] = 1.0f;
    for (int64_t x = 1; x < work.w; ++x) {
        const Rgb16 c = colour(x);
        const float k = work.K(previous, c);
        const float v[3] = {static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b)};
        for (int ch = 0; ch < 3; ++ch) {
            // With beta 0.5, k 0.25, colour 200 and a first pixel of 100, the sum is 125 and the
            // factor 0.75; their quotient, 166.7, lies between the two colours.
            p1[3 * x + ch] = work.beta * v[ch] + k * p1[3 * (x - 1) + ch];
        }
        f0[x] = work.beta + k * f0[x - 1];
        previous = c;
    }
    const int64_t last = work.w - 1;
    Rgb16 next = colour(last);
    // The leftward pass keeps its own state in run and factor, because p1 and f0 are overwritten
    // with the averages.
    float run[3] = {static_cast<float>(next.r), static_cast<float>(next.g),
                    static_cast<float>(next.b)};
    float factor = 1.0f;
    for (int ch = 0; ch < 3; ++ch) {
        p1[3 * last + ch] = (p1[3 * last + ch] + run[ch]) / 2.0f;
    }
    f0[last] = (f0[last] + 1.0f) / 2.0f;
    for (int64_t x = last - 1; x >= 0; --x) {
        const Rgb16 c = colour(x);
        const float k = work.K(next, c, true);
        const float v[3] = {static_cast<float>(c.r), static_cast<float>(c.g),
                            static_cast<float>(c.b)};
        for (int ch = 0; ch < 3; ++ch) {
            run[ch] = work.beta * v[ch] + k * run[ch];
            p1[3 * x + ch] = (p1[3 * x + ch] + run[ch]) / 2.0f;
        }
        factor = work.beta + k * factor;
        f0[x] = (f0[x] + factor) / 2.0f;
        next = c;
    }
    // The downward pass starts from row 0; this call is the one that has it complete.
    if (y == 0) {
        std::copy(p1, p1 + 3 * work.w, work.p0);
        std::copy(f0, f0 + work.w, work.f1);
    }
}

// Filters the results of X down column x, with weights taken from the unfiltered image. A single
// row has nothing to carry down, and Z then needs no seed.
void Recursive_BF_Y(const std::vector<KernelArg>& args, int32_t x) {
    using enum RecursiveRowSlot;
    const KernelSlots<RecursiveRowSlot> arg(args);
    if (!arg) {
        return;
    }
    const Work work = WorkOf(arg);
    std::vector<const uint16_t*> column;
    if (!work.valid() || x < 0 || x >= work.w || work.h < 2 ||
        !ColumnPixels(arg[kImage], work, x, column)) {
        return;
    }
    for (int64_t y = 1; y < work.h; ++y) {
        const float k = work.K(RgbAt(column[y - 1]), RgbAt(column[y]));
        const int64_t i = work.w * y + x;
        const int64_t above = i - work.w;
        for (int ch = 0; ch < 3; ++ch) {
            work.p0[3 * i + ch] = work.beta * work.p1[3 * i + ch] + k * work.p0[3 * above + ch];
        }
        work.f1[i] = work.beta * work.f0[i] + k * work.f1[above];
    }
    // The last row of X's result seeds the upward pass, as row 0 seeded the downward one. Z
    // overwrites these seeds, so Y must run again before another Z.
    const int64_t last = work.w * (work.h - 1) + x;
    work.d[x] = work.f0[last];
    for (int ch = 0; ch < 3; ++ch) {
        work.b[3 * x + ch] = work.p1[3 * last + ch];
    }
}

// The destination in second place shifts the later slots by one, so Z has its own list; WorkOf
// finds its slots by name in either.
enum class RecursiveColumnSlot : size_t {
    kImage,
    kDestination,
    kUnreadFloat1,
    kUnreadFloat2,
    kAlpha,
    kWidth,
    kHeight,
    kChannels,
    kWork,
    kTable,
    kCount
};

void Recursive_BF_Z(const std::vector<KernelArg>& args, int32_t x) {
    using enum RecursiveColumnSlot;
    const KernelSlots<RecursiveColumnSlot> arg(args);
    if (!arg) {
        return;
    }
    const Work work = WorkOf(arg);
    std::vector<const uint16_t*> column;
    if (!work.valid() || x < 0 || x >= work.w || !ColumnPixels(arg[kImage], work, x, column)) {
        return;
    }
    const auto width = static_cast<int32_t>(work.w);
    const auto out = [&](int64_t y) {
        auto* row = RowOf<uint16_t>(arg[kDestination], y, YccRowBytes(width));
        return row != nullptr ? row + 4 * int64_t{x} : nullptr;
    };
    // The top and bottom rows are copied unfiltered. At height 1 they are the same row and the
    // loop below does not run.
    for (const int64_t y : {int64_t{0}, work.h - 1}) {
        if (uint16_t* o = out(y)) {
            std::copy(column[y], column[y] + 4, o);
        }
    }
    for (int64_t y = work.h - 2; y >= 1; --y) {
        // Image row y + 1 is read after destination row y + 1 was written, so the two images must
        // not share storage, or the weight would use filtered colours.
        const float k = work.K(RgbAt(column[y + 1]), RgbAt(column[y]));
        const int64_t i = work.w * y + x;
        const float f = work.beta * work.f0[i] + k * work.d[x];
        work.c[x] = f;
        // The factor must be averaged before the division below uses it. Sums of 120 and 180 with
        // factors 0.7 and 0.8 give 150 / 0.75 = 200.
        work.f1[i] = (work.f1[i] + f) / 2.0f;
        int32_t rgb[3];
        for (int ch = 0; ch < 3; ++ch) {
            const float v = work.beta * work.p1[3 * i + ch] + k * work.b[3 * x + ch];
            work.a[3 * x + ch] = v;
            work.p0[3 * i + ch] = (work.p0[3 * i + ch] + v) / 2.0f / work.f1[i];
            rgb[ch] = smoothing::TruncInto(work.p0[3 * i + ch], 0, 65535);
        }
        // A missing destination row skips only the store; the recursion goes on to the rows above.
        if (uint16_t* o = out(y)) {
            qv::filter::generic::StoreYcc(o, qv::filter::generic::LumaOf(rgb[0], rgb[1], rgb[2]),
                                          qv::filter::generic::CrOf(rgb[0], rgb[1], rgb[2]),
                                          qv::filter::generic::CbOf(rgb[0], rgb[1], rgb[2]), 0);
        }
        // The current row becomes the row below for the next step, so this has to follow the last
        // use of b and d.
        std::copy(work.a + 3 * x, work.a + 3 * x + 3, work.b + 3 * x);
        work.d[x] = work.c[x];
    }
}

}  // namespace vl
