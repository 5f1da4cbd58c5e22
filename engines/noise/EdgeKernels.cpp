#include "engines/noise/EdgeKernels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "compute/KernelSlots.h"
#include "compute/RowPath.h"
#include "engines/noise/TableArg.h"
#include "engines/noise/WorkingPixel.h"

namespace qv::filter::processor::dm {

namespace {

constexpr int kDiamond[8][2] = {{0, -2}, {-1, -1}, {1, -1}, {-2, 0},
                                {2, 0},  {-1, 1},  {1, 1},  {0, 2}};
// The first neighbour (dx, dy) of each direction code's pair; the second is (-dx, -dy).
constexpr int kPairs[9][2] = {{0, 0}, {2, 0},  {2, 1},  {2, 2}, {1, 2},
                              {0, 2}, {-1, 2}, {-2, 2}, {-2, 1}};
constexpr int64_t kUnusableCost = 134217727;
constexpr int64_t kCostCap = 2147483647;

const uint16_t* Words(const uint8_t* row) {
    return reinterpret_cast<const uint16_t*>(row);
}

// Rows y - 2 .. y + 2 of a working image, a missing row replaced by the nearer one toward y.
std::array<const uint8_t*, 5> Window5(const qv::parallel::KernelArg& image, int32_t y) {
    std::array<const uint8_t*, 5> rows{};
    rows[2] = image.RowPointer(y);
    rows[1] = image.RowPointer(y - 1);
    rows[3] = image.RowPointer(y + 1);
    rows[1] = rows[1] != nullptr ? rows[1] : rows[2];
    rows[3] = rows[3] != nullptr ? rows[3] : rows[2];
    rows[0] = image.RowPointer(y - 2);
    rows[4] = image.RowPointer(y + 2);
    rows[0] = rows[0] != nullptr ? rows[0] : rows[1];
    rows[4] = rows[4] != nullptr ? rows[4] : rows[3];
    return rows;
}

// Channel c of a row of working pixels, and whether each pixel's alpha field is non-zero.
void UnpackChannelLoop(const uint16_t* words, int c, size_t w, int32_t* __restrict value,
                       uint8_t* __restrict usable) {
    for (size_t x = 0; x < w; ++x) {
        const uint16_t* p = words + 4 * x;
        value[x] = c == 0 ? generic::SignedFirst(p) : static_cast<int16_t>(p[1 + c]);
        usable[x] = AlphaField(p) != 0;
    }
}

// Channel c of rows y - 2 .. y + 2, unpacked once per row, with two columns of padding at
// each side: a missing row, a pixel of alpha 0 and the padding are unusable neighbours.
struct ChannelWindow {
    std::vector<int32_t> value;
    std::vector<uint8_t> usable;
    size_t stride = 0;

