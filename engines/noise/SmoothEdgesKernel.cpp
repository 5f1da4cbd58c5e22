#include "engines/noise/SmoothEdgesKernel.h"

#include <algorithm>
#include <array>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "compute/KernelSlots.h"
#include "compute/RowPath.h"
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

#if defined(__x86_64__)

// The AVX2 form of SmoothPixel<false> for eight pixels at once, giving the same bytes: each
// lane walks its own code's taps, fetched by gathers at offsets from the centre row; the
// sums are built in double, where every product and sum is a whole number far below 2^53
// (thresholds up to 2^29, values within 65535, eleven terms), so they equal the 64-bit
// integer sums and give the same quotient.
struct WideRow {
    const uint8_t* centre;  // row y's first record
    const uint8_t* codes;
    int32_t level;
    // Each channel's threshold T of the half-bins 0 .. 22 (the last repeated): twice the
    // table entry, luma's halved again on level 0, 1 for 0 and above level 5.
    alignas(32) int32_t thresholds[3][24];
    // Byte offset from a record to tap s of half-line h, for codes 1 .. 8.
    alignas(32) int32_t taps[2][5][8];
};

// Table entries up to this bound keep the thresholds (twice the entry) and the sums within
// the ranges the eight-lane form is exact for; a level with a larger or negative entry is
// smoothed one pixel at a time.
constexpr int32_t kWideEntryLimit = 1 << 28;

// Whether the eight-lane form can smooth row r's inside pixels, and its row state if so:
// every row of the window present and every tap's offset within 32 bits.
bool PrepareWideRow(const SmoothRow& r, WideRow& w) {
    if (!generic::WidePathEnabled()) {
        return false;
    }
    const auto centre = reinterpret_cast<intptr_t>(r.rows[kReach]);
    int64_t offset[2 * kReach + 1];
    constexpr int64_t kLimit = int64_t{1} << 30;
    for (size_t k = 0; k < r.rows.size(); ++k) {
        if (r.rows[k] == nullptr) {
            return false;
        }
        offset[k] = static_cast<int64_t>(reinterpret_cast<intptr_t>(r.rows[k]) - centre);
        if (offset[k] <= -kLimit || offset[k] >= kLimit) {
            return false;
        }
    }
    if (8 * int64_t{r.width} >= kLimit) {
        return false;
    }
    for (int j = 0; j < 24; ++j) {
        const TableRecord* e = r.tableLevel >= 0
                                   ? r.table.At(r.tableLevel, std::min(j, kHalfBins - 1) << 11)
                                   : nullptr;
        for (size_t k = 0; k < 3; ++k) {
            const int32_t entry = e != nullptr ? (*e)[k] : 0;
            if (entry < 0 || entry > kWideEntryLimit) {
                return false;
            }
            w.thresholds[k][j] = std::max(k == 0 && r.level < 1 ? entry : 2 * entry, 1);
        }
    }
    for (int code = 1; code <= 8; ++code) {
        for (size_t half = 0; half < 2; ++half) {
            for (size_t s = 0; s < 5; ++s) {
                const SmoothTap tap = kSmoothTaps[static_cast<size_t>(code)][half][s];
                w.taps[half][s][code - 1] =
                    static_cast<int32_t>(offset[tap.dy + kReach] + 8 * int64_t{tap.dx});
            }
        }
    }
    w.centre = reinterpret_cast<const uint8_t*>(r.rows[kReach]);
    w.codes = r.codes;
    w.level = r.level;
    return true;
}

// Channel 0 (luma), 1 (Cr) or 2 (Cb) of the taps at byte offsets `at` from the centre row:
// the values, and all ones in the lanes whose alpha field is 0.
template <int Channel>
[[gnu::target("avx2")]] inline __m256i TapValues(const uint8_t* centre, __m256i at,
                                                 __m256i& transparent) {
    const __m256i alphaBits = _mm256_set1_epi32(0x7FFF);
    if constexpr (Channel == 0) {
        // Words 0 and 1: magnitude, then the sign bit and the alpha field.
        const __m256i g = _mm256_i32gather_epi32(reinterpret_cast<const int*>(centre), at, 1);
        transparent = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srli_epi32(g, 16), alphaBits),
                                         _mm256_setzero_si256());
        const __m256i negative = _mm256_srai_epi32(g, 31);
        const __m256i magnitude = _mm256_and_si256(g, _mm256_set1_epi32(0xFFFF));
        return _mm256_sub_epi32(_mm256_xor_si256(magnitude, negative), negative);
    } else {
        // Words 1 and 2 (the alpha field, then Cr), and for Cb words 2 and 3 as well.
        const __m256i g = _mm256_i32gather_epi32(reinterpret_cast<const int*>(centre + 2), at, 1);
        transparent = _mm256_cmpeq_epi32(_mm256_and_si256(g, alphaBits), _mm256_setzero_si256());
        if constexpr (Channel == 1) {
            return _mm256_srai_epi32(g, 16);
        } else {
            return _mm256_srai_epi32(
                _mm256_i32gather_epi32(reinterpret_cast<const int*>(centre + 4), at, 1), 16);
        }
    }
}

