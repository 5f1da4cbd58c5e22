/*
 * Finds edges in a pyramid level, spreads them, gives each channel a direction code and smooths
 * pixels along those directions. The detector writes strengths from 0 to 64, BlurEdges grows them,
 * GetGradientTempBuffer picks a code from 1 to 8 where a strength is set (0 means none),
 * GradientCorrection settles the codes by vote, and SmoothEdges averages along the resulting line.
 * The kernels share no state: they pass data on only through their buffers, and a row whose
 * required inputs are missing is left unwritten. Edge and direction images have four bytes a
 * pixel, of which the first three are the channels.
 */
#include "engines/portrait/EdgeKernels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "compute/KernelSlots.h"
#include "compute/YccPixel.h"
#include "engines/portrait/SmoothingRows.h"
#include "engines/portrait/VLRowKernel.h"

namespace vl {

namespace {

using qv::filter::KernelSlots;
using qv::filter::generic::SignedFirst;
using qv::parallel::KernelArg;
using smoothing::EdgeRowBytes;
using smoothing::RowOf;
using smoothing::YccRowBytes;

// The cost of a neighbour that is outside the level or has alpha 0.
constexpr int64_t kFarCost = 0x7FFFFFF;
// Only code 1 is held to this cap, and DirectionCode returns 0 when it is reached and no other
// code is cheaper. Two missing neighbours cost 268435454 together, which is below it, so only very
// large differences get there.
constexpr int64_t kCostCap = INT32_MAX;

// The top bit of the second sample carries the sign of the luma. Without the mask, a negative luma
// with alpha 0 would count as visible.
bool HasAlpha(const uint16_t* p) {
    return (p[1] & 0x7FFF) != 0;
}

// Channel ch of a working pixel: 0 the signed luma, 1 Cr, 2 Cb.
int32_t ChannelOf(const uint16_t* p, int ch) {
    return ch == 0 ? SignedFirst(p) : static_cast<int16_t>(p[1 + ch]);
}

// Rows y - R .. y + R of a level at index k + R; null outside the level or when the buffer
// lacks the row. With clampRows, rows outside the level repeat the nearest existing row.
template <int R>
std::array<const uint16_t*, 2 * R + 1> LevelRows(const KernelArg& level, int32_t y, int32_t width,
                                                 int32_t height, bool clampRows) {
    std::array<const uint16_t*, 2 * R + 1> rows{};
    for (int k = -R; k <= R; ++k) {
        int64_t row = int64_t{y} + k;
        if (clampRows) {
            // std::clamp needs a height of at least 1, which the callers ensure by returning early
            // when y is outside the level. With R = 2, y = 0 and a height of 3 or more, the rows
            // are 0, 0, 0, 1, 2.
            row = std::clamp<int64_t>(row, 0, height - 1);
        }
        if (row >= 0 && row < height) {
            rows[k + R] = RowOf<const uint16_t>(level, row, YccRowBytes(width));
        }
    }
    return rows;
}

// The neighbour at (x + dx, row index k) when it exists and has alpha, else null.
template <size_t N>
const uint16_t* Neighbour(const std::array<const uint16_t*, N>& rows, int k, int64_t x,
                          int32_t width) {
    // Only x is checked against its range; the caller must keep k inside the array.
    if (x < 0 || x >= width || rows[k] == nullptr) {
        return nullptr;
    }
    const uint16_t* p = rows[k] + 4 * x;
    return HasAlpha(p) ? p : nullptr;
}

// The direction code of one channel at x: the lowest code of least cost (see the header).
uint8_t DirectionCode(const std::array<const uint16_t*, 5>& rows, int32_t x, int32_t width,
                      int ch) {
    const int32_t centre = ChannelOf(rows[2] + 4 * int64_t{x}, ch);
    const auto cellCost = [&](int32_t dx, int32_t dy) -> int64_t {
        const uint16_t* p = Neighbour(rows, 2 + dy, int64_t{x} + dx, width);
        if (p == nullptr) {
            return kFarCost;
        }
        // The shift rounds down, so the sign of the difference matters: 5 gives 2 and a cost of 4,
        // while -5 gives -3 and a cost of 9. The square needs 64 bits, as large luma differences
        // would overflow int32.
        const int64_t half = (centre - ChannelOf(p, ch)) >> 1;
        return half * half;
    };
    int64_t cost[9] = {};
    for (int code = 1; code <= 8; ++code) {
        const DirectionOffset o = kDirectionOffsets[code - 1];
        // Opposite cells are added, so a direction is cheap only if the line fits on both sides of
        // the pixel.
        cost[code] = cellCost(o.dx, o.dy) + cellCost(-o.dx, -o.dy);
    }
    const bool capped = cost[1] >= kCostCap;
    if (capped) {
        cost[1] = kCostCap;
    }
    int64_t lowerMin[9] = {};  // lowerMin[k]: the least cost of codes 1 .. k
    lowerMin[1] = cost[1];
    for (int code = 2; code <= 8; ++code) {
        lowerMin[code] = std::min(lowerMin[code - 1], cost[code]);
    }
    // Going down from 8, the first code strictly below all lower ones has the least cost, and a
    // tie goes to the lowest code. With costs 9, 4, 4 and 16 for the rest, code 3 fails because 4
    // is not below 4, and code 2 passes because 4 is below 9.
    for (int code = 8; code >= 2; --code) {
        if (cost[code] < lowerMin[code - 1]) {
            return static_cast<uint8_t>(code);
        }
    }
    // If all neighbours are missing, the costs tie below the cap and the code is 1, not 0.
    return capped ? 0 : 1;
}

// One row of BlurEdges: every interior pixel takes the halo of the lowest neighbour value
// that spreads onto it (v - 3 from an edge-adjacent neighbour, v - 6 from a diagonal one).
void BlurEdgeRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                 int32_t width, int channels) {
    // One above the highest strength of 64, so the first match replaces it in std::min.
    constexpr int kNone = 65;
    for (int32_t x = 1; x + 1 < width; ++x) {
        const int64_t i = 4 * int64_t{x};
        for (int c = 0; c < channels; ++c) {
            const int centre = row[i + c];
            int edge = kNone;
            for (const int v :
                 {int{row[i - 4 + c]}, int{row[i + 4 + c]}, int{above[i + c]}, int{below[i + c]}}) {
                // The gap puts v - 3 at least 2 above the centre, so a halo never lowers a
                // strength. With v = 20, a centre of 15 becomes 17 and a centre of 16 stays.
                if (v >= 6 && v <= 64 && centre < v - 4) {
                    edge = std::min(edge, v);
                }
            }
            int diagonal = kNone;
            for (const int v : {int{above[i - 4 + c]}, int{above[i + 4 + c]}, int{below[i - 4 + c]},
                                int{below[i + 4 + c]}}) {
                if (v >= 6 && v <= 64 && centre < v - 7) {
                    diagonal = std::min(diagonal, v);
                }
            }
            // The lower neighbour decides, even if its halo is weaker: an adjacent 20 and a
            // diagonal 10 around a centre of 0 give 10 - 6 = 4. Without a match nothing is
            // written, so the destination must already hold the strength.
            if (edge != kNone && edge <= diagonal) {
                out[i + c] = static_cast<uint8_t>(edge - 3);
            } else if (diagonal != kNone) {
                out[i + c] = static_cast<uint8_t>(diagonal - 6);
            }
        }
    }
}

// The smoothed value of one channel along the offset pair (dx, dy) (see SmoothEdges).
struct EdgeWalk {
    // Held by reference, so the array must outlive this object. An offset may span at most 2 rows,
    // because the last step triples it and the window ends 6 rows away.
    const std::array<const uint16_t*, 13>& rows;  // rows y - 6 .. y + 6
    int32_t x;
    int32_t width;
    int32_t reach;

