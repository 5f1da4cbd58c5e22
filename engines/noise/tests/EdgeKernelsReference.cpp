#include "engines/noise/tests/EdgeKernelsReference.h"

#include "engines/noise/EdgeKernels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engines/noise/TableArg.h"
#include "engines/noise/WorkingPixel.h"

namespace dmref {

using namespace qv::filter::processor::dm;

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

int32_t Channel(const Int4& p, int c) {
    return c == 0 ? p.y : c == 1 ? p.cr : p.cb;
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

}  // namespace

void EdgeDetector(const Args& args, int32_t y) {
    if (args.size() != 14) {
        return;
    }
    const int32_t level = args[7].intValue;
    const int32_t width = args[11].intValue;
    const uint8_t* centreRow = args[0].RowPointer(y);
    uint8_t* edge = args[4].RowPointer(y);
    const TableView table = ViewTable(args[2]);
    if (level > 8 || centreRow == nullptr || edge == nullptr ||
        (level < 6 && !table.Covers(level))) {
        return;
    }
    uint8_t* edge2 = args[5].RowPointer(y);
    const uint8_t* coarser = level == 0 ? args[6].RowPointer(y / 2) : nullptr;
    const std::array<const uint8_t*, 5> rows = Window5(args[0], y);
    for (int32_t x = 0; x < width; ++x) {
        const Int4 c = UnpackPackedPixel(Words(centreRow) + 4 * x);
        int64_t t[3] = {0, 0, 0};
        if (level < 6) {
            const TableRecord* row = table.At(level, c.y);
            for (int k = 0; k < 3; ++k) {
                t[k] = 2 * int64_t{(*row)[static_cast<size_t>(k)]};
            }
        }
        // Strengths grow with the difference, so the largest difference of each channel
        // gives its largest strength; the running chroma maxima that also take the luma
        // maximum / (L + 1) end at max(largest chroma strength, final luma maximum / (L + 1)).
        int64_t dy = 0, dcr = 0, dcb = 0;
        bool usable = false;
        for (const auto& d : kDiamond) {
            const int32_t nx = x + d[0];
            if (nx < 0 || nx >= width) {
                continue;
            }
            const uint16_t* n = Words(rows[static_cast<size_t>(2 + d[1])]) + 4 * nx;
            if (AlphaField(n) == 0) {
                continue;
            }
            usable = true;
            const Int4 v = UnpackPackedPixel(n);
            dy = std::max<int64_t>(dy, std::abs(int64_t{v.y} - c.y));
            dcr = std::max<int64_t>(dcr, std::abs(int64_t{v.cr} - c.cr));
            dcb = std::max<int64_t>(dcb, std::abs(int64_t{v.cb} - c.cb));
        }
        int32_t maxY = 0, maxCr = 0, maxCb = 0;
        if (usable) {
            maxY = EdgeStrength(dy, t[0]);
            if (level > 0) {
                maxCr = std::max(EdgeStrength(dcr, t[1]), maxY / (level + 1));
                maxCb = std::max(EdgeStrength(dcb, t[2]), maxY / (level + 1));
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

void Despeckle(const Args& args, int32_t y) {
    if (args.size() != 7) {
        return;
    }
    const int32_t level = args[3].intValue;
    const int32_t width = args[5].intValue;
    const int32_t height = args[6].intValue;
    const uint8_t* src = args[0].RowPointer(y);
    uint8_t* dst = args[1].RowPointer(y);
    if (y < 1 || y > height - 2 || src == nullptr || dst == nullptr || width < 1) {
        return;
    }
    std::copy(src, src + 4 * int64_t{width}, dst);
    if (width < 7) {
        return;
    }
    const int32_t t = DespeckleThreshold(level);
    const uint8_t channels = level == 0 ? 1 : 3;
    const uint8_t all = level == 0 ? 1 : 7;
    // Per row of the windows (y - 5 .. y + 5): bit c of loud[r][x] says channel c exceeds t
    // at x; wide[r][x] ORs columns x - 3 .. x + 3. A window's ring is then the wide flags of
    // its top and bottom rows and the flags of columns x - 3 and x + 3 on the rows between.
    thread_local std::vector<uint8_t> loud, wide, side;
    const auto w = static_cast<size_t>(width);
    loud.assign(11 * w, 0);
    wide.assign(11 * w, 0);
    side.resize(w);
    bool present[11];
    for (int r = 0; r < 11; ++r) {
        const int32_t row = y - 5 + r;
        const uint8_t* p = row >= 0 && row < height ? args[0].RowPointer(row) : nullptr;
        present[r] = p != nullptr;
        if (p == nullptr) {
            continue;
        }
        uint8_t* l = &loud[static_cast<size_t>(r) * w];
        for (size_t x = 0; x < w; ++x) {
            uint8_t bits = 0;
            for (uint8_t c = 0; c < channels; ++c) {
                bits |= static_cast<uint8_t>((p[4 * x + c] > t) << c);
            }
            l[x] = bits;
        }
        uint8_t* o = &wide[static_cast<size_t>(r) * w];
        for (size_t x = 3; x + 3 < w; ++x) {
            o[x] = l[x - 3] | l[x - 2] | l[x - 1] | l[x] | l[x + 1] | l[x + 2] | l[x + 3];
        }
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
        for (size_t x = 0; x < w; ++x) {
            uint8_t bits = 0;
            for (int r = top + 1; r < bottom; ++r) {
                bits |= loud[static_cast<size_t>(r) * w + x];
            }
            side[x] = bits;
        }
        const uint8_t* wideTop = &wide[static_cast<size_t>(top) * w];
        const uint8_t* wideBottom = &wide[static_cast<size_t>(bottom) * w];
        for (size_t x = 3; x + 4 <= w; ++x) {
            const uint8_t ring = wideTop[x] | wideBottom[x] | side[x - 3] | side[x + 3];
            if (ring == all) {
                continue;
            }
            for (uint8_t c = 0; c < channels; ++c) {
                const uint8_t f = (ring >> c) & 1 ? 4 : (c == 0 ? 2 : 1);
                uint8_t& l = least[c * w + x];
                l = std::min(l, f);
            }
        }
    }
    for (size_t px = 1; px + 1 < w; ++px) {
        for (uint8_t c = 0; c < channels; ++c) {
            const uint8_t* l = &least[c * w];
            const size_t first = std::max<size_t>(px, 5) - 2;
            const size_t last = std::min(px + 2, w - 4);
            uint8_t f = 4;
            for (size_t x = first; x <= last; ++x) {
                f = std::min(f, l[x]);
            }
            uint8_t& d = dst[4 * px + c];
            d = static_cast<uint8_t>(std::min<int32_t>(d, (src[4 * px + c] * f) >> 2));
        }
    }
}

namespace {

// The direction code of least cost for channel c at (x, y), a lower code winning ties.
uint8_t BestDirection(const std::array<const uint8_t*, 5>& rows, int32_t x, int32_t width,
                      const Int4& centre, int c) {
    int64_t best = 0;
    uint8_t code = 0;
    const int32_t v = Channel(centre, c);
    for (uint8_t k = 1; k <= 8; ++k) {
        int64_t cost = 0;
        for (int side : {1, -1}) {
            const int32_t nx = x + side * kPairs[k][0];
            const uint8_t* row = rows[static_cast<size_t>(2 + side * kPairs[k][1])];
            const uint16_t* n =
                row != nullptr && nx >= 0 && nx < width ? Words(row) + 4 * nx : nullptr;
            if (n == nullptr || AlphaField(n) == 0) {
                cost += kUnusableCost;
                continue;
            }
            const int64_t d = (v - Channel(UnpackPackedPixel(n), c)) >> 1;
            cost += d * d;
        }
        if (k == 1) {
            cost = std::min(cost, kCostCap);
        }
        if (k == 1 || cost < best) {
            best = cost;
            code = k;
        }
    }
    return code;
}

}  // namespace

void GetGradientTempBuffer(const Args& args, int32_t y) {
    if (args.size() != 11) {
        return;
    }
    const int32_t level = args[5].intValue;
    const int32_t width = args[7].intValue;
    const uint8_t* centreRow = args[0].RowPointer(y);
    const uint8_t* edge = args[2].RowPointer(y);
    uint8_t* out = args[4].RowPointer(y);
    if (centreRow == nullptr || edge == nullptr || args[3].RowPointer(y) == nullptr ||
        out == nullptr) {
        return;
    }
    // Rows outside the image stay null: their neighbours are unusable.
    std::array<const uint8_t*, 5> rows{};
    for (int k = 0; k < 5; ++k) {
        rows[static_cast<size_t>(k)] = args[0].RowPointer(y - 2 + k);
    }
    for (int32_t x = 0; x < width; ++x) {
        const Int4 centre = UnpackPackedPixel(Words(centreRow) + 4 * x);
        const uint8_t* e = edge + 4 * x;
        uint8_t* o = out + 4 * x;
        const uint8_t codeY = e[0] < 2 ? 0 : BestDirection(rows, x, width, centre, 0);
        o[0] = codeY;
        o[1] = codeY;
        o[2] = codeY;
        if (codeY == 0 && level > 0) {
            o[1] = e[1] < 2 ? 0 : BestDirection(rows, x, width, centre, 1);
            o[2] = e[2] < 2 ? 0 : BestDirection(rows, x, width, centre, 2);
        }
    }
}

void GradientCorrection(const Args& args, int32_t y) {
    if (args.size() != 7) {
        return;
    }
    const int32_t level = args[2].intValue;
    const int32_t width = args[3].intValue;
    const int32_t height = args[4].intValue;
    uint8_t* dst = args[0].RowPointer(y);
    const uint8_t* src = args[1].RowPointer(y);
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
        rows[static_cast<size_t>(k)] = args[1].RowPointer(y - 2 + k);
        if (rows[static_cast<size_t>(k)] == nullptr) {
            return;
        }
    }
    for (int32_t x = 0; x < width; ++x) {
        if (x < 2 || x >= width - 2) {
            copyPixel(x);
            continue;
        }
        const int channels = level == 0 ? 1 : 3;
        for (int c = 0; c < 3; ++c) {
            if (c >= channels || src[4 * x + c] == 0) {
                dst[4 * x + c] = c >= channels ? 0 : src[4 * x + c];
                continue;
            }
            const bool ring = c == 0 ? level >= 2 : level >= 1;
            // Votes of codes 0 .. 8 packed in six bits each (at most 2 x 9 + 16 = 34 votes a
            // code), so the counting carries no memory dependency; codes above 8 never win
            // and count as 0.
            uint64_t votes = 0;
            const auto vote = [&](int dy, int dx, uint64_t weight) {
                const uint8_t code = rows[static_cast<size_t>(2 + dy)][4 * (x + dx) + c];
                votes += weight << (6 * (code <= 8 ? code : 0));
            };
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    vote(dy, dx, 2);
                }
            }
            if (ring) {
                for (int dx = -2; dx <= 2; ++dx) {
                    vote(-2, dx, 1);
                    vote(2, dx, 1);
                }
                for (int dy = -1; dy <= 1; ++dy) {
                    vote(dy, -2, 1);
                    vote(dy, 2, 1);
                }
            }
            uint8_t best = 1;
            uint64_t most = (votes >> 6) & 63;
            for (uint8_t k = 2; k <= 8; ++k) {
                const uint64_t n = (votes >> (6 * k)) & 63;
                best = n > most ? k : best;
                most = n > most ? n : most;
            }
            dst[4 * x + c] = best;
        }
    }
}

}  // namespace dmref