[[gnu::target("avx2")]] inline __m256d Low(__m256i v) {
    return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
}
[[gnu::target("avx2")]] inline __m256d High(__m256i v) {
    return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
}

// DirectionalMean<false> of one channel in eight lanes: centre values, thresholds (1 ..
// 2^29) and the channel's direction codes; a lane whose code is not 1 .. 8 keeps its centre.
template <int Channel>
[[gnu::target("avx2")]] __m256i DirectionalMeanWide(const WideRow& w, __m256i lanes, __m256i centre,
                                                    __m256i t, __m256i code) {
    const __m256i index = _mm256_sub_epi32(code, _mm256_set1_epi32(1));
    const __m256i valid = _mm256_cmpeq_epi32(_mm256_min_epu32(index, _mm256_set1_epi32(7)), index);
    const __m256i t4 = _mm256_srai_epi32(t, 2);
    __m256d sumLow = _mm256_mul_pd(Low(centre), Low(t));
    __m256d sumHigh = _mm256_mul_pd(High(centre), High(t));
    __m256d weightLow = Low(t);
    __m256d weightHigh = High(t);
    const __m256i zero = _mm256_setzero_si256();
    // Both half-lines advance together, so that their gathers overlap; the sums are whole
    // numbers far below 2^53, exact in any order.
    __m256i alive[2] = {valid, valid};
    for (size_t s = 0; s < 5; ++s) {
        const __m256i limit = s == 0 ? t : t4;
        for (size_t half = 0; half < 2; ++half) {
            const __m256i tapOffsets =
                _mm256_load_si256(reinterpret_cast<const __m256i*>(w.taps[half][s]));
            const __m256i at =
                _mm256_add_epi32(_mm256_permutevar8x32_epi32(tapOffsets, index), lanes);
            __m256i transparent;
            const __m256i v = TapValues<Channel>(w.centre, at, transparent);
            const __m256i d = _mm256_abs_epi32(_mm256_sub_epi32(v, centre));
            alive[half] = _mm256_andnot_si256(
                transparent, _mm256_and_si256(alive[half], _mm256_cmpgt_epi32(
                                                               _mm256_sub_epi32(limit, d), zero)));
            const __m256i weight = _mm256_and_si256(_mm256_sub_epi32(t, d), alive[half]);
            sumLow = _mm256_add_pd(sumLow, _mm256_mul_pd(Low(v), Low(weight)));
            sumHigh = _mm256_add_pd(sumHigh, _mm256_mul_pd(High(v), High(weight)));
            weightLow = _mm256_add_pd(weightLow, Low(weight));
            weightHigh = _mm256_add_pd(weightHigh, High(weight));
        }
        const __m256i any = _mm256_or_si256(alive[0], alive[1]);
        if (_mm256_testz_si256(any, any)) {
            break;
        }
    }
    const __m256i mean = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_div_pd(sumHigh, weightHigh)),
                                          _mm256_cvttpd_epi32(_mm256_div_pd(sumLow, weightLow)));
    return _mm256_blendv_epi8(centre, mean, valid);
}

// The thresholds of the half-bins in eight lanes, from a channel's three groups of eight.
[[gnu::target("avx2")]] inline __m256i ThresholdOf(const int32_t* thresholds, __m256i bin) {
    const auto* group = reinterpret_cast<const __m256i*>(thresholds);
    const __m256i t =
        _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(_mm256_load_si256(group), bin),
                           _mm256_permutevar8x32_epi32(_mm256_load_si256(group + 1), bin),
                           _mm256_cmpgt_epi32(bin, _mm256_set1_epi32(7)));
    return _mm256_blendv_epi8(t, _mm256_permutevar8x32_epi32(_mm256_load_si256(group + 2), bin),
                              _mm256_cmpgt_epi32(bin, _mm256_set1_epi32(15)));
}

// One channel of 16-bit RGB from values scaled by 1024, as ChannelOf: exact in 32 bits
// for the smoothed values (Y' 0 .. 65535, Cr' and Cb' within 16 bits signed).
[[gnu::target("avx2")]] inline __m256i ChannelOfWide(__m256i v) {
    const __m256i rounded = _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(512)), 10);
    return _mm256_min_epi32(_mm256_max_epi32(rounded, _mm256_setzero_si256()),
                            _mm256_set1_epi32(65535));
}