    int64_t Value(int ch, int32_t centre, DirectionOffset o, int32_t t, int32_t t2) const {
        // A larger reach shortens the walk: 3 or more allows one step on each side, 0 or less
        // allows four.
        const int terms = reach >= 3 ? 1 : reach == 2 ? 2 : reach == 1 ? 3 : 4;
        const DirectionOffset steps[4] = {
            {o.dx / 2, o.dy / 2}, {o.dx, o.dy}, {2 * o.dx, 2 * o.dy}, {3 * o.dx, 3 * o.dy}};
        // The centre counts twice and the eight steps once each, hence the division by 10. A step
        // not taken adds the centre again, so a short walk smooths less but keeps the brightness.
        int64_t total = 2 * int64_t{centre};
        for (const int side : {1, -1}) {
            bool walking = true;
            for (int k = 0; k < 4; ++k) {
                int64_t term = centre;
                if (walking && k < terms) {
                    const uint16_t* p = Neighbour(rows, 6 + side * steps[k].dy,
                                                  int64_t{x} + side * steps[k].dx, width);
                    const int64_t limit = k < 2 ? t : t2;
                    const int64_t v = p != nullptr ? ChannelOf(p, ch) : 0;
                    const int64_t d = std::llabs(v - centre);
                    // The first neighbour that is missing or too different ends the walk on this
                    // side, so it cannot jump across an edge. As d is never negative, passing this
                    // test also means that limit is at least 1, which keeps the division below
                    // from meeting 0 when t2 is 0.
                    walking = p != nullptr && d < limit;
                    if (walking) {
                        // The more v differs, the more the centre outweighs it: centre 1000, v
                        // 1020 and limit 80 give (1000 x 20 + 1020 x 60) / 80 = 1015.
                        term = k == 0 ? v : (int64_t{centre} * d + v * (limit - d)) / limit;
                    }
                }
                total += term;
            }
        }
        return total / 10;
    }
};

}  // namespace