    void Load(const std::array<const uint8_t*, 5>& rows, int32_t width, int c) {
        stride = static_cast<size_t>(width) + 4;
        value.resize(5 * stride);
        usable.resize(5 * stride);
        for (size_t r = 0; r < 5; ++r) {
            int32_t* v = &value[r * stride];
            uint8_t* u = &usable[r * stride];
            if (rows[r] == nullptr) {
                std::fill(v, v + stride, 0);
                std::fill(u, u + stride, 0);
                continue;
            }
            for (size_t pad : {size_t{0}, size_t{1}, stride - 2, stride - 1}) {
                v[pad] = 0;
                u[pad] = 0;
            }
            generic::RunRow<UnpackChannelLoop>(Words(rows[r]), c, static_cast<size_t>(width), v + 2,
                                               u + 2);
        }
    }
};

// Per column of the middle row of a channel window, the direction code of least cost, a
// lower code winning ties: each code's cost is the sum over its two neighbours of
// ((centre - neighbour) >> 1)^2, or kUnusableCost for an unusable one; code 1's is capped.
void BestDirectionLoop(const int32_t* value, const uint8_t* usable, size_t stride, size_t w,
                       int64_t* __restrict best, uint8_t* __restrict code) {
    const size_t centre = 2 * stride + 2;
    const int32_t* v = value + centre;
    for (uint8_t k = 1; k <= 8; ++k) {
        const ptrdiff_t offset = kPairs[k][1] * static_cast<ptrdiff_t>(stride) + kPairs[k][0];
        const int32_t* a = v + offset;
        const int32_t* b = v - offset;
        const uint8_t* usableA = usable + centre + offset;
        const uint8_t* usableB = usable + centre - offset;
        for (size_t x = 0; x < w; ++x) {
            const int64_t da = (v[x] - a[x]) >> 1;
            const int64_t db = (v[x] - b[x]) >> 1;
            const int64_t cost = (usableA[x] != 0 ? da * da : kUnusableCost) +
                                 (usableB[x] != 0 ? db * db : kUnusableCost);
            if (k == 1) {
                best[x] = std::min(cost, kCostCap);
                code[x] = 1;
            } else {
                const bool lower = cost < best[x];
                best[x] = lower ? cost : best[x];
                code[x] = lower ? k : code[x];
            }
        }
    }
}

// Per column of the middle row, the largest |difference| between its channel value and its
// usable neighbours on the diamond (0 without one), and whether it has one. An unusable
// neighbour counts as a difference of 0, which never raises the maximum.
void DiamondMaxLoop(const int32_t* value, const uint8_t* usable, size_t stride, int32_t width,
                    int32_t* __restrict largest, uint8_t* __restrict any) {
    const auto w = static_cast<size_t>(width);
    const size_t centre = 2 * stride + 2;
    const int32_t* v = value + centre;
    std::fill(largest, largest + w, 0);
    std::fill(any, any + w, 0);
    for (const auto& d : kDiamond) {
        const ptrdiff_t offset = d[1] * static_cast<ptrdiff_t>(stride) + d[0];
        const int32_t* n = v + offset;
        const uint8_t* u = usable + centre + offset;
        for (size_t x = 0; x < w; ++x) {
            const int32_t diff = v[x] - n[x];
            const int32_t magnitude = diff < 0 ? -diff : diff;
            largest[x] = std::max(largest[x], u[x] != 0 ? magnitude : 0);
            any[x] |= u[x];
        }
    }
}

}  // namespace

int32_t EdgeStrength(int64_t delta, int64_t t) {
    if (t < 1) {
        return 255;
    }
    return static_cast<int32_t>(std::min<int64_t>(std::llabs(delta) * 65280 / (t * 256 + 1), 255));
}

int32_t DespeckleThreshold(int32_t level) {
    return level == 0 ? 63 : 255 / (level / 2 + 4);
}

void EdgeDetector(const Args& args, int32_t y) {
    using enum EdgeDetectorSlot;
    const KernelSlots<EdgeDetectorSlot> a(args);
    if (!a) {
        return;
    }
    const int32_t level = a.Int(kLevel);
    const int32_t width = a.Int(kWidth);
    const uint8_t* centreRow = a.Row(kLevelImage, y);
    uint8_t* edge = a.Row(kEdge, y);
    const TableView table = ViewTable(a[kEdgeTable]);
    if (level > 8 || centreRow == nullptr || edge == nullptr ||
        (level < 6 && !table.Covers(level))) {
        return;
    }
    uint8_t* edge2 = a.Row(kEdge2, y);
    const uint8_t* coarser = level == 0 ? a.Row(kCoarserEdge, y / 2) : nullptr;
    const std::array<const uint8_t*, 5> rows = Window5(a[kLevelImage], y);
    // Strengths grow with the difference, so the largest difference of each channel gives
    // its largest strength; the running chroma maxima that also take the luma maximum /
    // (L + 1) end at max(largest chroma strength, final luma maximum / (L + 1)).
    const int channels = level > 0 ? 3 : 1;
    thread_local ChannelWindow windows[3];
    thread_local std::vector<int32_t> largest[3];
    thread_local std::vector<uint8_t> usable;
    usable.resize(static_cast<size_t>(width));
    for (int c = 0; c < channels; ++c) {
        ChannelWindow& window = windows[c];
        window.Load(rows, width, c);
        largest[c].resize(static_cast<size_t>(width));
        generic::RunRow<DiamondMaxLoop>(window.value.data(), window.usable.data(), window.stride,
                                        width, largest[c].data(), usable.data());
    }
    for (int32_t x = 0; x < width; ++x) {
        int64_t t[3] = {0, 0, 0};
        if (level < 6) {
            const TableRecord* row = table.At(
                level, windows[0].value[2 * windows[0].stride + 2 + static_cast<size_t>(x)]);
            for (int k = 0; k < 3; ++k) {
                t[k] = 2 * int64_t{(*row)[static_cast<size_t>(k)]};
            }
        }
        int32_t maxY = 0, maxCr = 0, maxCb = 0;
        const auto at = static_cast<size_t>(x);
        if (usable[at] != 0) {
            maxY = EdgeStrength(largest[0][at], t[0]);
            if (level > 0) {
                maxCr = std::max(EdgeStrength(largest[1][at], t[1]), maxY / (level + 1));
                maxCb = std::max(EdgeStrength(largest[2][at], t[2]), maxY / (level + 1));
            }
        }
        if (coarser != nullptr) {
            maxY = (3 * maxY + coarser[4 * (x / 2)]) >> 2;
        }
        uint8_t* e = edge + 4 * x;
        e[0] = static_cast<uint8_t>(maxY);
        e[1] = static_cast<uint8_t>(maxCr);
        e[2] = static_cast<uint8_t>(maxCb);
        e[3] = 0;
        if (edge2 != nullptr) {
            std::copy(e, e + 4, edge2 + 4 * x);
        }
    }
}

namespace {

// Bit c of loud[x] says channel c of the row exceeds t at x; wide[x] ORs columns x - 3 ..
// x + 3 (for x = 3 .. width - 4).
void LoudRowLoop(const uint8_t* p, int32_t t, int channels, size_t w, uint8_t* loud,
                 uint8_t* wide) {
    for (size_t x = 0; x < w; ++x) {
        uint8_t bits = static_cast<uint8_t>(p[4 * x] > t);
        if (channels == 3) {
            bits |= static_cast<uint8_t>((p[4 * x + 1] > t) << 1);
            bits |= static_cast<uint8_t>((p[4 * x + 2] > t) << 2);
        }
        loud[x] = bits;
    }
    for (size_t x = 3; x + 3 < w; ++x) {
        wide[x] = loud[x - 3] | loud[x - 2] | loud[x - 1] | loud[x] | loud[x + 1] | loud[x + 2] |
                  loud[x + 3];
    }
}

// One window row offset: the ring of the window around each column x = 3 .. width - 4 is
// the wide flags of its top and bottom rows and the flags of columns x - 3 and x + 3 on the
// five rows between (loud, one row after another); each channel's least factor takes 4 when
// the channel is loud on the ring, else 2 for luma and 1 for chroma, and nothing when the
// ring is loud in every channel.
void RingLoop(const uint8_t* loud, const uint8_t* wideTop, const uint8_t* wideBottom, size_t w,
              int channels, uint8_t all, uint8_t* __restrict side, uint8_t* __restrict least) {
    for (size_t x = 0; x < w; ++x) {
        side[x] = loud[x] | loud[w + x] | loud[2 * w + x] | loud[3 * w + x] | loud[4 * w + x];
    }
    for (int c = 0; c < channels; ++c) {
        const uint8_t quiet = c == 0 ? 2 : 1;
        uint8_t* l = least + static_cast<size_t>(c) * w;
        for (size_t x = 3; x + 4 <= w; ++x) {
            const uint8_t ring = wideTop[x] | wideBottom[x] | side[x - 3] | side[x + 3];
            const uint8_t f = (ring >> c) & 1 ? 4 : quiet;
            l[x] = ring != all ? std::min(l[x], f) : l[x];
        }
    }
}

// Channel c of pixels 1 .. width - 2: min(destination, source x f >> 2) with f the least
// factor of columns x - 2 .. x + 2 within 3 .. width - 4.
void ShrinkLoop(const uint8_t* least, const uint8_t* src, size_t w, int c, uint8_t* dst) {
    const auto shrink = [&](size_t px, uint8_t f) {
        uint8_t& d = dst[4 * px + static_cast<size_t>(c)];
        d = static_cast<uint8_t>(
            std::min<int32_t>(d, (src[4 * px + static_cast<size_t>(c)] * f) >> 2));
    };
    const auto clipped = [&](size_t px) {
        const size_t first = std::max<size_t>(px, 5) - 2;
        const size_t last = std::min(px + 2, w - 4);
        uint8_t f = 4;
        for (size_t x = first; x <= last; ++x) {
            f = std::min(f, least[x]);
        }
        shrink(px, f);
    };
    const size_t inner = std::min<size_t>(5, w - 1);
    const size_t innerEnd = std::max(inner, w >= 6 ? w - 5 : 0);
    for (size_t px = 1; px < inner; ++px) {
        clipped(px);
    }
    for (size_t px = inner; px < innerEnd; ++px) {
        shrink(px,
               std::min({least[px - 2], least[px - 1], least[px], least[px + 1], least[px + 2]}));
    }
    for (size_t px = innerEnd; px + 1 < w; ++px) {
        clipped(px);
    }
}

}  // namespace

void Despeckle(const Args& args, int32_t y) {
    using enum EdgePassSlot;
    const KernelSlots<EdgePassSlot> a(args);
    if (!a) {
        return;
    }
    const int32_t level = a.Int(kLevel);
    const int32_t width = a.Int(kWidth);
    const int32_t height = a.Int(kHeight);
    const uint8_t* src = a.Row(kSource, y);
    uint8_t* dst = a.Row(kDest, y);
    if (y < 1 || y > height - 2 || src == nullptr || dst == nullptr || width < 1) {
        return;
    }
    std::copy(src, src + 4 * int64_t{width}, dst);
    if (width < 7) {
        return;
    }
    const int32_t t = DespeckleThreshold(level);
    const int channels = level == 0 ? 1 : 3;
    const uint8_t all = level == 0 ? 1 : 7;
    // Per row of the windows (y - 5 .. y + 5) the loud and wide flags of LoudRowLoop; a
    // window's ring is then the wide flags of its top and bottom rows and the flags of
    // columns x - 3 and x + 3 on the rows between.
    thread_local std::vector<uint8_t> loud, wide, side;
    const auto w = static_cast<size_t>(width);
    loud.resize(11 * w);
    wide.resize(11 * w);
    side.resize(w);
    bool present[11];
    for (int r = 0; r < 11; ++r) {
        const int32_t row = y - 5 + r;
        const uint8_t* p = row >= 0 && row < height ? a.Row(kSource, row) : nullptr;
        present[r] = p != nullptr;
        uint8_t* l = &loud[static_cast<size_t>(r) * w];
        if (p == nullptr) {
            std::fill(l, l + w, 0);
            continue;
        }
        generic::RunRow<LoudRowLoop>(p, t, channels, w, l, &wide[static_cast<size_t>(r) * w]);
    }
    // Every change is min(destination, source x f >> 2) with f = 4 (no change) for a channel
    // that is loud on the ring or in a window whose ring is loud in every channel, else 2 for
    // luma and 1 for chroma. The product grows with f, so each pixel takes the smallest f of
    // the windows around the columns x - 2 .. x + 2 that reach it: per column the smallest f
    // over the five windows (least[c][x]), then the smallest over five columns.
    thread_local std::vector<uint8_t> least;
    least.assign(3 * w, 4);
    for (int k = -2; k <= 2; ++k) {
        const int top = 2 - k;  // index of row y - 3 - k
        const int bottom = 8 - k;
        if (!present[top] || !present[bottom]) {
            continue;
        }
        generic::RunRow<RingLoop>(
            &loud[static_cast<size_t>(top + 1) * w], &wide[static_cast<size_t>(top) * w],
            &wide[static_cast<size_t>(bottom) * w], w, channels, all, side.data(), least.data());
    }
    for (int c = 0; c < channels; ++c) {
        generic::RunRow<ShrinkLoop>(&least[static_cast<size_t>(c) * w], src, w, c, dst);
    }
}

void BlurEdges(const Args& args, int32_t y) {
    using enum EdgePassSlot;
    const KernelSlots<EdgePassSlot> a(args);
    if (!a) {
        return;
    }
    const int32_t level = a.Int(kLevel);
    const int32_t width = a.Int(kWidth);
    const int32_t height = a.Int(kHeight);
    const uint8_t* mid = a.Row(kSource, y);
    uint8_t* dst = a.Row(kDest, y);
    if (y < 1 || y > height - 2 || mid == nullptr || dst == nullptr || width < 3) {
        return;
    }
    const uint8_t* above = a.Row(kSource, y - 1);
    const uint8_t* below = a.Row(kSource, y + 1);
    above = above != nullptr ? above : mid;
    below = below != nullptr ? below : mid;
    const int blurred = level >= 3 ? 3 : 1;
    for (int32_t x = 1; x <= width - 2; ++x) {
        for (int c = 0; c < 3; ++c) {
            if (c >= blurred) {
                dst[4 * x + c] = mid[4 * x + c];
                continue;
            }
            int32_t sum = 0;
            for (const uint8_t* row : {above, mid, below}) {
                sum += row[4 * (x - 1) + c] + row[4 * x + c] + row[4 * (x + 1) + c];
            }
            dst[4 * x + c] = static_cast<uint8_t>(std::min(255, sum / 9));
        }
    }
}

void GetGradientTempBuffer(const Args& args, int32_t y) {
    using enum GradientSlot;
    const KernelSlots<GradientSlot> a(args);
    if (!a) {
        return;
    }
    const int32_t level = a.Int(kLevel);
    const int32_t width = a.Int(kWidth);
    const uint8_t* centreRow = a.Row(kLevelImage, y);
    const uint8_t* edge = a.Row(kEdge, y);
    uint8_t* out = a.Row(kGradTmp, y);
    if (centreRow == nullptr || edge == nullptr || a.Row(kGrad, y) == nullptr || out == nullptr ||
        width < 1) {
        return;
    }
    // Rows outside the image stay null: their neighbours are unusable.
    std::array<const uint8_t*, 5> rows{};
    for (int k = 0; k < 5; ++k) {
        rows[static_cast<size_t>(k)] = a.Row(kLevelImage, y - 2 + k);
    }
    thread_local ChannelWindow window;
    thread_local std::vector<int64_t> cost;
    thread_local std::vector<uint8_t> codes[3];
    const auto w = static_cast<size_t>(width);
    cost.resize(w);
    const int channels = level > 0 ? 3 : 1;
    for (int c = 0; c < channels; ++c) {
        window.Load(rows, width, c);
        codes[c].resize(w);
        generic::RunRow<BestDirectionLoop>(window.value.data(), window.usable.data(), window.stride,
                                           w, cost.data(), codes[c].data());
    }
    for (size_t x = 0; x < w; ++x) {
        const uint8_t* e = edge + 4 * x;
        uint8_t* o = out + 4 * x;
        const uint8_t codeY = e[0] < 2 ? 0 : codes[0][x];
        o[0] = codeY;
        o[1] = codeY;
        o[2] = codeY;
        if (codeY == 0 && level > 0) {
            o[1] = e[1] < 2 ? 0 : codes[1][x];
            o[2] = e[2] < 2 ? 0 : codes[2][x];
        }
    }
}

namespace {

// Votes of codes 1 .. 4 (low word) and 5 .. 8 (high word) counted in eight-bit fields, at
// most 2 x 9 + 16 = 34 a code; code 0 (which never wins) and codes above 8 vote for nothing.
uint32_t LowVote(uint8_t code) {
    return code - 1u < 4u ? 1u << (8 * (code - 1u)) : 0u;
}
uint32_t HighVote(uint8_t code) {
    return code - 5u < 4u ? 1u << (8 * (code - 5u)) : 0u;
}

// The code 1 .. 8 with the most votes, the lower code on a tie.
uint32_t MostVoted(uint32_t low, uint32_t high) {
    uint32_t best = 1;
    uint32_t most = low & 255;
    for (uint32_t k = 2; k <= 8; ++k) {
        const uint32_t n = ((k <= 4 ? low : high) >> (8 * ((k - 1) & 3))) & 255;
        best = n > most ? k : best;
        most = n > most ? n : most;
    }
    return best;
}

// Per column x of channel c, the votes of window rows -1 .. 1 (inner) and -2 .. 2 (outer).
struct ColumnVotes {
    std::vector<uint32_t> innerLow, innerHigh, outerLow, outerHigh;
};

void ColumnVotesLoop(const uint8_t* const* rows, size_t c, size_t w, uint32_t* __restrict innerLow,
                     uint32_t* __restrict innerHigh, uint32_t* __restrict outerLow,
                     uint32_t* __restrict outerHigh) {
    const uint8_t* r0 = rows[0] + c;
    const uint8_t* r1 = rows[1] + c;
    const uint8_t* r2 = rows[2] + c;
    const uint8_t* r3 = rows[3] + c;
    const uint8_t* r4 = rows[4] + c;
    for (size_t x = 0; x < w; ++x) {
        const size_t i = 4 * x;
        const uint32_t low = LowVote(r1[i]) + LowVote(r2[i]) + LowVote(r3[i]);
        const uint32_t high = HighVote(r1[i]) + HighVote(r2[i]) + HighVote(r3[i]);
        innerLow[x] = low;
        innerHigh[x] = high;
        outerLow[x] = low + LowVote(r0[i]) + LowVote(r4[i]);
        outerHigh[x] = high + HighVote(r0[i]) + HighVote(r4[i]);
    }
}

// The winning codes of columns 2 .. width - 3: weight 2 on the 3 x 3 window plus, with the
// ring, weight 1 on the 5 x 5 ring, i.e. the 3 x 3 sums plus the 5 x 5 sums; without it
// twice the 3 x 3 sums.
void MostVotedLoop(const uint32_t* __restrict innerLow, const uint32_t* __restrict innerHigh,
                   const uint32_t* __restrict outerLow, const uint32_t* __restrict outerHigh,
                   bool ring, size_t w, uint8_t* __restrict best) {
    const uint32_t ringMask = ring ? ~0u : 0u;
    const auto sum5 = [](const uint32_t* v, size_t x) {
        return v[x - 2] + v[x - 1] + v[x] + v[x + 1] + v[x + 2];
    };
    for (size_t x = 2; x + 2 < w; ++x) {
        const uint32_t nearLow = innerLow[x - 1] + innerLow[x] + innerLow[x + 1];
        const uint32_t nearHigh = innerHigh[x - 1] + innerHigh[x] + innerHigh[x + 1];
        const uint32_t low = nearLow + ((sum5(outerLow, x) & ringMask) | (nearLow & ~ringMask));
        const uint32_t high = nearHigh + ((sum5(outerHigh, x) & ringMask) | (nearHigh & ~ringMask));
        best[x] = static_cast<uint8_t>(MostVoted(low, high));
    }
}

}  // namespace

void GradientCorrection(const Args& args, int32_t y) {
    using enum GradientCorrectionSlot;
    const KernelSlots<GradientCorrectionSlot> a(args);
    if (!a) {
        return;
    }
    const int32_t level = a.Int(kLevel);
    const int32_t width = a.Int(kWidth);
    const int32_t height = a.Int(kHeight);
    uint8_t* dst = a.Row(kDest, y);
    const uint8_t* src = a.Row(kSource, y);
    if (dst == nullptr || src == nullptr) {
        return;
    }
    const auto copyPixel = [&](int32_t x) {
        dst[4 * x] = src[4 * x];
        dst[4 * x + 1] = level == 0 ? 0 : src[4 * x + 1];
        dst[4 * x + 2] = level == 0 ? 0 : src[4 * x + 2];
    };
    if (y <= 1 || y >= height - 2) {
        for (int32_t x = 0; x < width; ++x) {
            copyPixel(x);
        }
        return;
    }
    std::array<const uint8_t*, 5> rows{};
    for (int k = 0; k < 5; ++k) {
        rows[static_cast<size_t>(k)] = a.Row(kSource, y - 2 + k);
        if (rows[static_cast<size_t>(k)] == nullptr) {
            return;
        }
    }
    // Two columns at each side keep their codes; luma on level 0, whose chroma is cleared.
    for (int32_t x = 0; x < std::min(width, 2); ++x) {
        copyPixel(x);
    }
    for (int32_t x = std::max(width - 2, 2); x < width; ++x) {
        copyPixel(x);
    }
    if (width < 5) {
        return;
    }
    thread_local ColumnVotes votes;
    thread_local std::vector<uint8_t> best;
    const auto w = static_cast<size_t>(width);
    for (std::vector<uint32_t>* v :
         {&votes.innerLow, &votes.innerHigh, &votes.outerLow, &votes.outerHigh}) {
        v->resize(w);
    }
    best.resize(w);
    const int channels = level == 0 ? 1 : 3;
    for (int c = 0; c < channels; ++c) {
        const bool ring = c == 0 ? level >= 2 : level >= 1;
        generic::RunRow<ColumnVotesLoop>(rows.data(), static_cast<size_t>(c), w,
                                         votes.innerLow.data(), votes.innerHigh.data(),
                                         votes.outerLow.data(), votes.outerHigh.data());
        generic::RunRow<MostVotedLoop>(votes.innerLow.data(), votes.innerHigh.data(),
                                       votes.outerLow.data(), votes.outerHigh.data(), ring, w,
                                       best.data());
        // A zero code stays zero.
        for (size_t x = 2; x + 2 < w; ++x) {
            const size_t i = 4 * x + static_cast<size_t>(c);
            dst[i] = src[i] == 0 ? 0 : best[x];
        }
    }
    for (int32_t x = 2; x < width - 2 && channels == 1; ++x) {
        dst[4 * x + 1] = 0;
        dst[4 * x + 2] = 0;
    }
}

}  // namespace qv::filter::processor::dm