// Pixels x .. x + 7 of an inside row, as SmoothPixel<false> gives them and the store makes
// them: eight working records at `records`, or without it their 16-bit RGB (YccToRgb16) in
// `rgb`.
[[gnu::target("avx2")]] void SmoothEightWide(const WideRow& w, int32_t x, uint16_t* records,
                                             Rgb16* rgb) {
    const auto* source = reinterpret_cast<const __m256i*>(w.centre + 8 * int64_t{x});
    const __m256 first = _mm256_castsi256_ps(_mm256_loadu_si256(source));
    const __m256 second = _mm256_castsi256_ps(_mm256_loadu_si256(source + 1));
    // Words 0-1 and words 2-3 of the eight records, in pixel order.
    const __m256i low = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
        _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i high = _mm256_permute4x64_epi64(
        _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))),
        _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i negative = _mm256_srai_epi32(low, 31);
    const __m256i y = _mm256_sub_epi32(
        _mm256_xor_si256(_mm256_and_si256(low, _mm256_set1_epi32(0xFFFF)), negative), negative);
    __m256i cr = _mm256_srai_epi32(_mm256_slli_epi32(high, 16), 16);
    __m256i cb = _mm256_srai_epi32(high, 16);
    const __m256i codes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.codes + 4 * int64_t{x}));
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i bin =
        _mm256_min_epi32(_mm256_srai_epi32(_mm256_max_epi32(y, _mm256_setzero_si256()), 11),
                         _mm256_set1_epi32(kHalfBins - 1));
    const __m256i lanes = _mm256_slli_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)), 3);
    const __m256i smoothedY =
        _mm256_max_epi32(DirectionalMeanWide<0>(w, lanes, y, ThresholdOf(w.thresholds[0], bin),
                                                _mm256_and_si256(codes, byteMask)),
                         _mm256_setzero_si256());
    if (w.level >= 1) {
        cr = DirectionalMeanWide<1>(w, lanes, cr, ThresholdOf(w.thresholds[1], bin),
                                    _mm256_and_si256(_mm256_srli_epi32(codes, 8), byteMask));
        cb = DirectionalMeanWide<2>(w, lanes, cb, ThresholdOf(w.thresholds[2], bin),
                                    _mm256_and_si256(_mm256_srli_epi32(codes, 16), byteMask));
    }
    if (records != nullptr) {
        // Y' (never negative, so no sign) and the centre's alpha field; Cr' and Cb'.
        const __m256i first2 =
            _mm256_or_si256(smoothedY, _mm256_and_si256(low, _mm256_set1_epi32(0x7FFF0000)));
        const __m256i last2 = _mm256_or_si256(_mm256_and_si256(cr, _mm256_set1_epi32(0xFFFF)),
                                              _mm256_slli_epi32(cb, 16));
        const __m256i a = _mm256_unpacklo_epi32(first2, last2);  // pixels 0, 1, 4, 5
        const __m256i b = _mm256_unpackhi_epi32(first2, last2);  // pixels 2, 3, 6, 7
        auto* out = reinterpret_cast<__m256i*>(records + 4 * int64_t{x});
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(a, b, 0x31));
        return;
    }
    const __m256i scaled = _mm256_mullo_epi32(smoothedY, _mm256_set1_epi32(1526));
    alignas(32) int32_t channels[3][8];
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(channels[0]),
        ChannelOfWide(_mm256_add_epi32(scaled, _mm256_mullo_epi32(cr, _mm256_set1_epi32(2092)))));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(channels[1]),
        ChannelOfWide(_mm256_sub_epi32(
            _mm256_sub_epi32(scaled, _mm256_mullo_epi32(cr, _mm256_set1_epi32(1066))),
            _mm256_mullo_epi32(cb, _mm256_set1_epi32(516)))));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(channels[2]),
        ChannelOfWide(_mm256_add_epi32(scaled, _mm256_mullo_epi32(cb, _mm256_set1_epi32(2644)))));
    for (size_t i = 0; i < 8; ++i) {
        rgb[i] = {channels[0][i], channels[1][i], channels[2][i]};
    }
}

#endif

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
#if defined(__x86_64__)
    WideRow w;
    const bool wide = insideRow && PrepareWideRow(r, w);
#endif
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
        int32_t x = insideFirst;
#if defined(__x86_64__)
        if (wide) {
            for (; x + 8 <= insideEnd; x += 8) {
                if constexpr (std::decay_t<decltype(dst)>::kYcc) {
                    SmoothEightWide(w, x, dst.p, nullptr);
                } else {
                    Rgb16 eight[8];
                    SmoothEightWide(w, x, nullptr, eight);
                    for (int32_t i = 0; i < 8; ++i) {
                        dst.Put(x + i, eight[i]);
                    }
                }
            }
        }
#endif
        for (; x < insideEnd; ++x) {
            store(x, SmoothPixel<false>(r, x));
        }
        for (int32_t x = insideEnd; x < width; ++x) {
            store(x, SmoothPixel<true>(r, x));
        }
    });
}

}  // namespace qv::filter::processor::dm