int32_t EdgeStrength(int64_t d, int32_t t) {
    // A threshold of 0 cannot be divided by, so the answer is fixed: 40 for any difference, 0 for
    // none.
    if (t <= 0) {
        return d > t ? 40 : 0;
    }
    // The difference is scaled so that the threshold falls on 63, and a square term then steepens
    // the curve. At d = t this gives (63 + 15) >> 1 = 39; at d = 2t it gives (126 + 62) >> 1 = 94,
    // capped at 64.
    const int64_t k = d * 63 / t;
    return static_cast<int32_t>(std::min<int64_t>(64, (k + ((k * k) >> 8)) >> 1));
}

enum class EdgeDetectorSlot : size_t {
    kLevel,
    kThresholds,
    kEdge,
    kEdge2,
    kLevelIndex,
    kOuterRing,
    kChroma,
    kWidth,
    kHeight,
    kShift,
    kCount
};

// Each channel takes the strength of its most different neighbour, measured against thresholds
// chosen by the centre's luma. Both edge maps get the result, so that BlurEdges can read one while
// it changes the other.
void EdgeDetectorMultiFace(const std::vector<KernelArg>& args, int32_t y) {
    using enum EdgeDetectorSlot;
    const KernelSlots<EdgeDetectorSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t level = arg.Int(kLevelIndex);
    const bool outerRing = arg.Int(kOuterRing) != 0;
    const bool chroma = arg.Int(kChroma) != 0;
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    const int32_t shift = arg.Int(kShift);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    const auto rows = LevelRows<2>(arg[kLevel], y, width, height, true);
    uint8_t* edge = RowOf<uint8_t>(arg[kEdge], y, EdgeRowBytes(width));
    uint8_t* edge2 = RowOf<uint8_t>(arg[kEdge2], y, EdgeRowBytes(width));
    // Only the pixel's own row and the edge row are required. Another missing level row just adds
    // no neighbours, and edge2 may be absent.
    if (rows[2] == nullptr || edge == nullptr) {
        return;
    }
    if (level + shift < 1) {
        for (int32_t x = 0; x < width; ++x) {
            for (uint8_t* e : {edge, edge2}) {
                if (e != nullptr) {
                    std::memset(e + 4 * int64_t{x}, 0, 3);
                }
            }
        }
        return;
    }
    const smoothing::LevelTable table = smoothing::TableOf(arg[kThresholds]);
    if (level > 8 || table.empty()) {
        return;
    }
    const int ring = outerRing ? 2 : 1;
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t* c = rows[2] + 4 * int64_t{x};
        const int32_t values[3] = {ChannelOf(c, 0), ChannelOf(c, 1), ChannelOf(c, 2)};
        const ParamRecord& t = table.At(level, values[0]);
        int32_t strength[3] = {0, 0, 0};
        const int channels = chroma ? 3 : 1;
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                const uint16_t* n = (dx == 0 && dy == 0)
                                        ? nullptr
                                        : Neighbour(rows, 2 + dy, int64_t{x} + dx, width);
                // Skipping neighbours without alpha keeps the outline of a transparent area from
                // registering as an edge.
                if (n == nullptr) {
                    continue;
                }
                for (int ch = 0; ch < channels; ++ch) {
                    const int64_t d = std::llabs(int64_t{ChannelOf(n, ch)} - values[ch]);
                    strength[ch] = std::max(strength[ch], EdgeStrength(d, t.values[ch]));
                }
            }
        }
        if (!chroma) {
            // The later passes read all three channels, so the luma strength stands in where
            // chroma was not measured.
            strength[1] = strength[2] = strength[0];
        }
        const int64_t i = 4 * int64_t{x};
        for (int ch = 0; ch < 3; ++ch) {
            edge[i + ch] = static_cast<uint8_t>(strength[ch]);
            if (edge2 != nullptr) {
                edge2[i + ch] = static_cast<uint8_t>(strength[ch]);
            }
        }
        if (edge2 != nullptr) {
            edge2[i + 3] = edge[i + 3];
        }
    }
}

