#include "engines/noise/SmoothEdgesKernel.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "compute/KernelSlots.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/DestinationLayout.h"
#include "engines/noise/TableArg.h"
#include "engines/noise/WorkingPixel.h"

namespace qv::filter::processor::dm {

namespace {

constexpr int kReach = kSmoothReach;

struct SmoothRow {
    std::array<const uint16_t*, 2 * kReach + 1> rows;  // rows y - 5 .. y + 5, null outside
    const uint8_t* codes;
    TableView table;
    int32_t tableLevel;  // offset + level, or -1 above level 5
    int32_t level;
    int32_t width;
    int32_t height;
    int32_t y;
};

// {Y', Cr', Cb', alpha field} of pixel x; Bounded = false for a pixel whose taps all lie
// inside the level.
template <bool Bounded>
Int4 SmoothPixel(const SmoothRow& r, int32_t x) {
    const uint16_t* centreWords = r.rows[kReach] + 4 * x;
    const Int4 c = UnpackPackedPixel(centreWords);
    int64_t t[3] = {0, 0, 0};
    if (r.tableLevel >= 0) {
        const TableRecord& e = *r.table.At(r.tableLevel, c.y);
        for (int k = 0; k < 3; ++k) {
            t[k] = 2 * int64_t{e[static_cast<size_t>(k)]};
        }
    }
    const auto mean = [&]<int Channel>(std::integral_constant<int, Channel>, int32_t centre,
                                       int64_t threshold) {
        const int code = r.codes[4 * x + Channel];
        if (code < 1 || code > 8) {
            return centre;
        }
        threshold = threshold == 0 ? 1 : threshold;
        return DirectionalMean<Bounded>(
            centre, threshold, code, x, r.y, r.width, r.height,
            [&](int32_t tx, int32_t ty, int32_t& v) {
                const uint16_t* p = r.rows[static_cast<size_t>(ty - r.y + kReach)] + 4 * tx;
                if (AlphaField(p) == 0) {
                    return false;
                }
                if constexpr (Channel == 0) {
                    v = generic::SignedFirst(p);
                } else {
                    v = static_cast<int16_t>(p[1 + Channel]);
                }
                return true;
            });
    };
    using Y = std::integral_constant<int, 0>;
    using Cr = std::integral_constant<int, 1>;
    using Cb = std::integral_constant<int, 2>;
    const int32_t y = std::max(0, mean(Y{}, c.y, r.level >= 1 ? t[0] : t[0] >> 1));
    if (r.level < 1) {
        return {y, c.cr, c.cb, AlphaField(centreWords)};
    }
    return {y, mean(Cr{}, c.cr, t[1]), mean(Cb{}, c.cb, t[2]), AlphaField(centreWords)};
}

}  // namespace

void SmoothEdges(const Args& args, int32_t y) {
    using enum SmoothSlot;
    const KernelSlots<SmoothSlot> a(args);
    if (!a) {
        return;
    }
    const qv::parallel::RowPosition source = a[kSource].LocateRow(y);
    const TableView table = ViewTable(a[kEdgeTable]);
    const int32_t offset = a.Int(kTableLevelOffset);
    const int32_t level = a.Int(kLevel);
    const int32_t width = a.Int(kWidth);
    const int32_t height = a.Int(kHeight);
    if (y >= height) {
        return;
    }
    SmoothRow r{};
    for (int k = -kReach; k <= kReach; ++k) {
        r.rows[static_cast<size_t>(k + kReach)] =
            reinterpret_cast<const uint16_t*>(a.Row(kSource, y + k));
    }
    r.codes = a.Row(kDirections, y);
    uint8_t* out = a.Row(kDest, y);
    const qv::parallel::ChunkInfo info = a[kDest].GetChunkInfo(y);
    r.tableLevel = level <= 5 ? offset + level : -1;
    if (source.data == nullptr || out == nullptr || r.codes == nullptr || width < 1 ||
        r.rows[kReach] == nullptr || table.records == nullptr ||
        (r.tableLevel >= 0 && !table.Covers(r.tableLevel))) {
        return;
    }
    r.table = table;
    r.level = level;
    r.width = width;
    r.height = height;
    r.y = y;
    const auto planeBytes = static_cast<int64_t>(info.rows * info.rowBytes);
    // Pixels of rows and columns at least kReach inside the level skip the bounds tests.
    const bool insideRow = y >= kReach && y < height - kReach;
    const int32_t insideFirst = insideRow ? std::min(kReach, width) : width;
    const int32_t insideEnd = insideRow ? std::max(insideFirst, width - kReach) : width;
    VisitDestinationLayout(info.format, out, planeBytes, [&](const auto& dst) {
        const auto store = [&](int32_t x, const Int4& v) {
            if constexpr (std::decay_t<decltype(dst)>::kYcc) {
                PackPixel(dst.p + 4 * x, v.y, v.cr, v.cb, 2 * v.alpha);
            } else {
                dst.Put(x, YccToRgb16(v.y, v.cr, v.cb));
            }
        };
        for (int32_t x = 0; x < insideFirst; ++x) {
            store(x, SmoothPixel<true>(r, x));
        }
        for (int32_t x = insideFirst; x < insideEnd; ++x) {
            store(x, SmoothPixel<false>(r, x));
        }
        for (int32_t x = insideEnd; x < width; ++x) {
            store(x, SmoothPixel<true>(r, x));
        }
    });
}

}  // namespace qv::filter::processor::dm