enum class BlurEdgesSlot : size_t { kSource, kDestination, kLevelIndex, kWidth, kHeight, kCount };

// With separate source and destination, every halo comes from a detected strength and never from a
// halo written just before.
qv::parallel::KernelRet BlurEdges(const std::vector<KernelArg>& args, int32_t first, int32_t end,
                                  qv::parallel::xcpu_device::KernelInfo info) {
    using enum BlurEdgesSlot;
    const KernelSlots<BlurEdgesSlot> arg(args);
    if (!arg || SkipsChunk(info.cancel)) {
        return {first, end};
    }
    const int32_t level = arg.Int(kLevelIndex);
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (level < 2 || width < 3) {
        return {first, end};
    }
    // Growing the first channel is enough at level 2, because GetGradientTempBuffer copies a luma
    // direction to all three channels.
    const int channels = level > 2 ? 3 : 1;
    const uint64_t bytes = EdgeRowBytes(width);
    // The first and last rows lack a neighbour row and are never written.
    for (int32_t y = std::max(first, 1); y < end && y <= height - 2; ++y) {
        // Polled at rows 15, 31, 47 and so on to keep the test cheap. The full range is returned
        // even after a stop.
        if ((y & 15) == 15 && IsRunStopped(info.cancel)) {
            break;
        }
        const uint8_t* above = RowOf<const uint8_t>(arg[kSource], y - 1, bytes);
        const uint8_t* row = RowOf<const uint8_t>(arg[kSource], y, bytes);
        const uint8_t* below = RowOf<const uint8_t>(arg[kSource], y + 1, bytes);
        uint8_t* out = RowOf<uint8_t>(arg[kDestination], y, bytes);
        if (above != nullptr && row != nullptr && below != nullptr && out != nullptr) {
            BlurEdgeRow(above, row, below, out, width, channels);
        }
    }
    return {first, end};
}

enum class GradientTempSlot : size_t { kLevel, kEdge, kDestination, kWidth, kHeight, kCount };

void GetGradientTempBuffer(const std::vector<KernelArg>& args, int32_t y) {
    using enum GradientTempSlot;
    const KernelSlots<GradientTempSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    // Rows outside the level stay null here. A repeated border row could pass for a good match and
    // pull the direction across the border, whereas a missing one costs kFarCost.
    const auto rows = LevelRows<2>(arg[kLevel], y, width, height, false);
    const uint8_t* edge = RowOf<const uint8_t>(arg[kEdge], y, EdgeRowBytes(width));
    uint8_t* out = RowOf<uint8_t>(arg[kDestination], y, EdgeRowBytes(width));
    if (rows[2] == nullptr || edge == nullptr || out == nullptr) {
        return;
    }
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* e = edge + 4 * int64_t{x};
        uint8_t* g = out + 4 * int64_t{x};
        g[1] = g[2] = 0;
        g[0] = e[0] != 0 ? DirectionCode(rows, x, width, 0) : 0;
        // A luma direction overrules chroma, so all channels are smoothed along one line. Chroma
        // gets codes of its own only where luma has none.
        if (g[0] != 0) {
            g[1] = g[2] = g[0];
        } else {
            g[1] = e[1] != 0 ? DirectionCode(rows, x, width, 1) : 0;
            g[2] = e[2] != 0 ? DirectionCode(rows, x, width, 2) : 0;
        }
    }
}

enum class GradientCorrectionSlot : size_t { kDestination, kSource, kWidth, kHeight, kCount };

void GradientCorrection(const std::vector<KernelArg>& args, int32_t y) {
    using enum GradientCorrectionSlot;
    const KernelSlots<GradientCorrectionSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    const uint64_t bytes = EdgeRowBytes(width);
    uint8_t* out = RowOf<uint8_t>(arg[kDestination], y, bytes);
    std::array<const uint8_t*, 5> rows{};
    for (int k = -2; k <= 2; ++k) {
        if (y + k >= 0 && y + k < height) {
            rows[k + 2] = RowOf<const uint8_t>(arg[kSource], y + k, bytes);
        }
    }
    if (out == nullptr || rows[2] == nullptr) {
        return;
    }
    const bool borderRow = y < 2 || y >= height - 2;
    // The vote reads all five rows without further checks, so an interior row that lacks one is
    // left as it was.
    if (!borderRow && std::find(rows.begin(), rows.end(), nullptr) != rows.end()) {
        return;
    }
    for (int32_t x = 0; x < width; ++x) {
        const int64_t i = 4 * int64_t{x};
        // The 5 x 5 window would leave the image here, so the raw codes pass through without a
        // vote.
        if (borderRow || x < 2 || x >= width - 2) {
            std::memcpy(out + i, rows[2] + i, 3);
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const uint8_t centre = rows[2][i + c];
            // A pixel without a direction never gains one from its neighbours.
            if (centre == 0) {
                out[i + c] = 0;
                continue;
            }
            int32_t count[9] = {};
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const uint8_t code = rows[2 + dy][i + 4 * dx + c];
                    if (code >= 1 && code <= 8) {
                        // The inner 3 x 3 cells, the centre among them, count double, so a full
                        // window holds 9 x 2 + 16 = 34 votes.
                        count[code] += (std::abs(dx) <= 1 && std::abs(dy) <= 1) ? 2 : 1;
                    }
                }
            }
            int winner = 0;
            for (int code = 1; code <= 8; ++code) {
                // count[0] stays 0 and serves as the starting value. The strict test gives a tie
                // to the lowest code.
                if (count[code] > count[winner]) {
                    winner = code;
                }
            }
            const int32_t own = centre <= 8 ? count[centre] : 0;
            // On a tie the pixel keeps its own code: with own code 5 and code 3 at 8 votes each, 3
            // is the winner, but 8 < 8 fails. A centre above 8 has no votes and yields to any
            // winner.
            out[i + c] = winner != 0 && own < count[winner] ? static_cast<uint8_t>(winner) : centre;
        }
    }
}

enum class GradBufferSlot : size_t {
    kDestination,
    kSource,
    kWidth,
    kHeight,
    kUnused4,
    kUnused5,
    kCount
};

// Copies only a frame two pixels wide, the part that GradientCorrection passes through without a
// vote, and leaves the interior unwritten. All four bytes of a pixel are copied here, not just
// three.
void GetGradBuffer(const std::vector<KernelArg>& args, int32_t y) {
    using enum GradBufferSlot;
    const KernelSlots<GradBufferSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    const uint64_t bytes = EdgeRowBytes(width);
    uint8_t* out = RowOf<uint8_t>(arg[kDestination], y, bytes);
    const uint8_t* in = RowOf<const uint8_t>(arg[kSource], y, bytes);
    if (out == nullptr || in == nullptr) {
        return;
    }
    if (y < 2 || y >= height - 2) {
        std::memmove(out, in, bytes);
        return;
    }
    for (const int32_t x : {0, 1, width - 2, width - 1}) {
        // Narrow levels make the list repeat or leave the row: width 1 gives 0, 1, -1, 0, of which
        // only column 0 is copied.
        if (x >= 0 && x < width) {
            std::memmove(out + 4 * int64_t{x}, in + 4 * int64_t{x}, 4);
        }
    }
}

enum class SmoothEdgesSlot : size_t {
    kLevel,
    kDestination,
    kThresholds,
    kGrad,
    kReach,
    kShift,
    kLevelIndex,
    kWidth,
    kHeight,
    kCount
};

// The walk reads unsmoothed pixels up to six rows away, so the destination must be a different
// buffer from the level, or rows would pick up values already smoothed.
void SmoothEdges(const std::vector<KernelArg>& args, int32_t y) {
    using enum SmoothEdgesSlot;
    const KernelSlots<SmoothEdgesSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t reach = arg.Int(kReach);
    const int32_t shift = arg.Int(kShift);
    const int32_t level = arg.Int(kLevelIndex);
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    const auto rows = LevelRows<6>(arg[kLevel], y, width, height, false);
    uint16_t* out = RowOf<uint16_t>(arg[kDestination], y, YccRowBytes(width));
    const uint8_t* grad = RowOf<const uint8_t>(arg[kGrad], y, EdgeRowBytes(width));
    const smoothing::LevelTable table = smoothing::TableOf(arg[kThresholds]);
    if (rows[6] == nullptr || out == nullptr || grad == nullptr || table.empty()) {
        return;
    }
    // A shift above 1 doubles the tolerance: a table value of 30 gives t = 60 and t2 = 30 at shift
    // 1, but 120 and 60 at shift 2.
    const int32_t m = shift > 1 ? 2 : 1;
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t* c = rows[6] + 4 * int64_t{x};
        uint16_t* o = out + 4 * int64_t{x};
        const uint8_t* g = grad + 4 * int64_t{x};
        if (g[0] == 0 && g[1] == 0 && g[2] == 0) {
            std::memmove(o, c, 8);
            continue;
        }
        const int32_t values[3] = {ChannelOf(c, 0), ChannelOf(c, 1), ChannelOf(c, 2)};
        const ParamRecord& r = table.At(level + shift, values[0]);
        int64_t result[3];
        const EdgeWalk at{rows, x, width, reach};
        for (int ch = 0; ch < 3; ++ch) {
            // Codes index kDirectionOffsets at code - 1, so 0 and anything above 8 must be kept
            // out.
            if (g[ch] < 1 || g[ch] > 8) {
                result[ch] = values[ch];
                continue;
            }
            int32_t t = m * 2 * r.values[ch];
            // With t = 1 the first two steps accept only neighbours equal to the centre, and t2 =
            // 0 stops the walk after them.
            t = t == 0 ? 1 : t;
            result[ch] = at.Value(ch, values[ch], kDirectionOffsets[g[ch] - 1], t, t >> 1);
        }
        // Luma is stored as a magnitude, with its sign in the bit above the alpha. The old sign is
        // masked off first because averaging can change it: -5 with alpha 0x7FFF is stored as 5
        // and 0xFFFF.
        const uint16_t alpha = c[1] & 0x7FFF;
        o[0] = static_cast<uint16_t>(std::llabs(result[0]));
        o[1] = static_cast<uint16_t>(alpha | (result[0] < 0 ? 0x8000 : 0));
        o[2] = static_cast<uint16_t>(result[1]);
        o[3] = static_cast<uint16_t>(result[2]);
    }
}

}  // namespace vl
