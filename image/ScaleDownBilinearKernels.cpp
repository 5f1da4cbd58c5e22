/*
 * Scales a tile down by a ratio of at most 1024/1024 with a three-tap tent filter run first
 * across, then down. ScaleDownBilinear lays out the column taps in the job data, filters source
 * rows into a ring of three rows of 16-bit sums, and blends those into each target row. The
 * weights of each pass add up to 8, so a finished value is 64 times the pixel. Plain, SSE2, AVX2
 * and AVX-512 loops stand side by side, and they must truncate at the same places to give the same
 * bytes. Weights that are whole numbers take integer loops instead of float ones.
 */
#include "image/ScaleDownBilinearKernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/RowPath.h"
#include "image/TileNeighbourhood.h"

namespace ui::image {

// Each column takes three neighbouring source pixels starting at firstTap, counted in pixels from
// the start of line, and weighs them channel by channel. The sums keep the factor 8 of the
// weights, so 255 gives at most 2040, far inside 16 bits.
template <int N>
void FilterRowAcrossPlain(const uint8_t* line, const int32_t* firstTap, const float* weights,
                          int32_t count, int16_t* sums) {
    for (int32_t fx = 0; fx < count; ++fx) {
        const uint8_t* p = line + int64_t{firstTap[fx]} * N;
        const float* w = weights + 3 * fx;
        // Each product is cut to an integer before the adding, and the vector loops must do the
        // same. With weights 4.8, 3.2 and 0 on a flat 101 the products 484.8 and 323.2 give 484 +
        // 323 = 807; adding first would give 808.
        for (int c = 0; c < N; ++c)
            sums[fx * N + c] =
                static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(p[c]) * w[0]) +
                                     static_cast<int32_t>(static_cast<float>(p[N + c]) * w[1]) +
                                     static_cast<int32_t>(static_cast<float>(p[2 * N + c]) * w[2]));
    }
}

namespace {

// The vertical pass, built once for the baseline and once for AVX2.
void RowsDownLoop(const int16_t* r0, const int16_t* r1, const int16_t* r2, const float* w,
                  int32_t count, uint8_t* dst) {
    // The index counts channel values, not pixels, so one loop serves three and four channels.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = static_cast<int32_t>(static_cast<float>(r0[i]) * w[0]) +
                          static_cast<int32_t>(static_cast<float>(r1[i]) * w[1]) +
                          static_cast<int32_t>(static_cast<float>(r2[i]) * w[2]);
        // 0.015625 is 1/64, which takes out the factor 8 of both passes, and adding 0.5 before the
        // cut rounds half up. A sum of 6455 gives 100.86 + 0.5, so 101: the rounding makes up for
        // what the truncated products lost.
        const auto out = static_cast<int32_t>(static_cast<float>(v) * 0.015625f + 0.5f);
        dst[i] = static_cast<uint8_t>(std::min(out, 255));
    }
}

}  // namespace

// The baseline build of the loop; FilterRowsDown comes here when the weights are not whole numbers
// and neither wide path is on.
void FilterRowsDownPlain(const int16_t* r0, const int16_t* r1, const int16_t* r2, const float* w,
                         int32_t count, uint8_t* dst) {
    RowsDownLoop(r0, r1, r2, w, count, dst);
}

#if defined(__SSE2__)
// The same products and sums with one pixel's channels in one register, from the row as
// floats, so that each tap is one unaligned load; the four-lane store of a column spills
// into the next column's first sum, which that column then overwrites.
template <int N>
void FilterRowAcrossSse2(const float* line, const int32_t* firstTap, const float* weights,
                         int32_t count, int16_t* sums) {
    // Columns must run upwards, or a spilled fourth lane would destroy a finished sum. With three
    // channels the last column spills one sum past the row, and the kSpareSums at the end of each
    // ring row take it.
    for (int32_t fx = 0; fx < count; ++fx) {
        const float* p = line + int64_t{firstTap[fx]} * N;
        const float* w = weights + 3 * fx;
        // With three channels the fourth lane loads the first channel of the next pixel; its
        // product is the spill and means nothing. The same over-read after the last pixel is
        // covered by the spare floats of lineFloats.
        const __m128i h0 = _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(p), _mm_set1_ps(w[0])));
        const __m128i h1 = _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(p + N), _mm_set1_ps(w[1])));
        const __m128i h2 = _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(p + 2 * N), _mm_set1_ps(w[2])));
        const __m128i h = _mm_add_epi32(_mm_add_epi32(h0, h1), h2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * fx), _mm_packs_epi32(h, h));
    }
}
// The template bodies stand in this source file, so both pixel sizes are instantiated here for
// callers that see a declaration alone.
template void FilterRowAcrossSse2<3>(const float*, const int32_t*, const float*, int32_t, int16_t*);
template void FilterRowAcrossSse2<4>(const float*, const int32_t*, const float*, int32_t, int16_t*);

// Works on bytes and 16-bit integers throughout, which is exact because every weight is a whole
// number. The weights come in the layout of SpreadPairWeights: 24 values per pair of columns,
// eight for each tap, the first four of them for the even column.
template <int N>
void FilterRowAcrossWholeSse2(const uint8_t* line, const int32_t* firstTap,
                              const int16_t* pairWeights, int32_t count, int16_t* sums) {
    const __m128i zero = _mm_setzero_si128();
    // Tap k of column fx: its four lanes in the low 32 bits.
    const auto tap = [&](int32_t fx, int k) {
        int32_t bytes;
        // Four bytes are read even for a three-byte pixel; the copy avoids an unaligned or
        // aliasing access. The spare bytes after the line keep the last read inside the buffer.
        std::memcpy(&bytes, line + int64_t{firstTap[fx]} * N + k * N, sizeof bytes);
        return _mm_cvtsi32_si128(bytes);
    };
    // Columns fx and fx + 1 share one register of eight 16-bit lanes. Three products of at
    // most 255 x 8 whose weights sum to 8 fit 16 bits.
    const auto pair = [&](int32_t fx, __m128i second) {
        // Holds for even fx alone: 12 values per column put the start of a pair at 12 x fx. An odd
        // fx would start in the middle of a pair's weights.
        const int16_t* w = pairWeights + 12 * fx;
        __m128i h = zero;
        for (int k = 0; k < 3; ++k) {
            const __m128i bytes = _mm_unpacklo_epi32(tap(fx, k), k == 0   ? second
                                                                 : k == 1 ? tap(fx + 1, 1)
                                                                          : tap(fx + 1, 2));
            const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8 * k));
            // The low half of each product is the whole product, as 255 x 8 = 2040 fits, so no
            // high half is needed.
            h = _mm_add_epi16(h, _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), weights));
        }
        return h;
    };
    int32_t fx = 0;
    for (; fx + 1 < count; fx += 2) {
        const __m128i h = pair(fx, tap(fx + 1, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * fx), h);
        // The upper eight bytes hold the second column. Storing it after the first one replaces
        // the first one's fourth lane when there are three channels.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * (fx + 1)), _mm_srli_si128(h, 8));
    }
    // The loop moves in twos from 0, so fx is even here and its weights are the first half of a
    // pair. The tap load leaves the upper lanes zero, and the store writes the low four lanes.
    if (fx < count) {
        // The last column alone: its pair's second half weighs nothing.
        __m128i h = zero;
        for (int k = 0; k < 3; ++k) {
            const __m128i weights =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairWeights + 12 * fx + 8 * k));
            h = _mm_add_epi16(h, _mm_mullo_epi16(_mm_unpacklo_epi8(tap(fx, k), zero), weights));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * fx), h);
    }
}
template void FilterRowAcrossWholeSse2<3>(const uint8_t*, const int32_t*, const int16_t*, int32_t,
                                          int16_t*);
template void FilterRowAcrossWholeSse2<4>(const uint8_t*, const int32_t*, const int16_t*, int32_t,
                                          int16_t*);

// Integer form of the vertical pass, for three whole weights adding up to 8. It takes sums from
// any of the horizontal loops, since they all keep to the same range.
void FilterRowsDownWholeSse2(const int16_t* r0, const int16_t* r1, const int16_t* r2,
                             const int16_t* w, int32_t count, uint8_t* dst) {
    const __m128i w0 = _mm_set1_epi16(w[0]);
    const __m128i w1 = _mm_set1_epi16(w[1]);
    const __m128i w2 = _mm_set1_epi16(w[2]);
    const __m128i half = _mm_set1_epi16(32);
    const auto load = [](const int16_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // At most 2040 x 8: sums and rounding stay inside 16 bits.
        const __m128i v = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(load(r0 + i), w0), _mm_mullo_epi16(load(r1 + i), w1)),
            _mm_mullo_epi16(load(r2 + i), w2));
        // The largest value, 2040 x 8 + 32 = 16352, shifts down to 255, so no clamp is needed. As
        // nothing was truncated before, this equals the float loop's v / 64 + 0.5 cut to an
        // integer.
        const __m128i out = _mm_srli_epi16(_mm_add_epi16(v, half), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(out, out));
    }
    // The remaining one to seven values use the same formula one by one, so nothing past count is
    // read or written.
    for (; i < count; ++i)
        dst[i] = static_cast<uint8_t>((r0[i] * w[0] + r1[i] * w[1] + r2[i] * w[2] + 32) >> 6);
}
#endif

#if defined(__x86_64__)
// Two columns per register: column fx in the low four lanes, fx + 1 in the high four, each
// stored as its pair of 64 bits; the second store overwrites the first one's spill. An odd
// last column goes through four lanes alone.
template <int N>
[[gnu::target("avx2")]] void FilterRowAcrossAvx2(const float* line, const int32_t* firstTap,
                                                 const float* pairWeights, int32_t count,
                                                 int16_t* sums) {
    int32_t fx = 0;
    for (; fx + 2 <= count; fx += 2) {
        const float* p = line + int64_t{firstTap[fx]} * N;
        const float* q = line + int64_t{firstTap[fx + 1]} * N;
        // As in the SSE2 pair loop, fx must be even for 12 x fx to hit the start of a pair's 24
        // weights.
        const float* w = pairWeights + 12 * fx;
        __m256i h = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            const __m256 taps = _mm256_insertf128_ps(
                _mm256_castps128_ps256(_mm_loadu_ps(p + k * N)), _mm_loadu_ps(q + k * N), 1);
            // Multiplying, truncating and adding stay separate steps. A fused multiply-add would
            // skip the truncation of each product and change bytes against the other loops.
            h = _mm256_add_epi32(
                h, _mm256_cvttps_epi32(_mm256_mul_ps(taps, _mm256_loadu_ps(w + 8 * k))));
        }
        // The pack works inside each 128-bit half, so column fx ends in the low 64 bits of the
        // lower half and fx + 1 in the low 64 bits of the upper one.
        const __m256i packed = _mm256_packs_epi32(h, h);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * fx), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * (fx + 1)),
                         _mm256_extracti128_si256(packed, 1));
    }
    // fx is even here, so the first four of each eight weights belong to this column.
    if (fx < count) {
        const float* p = line + int64_t{firstTap[fx]} * N;
        const float* w = pairWeights + 12 * fx;
        __m128i h = _mm_setzero_si128();
        for (int k = 0; k < 3; ++k)
            h = _mm_add_epi32(
                h, _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(p + k * N), _mm_loadu_ps(w + 8 * k))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * fx), _mm_packs_epi32(h, h));
    }
}
template [[gnu::target("avx2")]] void FilterRowAcrossAvx2<3>(const float*, const int32_t*,
                                                             const float*, int32_t, int16_t*);
template [[gnu::target("avx2")]] void FilterRowAcrossAvx2<4>(const float*, const int32_t*,
                                                             const float*, int32_t, int16_t*);

// Four columns per register of sixteen 16-bit lanes, weights from two pairs; the columns
// left over go through the SSE2 loop.
template <int N>
[[gnu::target("avx2")]] void FilterRowAcrossWholeAvx2(const uint8_t* line, const int32_t* firstTap,
                                                      const int16_t* pairWeights, int32_t count,
                                                      int16_t* sums) {
    const auto tap = [&](int32_t fx, int k) {
        int32_t bytes;
        std::memcpy(&bytes, line + int64_t{firstTap[fx]} * N + k * N, sizeof bytes);
        return _mm_cvtsi32_si128(bytes);
    };
    int32_t fx = 0;
    // Four columns are two whole pairs, so fx stays a multiple of 4 and the weight offset stays on
    // a pair boundary.
    for (; fx + 4 <= count; fx += 4) {
        const int16_t* w = pairWeights + 12 * fx;
        __m256i h = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            const __m128i low = _mm_unpacklo_epi32(tap(fx, k), tap(fx + 1, k));
            const __m128i high = _mm_unpacklo_epi32(tap(fx + 2, k), tap(fx + 3, k));
            const __m256i pixels = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(low, high));
            // The lower half takes the weights of columns fx and fx + 1, the upper half those of
            // fx + 2 and fx + 3, which begin 24 values further on. That is the order in which low
            // and high were joined.
            const __m256i weights =
                _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(w + 24 + 8 * k),
                                    reinterpret_cast<const __m128i*>(w + 8 * k));
            h = _mm256_add_epi16(h, _mm256_mullo_epi16(pixels, weights));
        }
        const __m128i first = _mm256_castsi256_si128(h);
        const __m128i second = _mm256_extracti128_si256(h, 1);
        // The four stores go in column order, each replacing the fourth lane of the one before
        // when pixels have three channels.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * fx), first);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * (fx + 1)), _mm_srli_si128(first, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * (fx + 2)), second);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + N * (fx + 3)),
                         _mm_srli_si128(second, 8));
    }
    // Weights and taps are advanced together; as fx is a multiple of 4, the SSE2 loop sees its own
    // column 0 at the start of a pair.
    if (fx < count)
        FilterRowAcrossWholeSse2<N>(line, firstTap + fx, pairWeights + 12 * fx, count - fx,
                                    sums + N * fx);
}
template [[gnu::target("avx2")]] void FilterRowAcrossWholeAvx2<3>(const uint8_t*, const int32_t*,
                                                                  const int16_t*, int32_t,
                                                                  int16_t*);
template [[gnu::target("avx2")]] void FilterRowAcrossWholeAvx2<4>(const uint8_t*, const int32_t*,
                                                                  const int16_t*, int32_t,
                                                                  int16_t*);

// Needs a processor with AVX2; FilterRowsDown asks WidePathEnabled before it calls this.
void FilterRowsDownAvx2(const int16_t* r0, const int16_t* r1, const int16_t* r2, const float* w,
                        int32_t count, uint8_t* dst) {
    qv::filter::generic::RunWide<RowsDownLoop>(r0, r1, r2, w, count, dst);
}

// GCC 12 takes the intrinsics' undefined starting values for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

// trunc(bytes as floats x w), sixteen lanes.
[[QV_AVX512_TARGET]] inline __m512i TruncatedProducts(__m128i bytes, const float* w) {
    const __m512 p = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes));
    return _mm512_cvttps_epi32(_mm512_mul_ps(p, _mm512_loadu_ps(w)));
}

// trunc(sums as floats x w), sixteen lanes of which mask are read.
[[QV_AVX512_TARGET]] inline __m512i TruncatedProducts(const int16_t* sums, __mmask16 mask,
                                                      __m512 w) {
    // Lanes outside the mask become zero and their memory is not touched, so the end of a row
    // needs no spare sums on this path.
    const __m512i values = _mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(mask, sums));
    return _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(values), w));
}

}  // namespace

// One permute brings the taps of sixteen sums into the low three 16-byte lanes; each lane
// becomes sixteen floats.
[[QV_AVX512_TARGET]] void FilterRowAcrossAvx512(const uint8_t* line, const int32_t* groupBase,
                                                const uint8_t* groupTaps, const float* groupWeights,
                                                int32_t sumCount, int16_t* sums) {
    // Groups count sums, not pixels, so with three channels a group may start in the middle of a
    // pixel; groupBase and groupTaps from LayOutSumGroups already allow for that. Ten RGB columns
    // make 30 sums: one group of 16 and one of 14.
    for (int32_t g = 0, first = 0; first < sumCount; ++g, first += kGroupSums) {
        // The full 64 bytes are loaded wherever the group starts, so the line must be readable
        // that far past the last group's base. Its kWholeWindowBytes of spare room see to that.
        const __m512i window = _mm512_loadu_si512(line + groupBase[g]);
        const __m512i taps =
            _mm512_permutexvar_epi8(_mm512_loadu_si512(groupTaps + int64_t{64} * g), window);
        const float* w = groupWeights + int64_t{48} * g;
        const __m512i h = _mm512_add_epi32(
            _mm512_add_epi32(TruncatedProducts(_mm512_castsi512_si128(taps), w),
                             TruncatedProducts(_mm512_extracti32x4_epi32(taps, 1), w + 16)),
            TruncatedProducts(_mm512_extracti32x4_epi32(taps, 2), w + 32));
        const int32_t left = sumCount - first;
        // For a last group of 14 sums the mask is (1 << 14) - 1 = 0x3FFF. The store thus ends
        // exactly at sumCount, without the spill of the SSE2 and AVX2 loops.
        const __mmask16 mask = left >= kGroupSums ? 0xFFFF : (1u << left) - 1;
        _mm256_mask_storeu_epi16(sums + first, mask, _mm512_cvtepi32_epi16(h));
    }
}

// Two two-table permutes bring the taps of thirty-two sums out of 128 bytes: taps 0 and 1
// in the first, tap 2 in the low half of the second.
[[QV_AVX512_TARGET]] void FilterRowAcrossWholeAvx512(const uint8_t* line, const int32_t* groupBase,
                                                     const uint8_t* groupTaps,
                                                     const int16_t* groupWeights, int32_t sumCount,
                                                     int16_t* sums) {
    for (int32_t g = 0, first = 0; first < sumCount; ++g, first += kWholeGroupSums) {
        const uint8_t* window = line + groupBase[g];
        const __m512i low = _mm512_loadu_si512(window);
        const __m512i high = _mm512_loadu_si512(window + 64);
        const uint8_t* taps = groupTaps + int64_t{kWholeWindowBytes} * g;
        // Seven bits of each index choose among the 128 bytes of low and high together. The index
        // block of a group is laid out tap by tap, 32 entries each, so its last quarter is unused
        // and holds zeros.
        const __m512i first2 = _mm512_permutex2var_epi8(low, _mm512_loadu_si512(taps), high);
        const __m512i third = _mm512_permutex2var_epi8(low, _mm512_loadu_si512(taps + 64), high);
        const int16_t* w = groupWeights + int64_t{3 * kWholeGroupSums} * g;
        const __m512i p0 = _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(first2)),
                                              _mm512_loadu_si512(w));
        const __m512i p1 = _mm512_mullo_epi16(
            _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(first2, 1)), _mm512_loadu_si512(w + 32));
        const __m512i p2 = _mm512_mullo_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(third)),
                                              _mm512_loadu_si512(w + 64));
        const int32_t left = sumCount - first;
        // The full group is a case of its own because shifting a 32-bit one by 32 is undefined in
        // C++.
        const __mmask32 mask = left >= kWholeGroupSums ? 0xFFFFFFFFu : (1u << left) - 1;
        _mm512_mask_storeu_epi16(sums + first, mask,
                                 _mm512_add_epi16(_mm512_add_epi16(p0, p1), p2));
    }
}

// The float formula of RowsDownLoop for sixteen values at a time, with the same truncation of
// every product. count is in channel values, and the mask covers the last part of the row.
[[QV_AVX512_TARGET]] void FilterRowsDownAvx512(const int16_t* r0, const int16_t* r1,
                                               const int16_t* r2, const float* w, int32_t count,
                                               uint8_t* dst) {
    const __m512 w0 = _mm512_set1_ps(w[0]);
    const __m512 w1 = _mm512_set1_ps(w[1]);
    const __m512 w2 = _mm512_set1_ps(w[2]);
    for (int32_t i = 0; i < count; i += 16) {
        const __mmask16 mask = count - i >= 16 ? 0xFFFF : (1u << (count - i)) - 1;
        const __m512i v = _mm512_add_epi32(_mm512_add_epi32(TruncatedProducts(r0 + i, mask, w0),
                                                            TruncatedProducts(r1 + i, mask, w1)),
                                           TruncatedProducts(r2 + i, mask, w2));
        const __m512i out = _mm512_cvttps_epi32(_mm512_add_ps(
            _mm512_mul_ps(_mm512_cvtepi32_ps(v), _mm512_set1_ps(0.015625f)), _mm512_set1_ps(0.5f)));
        // The clamp has to come first: the narrowing to bytes keeps the low eight bits and would
        // turn 256 into 0.
        _mm_mask_storeu_epi8(dst + i, mask,
                             _mm512_cvtepi32_epi8(_mm512_min_epi32(out, _mm512_set1_epi32(255))));
    }
}

// Same integer formula as FilterRowsDownWholeSse2, with a mask in place of the scalar rest. The
// result cannot exceed 255, so the narrowing to bytes loses nothing.
[[QV_AVX512_TARGET]] void FilterRowsDownWholeAvx512(const int16_t* r0, const int16_t* r1,
                                                    const int16_t* r2, const int16_t* w,
                                                    int32_t count, uint8_t* dst) {
    const __m512i w0 = _mm512_set1_epi16(w[0]);
    const __m512i w1 = _mm512_set1_epi16(w[1]);
    const __m512i w2 = _mm512_set1_epi16(w[2]);
    for (int32_t i = 0; i < count; i += 32) {
        const __mmask32 mask = count - i >= 32 ? 0xFFFFFFFFu : (1u << (count - i)) - 1;
        const __m512i p0 = _mm512_mullo_epi16(_mm512_maskz_loadu_epi16(mask, r0 + i), w0);
        const __m512i p1 = _mm512_mullo_epi16(_mm512_maskz_loadu_epi16(mask, r1 + i), w1);
        const __m512i p2 = _mm512_mullo_epi16(_mm512_maskz_loadu_epi16(mask, r2 + i), w2);
        const __m512i v =
            _mm512_add_epi16(_mm512_add_epi16(_mm512_add_epi16(p0, p1), p2), _mm512_set1_epi16(32));
        _mm256_mask_storeu_epi8(dst + i, mask, _mm512_cvtepi16_epi8(_mm512_srli_epi16(v, 6)));
    }
}

#pragma GCC diagnostic pop
#endif

namespace {

// Groups of Sums sums over windows of 4 x Sums bytes: 4 x Sums tap bytes per group (Sums
// per tap) and 3 x Sums weights.
template <int N, int Sums, class W>
bool LayOutGroups(const int32_t* firstTap, const float* weights, int32_t count, int32_t* groupBase,
                  uint8_t* groupTaps, W* groupWeights) {
    constexpr int kWindow = 4 * Sums;
    const int64_t sumCount = int64_t{count} * N;
    for (int64_t g = 0; g * Sums < sumCount; ++g) {
        const int64_t first = g * Sums;
        const int64_t base = int64_t{firstTap[first / N]} * N + first % N;
        // The window starts at tap 0 of the group's first sum. For RGB in groups of 16, group 1
        // starts at sum 16, which is channel 1 of column 5, so its base is firstTap[5] x 3 + 1.
        groupBase[g] = static_cast<int32_t>(base);
        uint8_t* taps = groupTaps + kWindow * g;
        W* w = groupWeights + 3 * Sums * g;
        std::fill_n(taps, kWindow, uint8_t{0});  // lanes past the last sum: byte 0, weight 0
        std::fill_n(w, 3 * Sums, W{0});
        for (int64_t j = first; j < std::min(first + Sums, sumCount); ++j) {
            const int64_t fx = j / N;
            for (int k = 0; k < 3; ++k) {
                const int64_t at = (firstTap[fx] + k) * int64_t{N} + j % N - base;
                // A tap beyond the window cannot be reached by the permute, so the layout is given
                // up and the caller must not use the half-filled arrays. RGB at ratio 256 fails in
                // group 0: sum 15 is column 5, whose taps lie 20 pixels on, and its tap 2 is at
                // byte 22 x 3 = 66, past 63.
                if (at < 0 || at >= kWindow)
                    return false;
                taps[Sums * k + (j - first)] = static_cast<uint8_t>(at);
                w[Sums * k + (j - first)] = static_cast<W>(weights[3 * fx + k]);
            }
        }
    }
    return true;
}

}  // namespace

// Groups of 16 sums with float weights, in the form FilterRowAcrossAvx512 reads. On false the
// caller has to use another loop.
template <int N>
bool LayOutSumGroups(const int32_t* firstTap, const float* weights, int32_t count,
                     int32_t* groupBase, uint8_t* groupTaps, float* groupWeights) {
    return LayOutGroups<N, kGroupSums>(firstTap, weights, count, groupBase, groupTaps,
                                       groupWeights);
}

// Groups of 32 sums with weights cast to 16-bit integers, for FilterRowAcrossWholeAvx512. The cast
// is exact for whole weights alone, so the caller checks them first.
template <int N>
bool LayOutWholeSumGroups(const int32_t* firstTap, const float* weights, int32_t count,
                          int32_t* groupBase, uint8_t* groupTaps, int16_t* groupWeights) {
    return LayOutGroups<N, kWholeGroupSums>(firstTap, weights, count, groupBase, groupTaps,
                                            groupWeights);
}
template bool LayOutWholeSumGroups<3>(const int32_t*, const float*, int32_t, int32_t*, uint8_t*,
                                      int16_t*);
template bool LayOutWholeSumGroups<4>(const int32_t*, const float*, int32_t, int32_t*, uint8_t*,
                                      int16_t*);
template bool LayOutSumGroups<3>(const int32_t*, const float*, int32_t, int32_t*, uint8_t*, float*);
template bool LayOutSumGroups<4>(const int32_t*, const float*, int32_t, int32_t*, uint8_t*, float*);

// FilterSourceRow uses the plain loop where SSE2 is lacking; the instantiations make it available
// to other callers in every build.
template void FilterRowAcrossPlain<3>(const uint8_t*, const int32_t*, const float*, int32_t,
                                      int16_t*);
template void FilterRowAcrossPlain<4>(const uint8_t*, const int32_t*, const float*, int32_t,
                                      int16_t*);

namespace {

// The bytes of a row as floats, built once for the baseline and once for AVX2.
void BytesToFloatsLoop(const uint8_t* bytes, int64_t n, float* floats) {
    for (int64_t i = 0; i < n; ++i)
        floats[i] = static_cast<float>(bytes[i]);
}

// Source row y of the neighbourhood, horizontally filtered into sums. The line holds
// columns [firstColumn - 1, endColumn + 1): one spare pixel on each side, so that a dropped
// tap (weight 0) still reads memory of the line.
template <int N>
void FilterSourceRow(const TileNeighbourhood& hood, int32_t y, BilinearJobData& data, int32_t count,
                     int16_t* sums) {
    hood.PrefetchRow(y + kPrefetchRows, N);
#if defined(__x86_64__)
    // The flags say which layout the shared group arrays hold, and they are tested before the
    // slower loops. The row is gathered one pixel into the line, because firstTap and groupBase
    // count from column firstColumn - 1.
    if (data.wholeGroupsFit && qv::filter::generic::Avx512PathEnabled()) {
        hood.GatherRow(y, hood.firstColumn, hood.endColumn, N, data.line.data() + N);
        FilterRowAcrossWholeAvx512(data.line.data(), data.groupBase.data(), data.groupTaps.data(),
                                   data.wholeGroupWeights.data(), count * N, sums);
        return;
    }
    if (data.groupsFit && qv::filter::generic::Avx512PathEnabled()) {
        hood.GatherRow(y, hood.firstColumn, hood.endColumn, N, data.line.data() + N);
        FilterRowAcrossAvx512(data.line.data(), data.groupBase.data(), data.groupTaps.data(),
                              data.groupWeights.data(), count * N, sums);
        return;
    }
#endif
#if defined(__SSE2__)
    // This flag also tells which weights are filled: integerWeights when it is set, pairWeights
    // when it is not. Reading the other array would give values left from an earlier layout.
    if (data.wholeWeights) {
        hood.GatherRow(y, hood.firstColumn, hood.endColumn, N, data.line.data() + N);
#if defined(__x86_64__)
        if (qv::filter::generic::WidePathEnabled()) {
            FilterRowAcrossWholeAvx2<N>(data.line.data(), data.firstTap.data(),
                                        data.integerWeights.data(), count, sums);
            return;
        }
#endif
        FilterRowAcrossWholeSse2<N>(data.line.data(), data.firstTap.data(),
                                    data.integerWeights.data(), count, sums);
        return;
    }
    // The row goes straight from the tiles into floats.
    float* line = data.lineFloats.data();
    hood.ForEachPiece(y, hood.firstColumn, hood.endColumn,
                      [&](int32_t from, int32_t to, const uint8_t* pixels) {
                          // Column firstColumn lands at pixel 1 of the line. The spare pixels at
                          // the ends may hold older values, but these are finite floats, so a
                          // weight of 0 turns them into 0.
                          float* dst = line + int64_t{from - hood.firstColumn + 1} * N;
                          const int64_t n = int64_t{to - from} * N;
                          // A piece without pixels counts as black, or as fully zero with four
                          // channels, which also clears what the previous row left in the line.
                          if (pixels == nullptr)
                              std::fill_n(dst, n, 0.0f);
                          else
                              qv::filter::generic::RunRow<BytesToFloatsLoop>(pixels, n, dst);
                      });
#if defined(__x86_64__)
    if (qv::filter::generic::WidePathEnabled()) {
        FilterRowAcrossAvx2<N>(line, data.firstTap.data(), data.pairWeights.data(), count, sums);
        return;
    }
#endif
    // The SSE2 loop handles one column at a time and so reads the plain three weights per column,
    // not the paired layout.
    FilterRowAcrossSse2<N>(line, data.firstTap.data(), data.weights.data(), count, sums);
#else
    hood.GatherRow(y, hood.firstColumn, hood.endColumn, N, data.line.data() + N);
    FilterRowAcrossPlain<N>(data.line.data(), data.firstTap.data(), data.weights.data(), count,
                            sums);
#endif
}

// Whether three weights are whole numbers summing to 8, so that every product is exact and
// every sum fits 16 bits.
bool WholeWeights(const float* w) {
    return w[0] == std::floor(w[0]) && w[1] == std::floor(w[1]) && w[2] == std::floor(w[2]) &&
           w[0] + w[1] + w[2] == 8.0f;
}

// Three horizontally filtered rows to one target row.
void FilterRowsDown(const int16_t* r0, const int16_t* r1, const int16_t* r2, const float* w,
                    int32_t count, uint8_t* dst) {
#if defined(__SSE2__)
    // Tested anew for every target row, as the vertical weights change from row to row. Even at an
    // uneven ratio the image's first row has the weights 0, 8, 0 and comes this way.
    if (WholeWeights(w)) {
        const int16_t whole[3] = {static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]),
                                  static_cast<int16_t>(w[2])};
#if defined(__x86_64__)
        if (qv::filter::generic::Avx512PathEnabled()) {
            FilterRowsDownWholeAvx512(r0, r1, r2, whole, count, dst);
            return;
        }
#endif
        FilterRowsDownWholeSse2(r0, r1, r2, whole, count, dst);
        return;
    }
#endif
#if defined(__x86_64__)
    if (qv::filter::generic::Avx512PathEnabled()) {
        FilterRowsDownAvx512(r0, r1, r2, w, count, dst);
        return;
    }
    if (qv::filter::generic::WidePathEnabled()) {
        FilterRowsDownAvx2(r0, r1, r2, w, count, dst);
        return;
    }
#endif
    FilterRowsDownPlain(r0, r1, r2, w, count, dst);
}

// Targets 0 .. (a x (hi - 1)) >> 10 have their own tap s0 inside [lo, hi).
int32_t TargetsWithin(int32_t a, int32_t hi) {
    // The tap s0 of target f is 1024 f / a rounded up, which stays at or below hi - 1 exactly
    // while f <= a (hi - 1) / 1024. For a = 768 and hi = 4 that is 2304 >> 10 = 2, so three
    // targets, with s0 at 0, 2 and 3; target 3 would need column 4.
    return hi <= 0 ? 0 : static_cast<int32_t>((int64_t{a} * (hi - 1)) >> 10) + 1;
}

// Lays out the horizontal taps of target columns [0, cols) over the readable source columns
// of hood, unless the job data holds them already.
template <int N>
void PrepareColumns(const TileNeighbourhood& hood, int32_t cols, BilinearJobData& data) {
    // Bands of one tile, and tiles with the same column range, reuse the layout. Ratio and channel
    // count are not compared, so one job data object must keep to one of each.
    if (data.tapsCount == cols && data.tapsFirstColumn == hood.firstColumn &&
        data.tapsEndColumn == hood.endColumn)
        return;
    const int32_t a = data.ratio;
    for (int32_t fx = 0; fx < cols; ++fx) {
        const TentTaps t = ComputeTentTaps(fx, a, hood.firstColumn, hood.endColumn);
        // Rebased so that 0 means column firstColumn - 1, the left spare pixel. For firstColumn =
        // -3 and a first tap of -1 this gives 3. Since s0 lies inside the readable columns, the
        // three taps reach at most the spare pixel on either side.
        data.firstTap[fx] = t.first - (hood.firstColumn - 1);
        std::copy(t.w, t.w + 3, data.weights.begin() + 3 * fx);
    }
    // Whole-number weights (a = 512 or 1024, away from the image's last column) make every
    // product exact, so the integer loop gives the same sums.
    data.wholeWeights = true;
    // One uneven column sends the whole row to the float loops. At a = 512 the usual weights are
    // 2, 4, 2, but where the right tap is dropped they become 8/3, 16/3 and 0.
    for (int32_t fx = 0; fx < cols; ++fx)
        data.wholeWeights = data.wholeWeights && WholeWeights(data.weights.data() + 3 * fx);
    if (data.wholeWeights)
        SpreadPairWeights(data.weights.data(), cols, data.integerWeights.data());
    else
        SpreadPairWeights(data.weights.data(), cols, data.pairWeights.data());
    // Cleared first, so that a layout from an earlier column range is never taken for the new one.
    data.wholeGroupsFit = false;
    data.groupsFit = false;
#if defined(__x86_64__)
    // This asks whether the path is available, not whether it is enabled, because the layout
    // outlives the call; FilterSourceRow asks about enabling for every row.
    if (qv::filter::generic::Avx512PathAvailable()) {
        data.wholeGroupsFit =
            data.wholeWeights &&
            LayOutWholeSumGroups<N>(data.firstTap.data(), data.weights.data(), cols,
                                    data.groupBase.data(), data.groupTaps.data(),
                                    data.wholeGroupWeights.data());
        // Both layouts write groupBase and groupTaps, so at most one of the two flags may be set.
        // The float groups are tried when the weights are uneven or the larger groups do not fit.
        data.groupsFit = !data.wholeGroupsFit &&
                         LayOutSumGroups<N>(data.firstTap.data(), data.weights.data(), cols,
                                            data.groupBase.data(), data.groupTaps.data(),
                                            data.groupWeights.data());
    }
#endif
    data.tapsFirstColumn = hood.firstColumn;
    data.tapsEndColumn = hood.endColumn;
    data.tapsCount = cols;
}

// Makes target rows [firstRow, endRow) of one tile, clamped to the rows it can produce. Bands of
// one tile may be made in separate calls, and in parallel if each has its own job data, because
// the ring's contents are not carried over between calls.
template <int N>
void ScaleDownBilinear(const CImageTile& source, CImageTile& target, BilinearJobData& data,
                       const StopFlag* stop, int32_t firstRow, int32_t endRow) {
    const int32_t a = data.ratio;
    // Outside 1 to 1024 nothing is written. The test must come before the division by a below.
    if (a < 1 || a > 1024)
        return;
    // The job data sizes its line for this same reach on both sides plus two spare pixels, so the
    // two expressions have to change together. At a = 512 the reach is 3 and the line holds the
    // source width plus 8.
    const TileNeighbourhood hood(source, 1024 / a + 1);
    const int32_t lineLength = hood.endColumn - hood.firstColumn;
    const int32_t cols =
        std::min({target.Width(), TargetsWithin(a, hood.endColumn), data.capacity});
    const int32_t rowsOut = std::min(target.Height(), TargetsWithin(a, hood.endRow));
    const TileWindow out(&target);
    // Nothing is drawn when there is no row or column to make, when pixels are missing, or when
    // the line with its two spare pixels exceeds the job data's capacity.
    if (cols <= 0 || rowsOut <= 0 || lineLength + 2 > data.lineCapacity || !out.HasPixels() ||
        !hood.Centre().HasPixels())
        return;

    PrepareColumns<N>(hood, cols, data);
    const int32_t stride = data.capacity * N + kSpareSums;
    // INT_MIN marks an empty slot. Row numbers are relative to the tile, so sums left in the ring
    // by an earlier call must not be recognised as valid.
    int32_t rowInSlot[3] = {INT_MIN, INT_MIN, INT_MIN};
    const auto filtered = [&](int32_t y) -> const int16_t* {
        // Three consecutive rows fall into three different slots, so fetching one never overwrites
        // another needed for the same target row. y must not be below hood.firstRow, or the
        // remainder would be negative; the callers below ask for rows inside the neighbourhood
        // alone.
        const int slot = (y - hood.firstRow) % 3;
        int16_t* sums = data.ring.data() + slot * stride;
        // At a = 512 target row 1 uses source rows 1 to 3 and row 2 uses rows 3 to 5, so row 3 is
        // filtered once and found again in its slot.
        if (rowInSlot[slot] != y) {
            FilterSourceRow<N>(hood, y, data, cols, sums);
            rowInSlot[slot] = y;
        }
        return sums;
    };

    for (int32_t fy = std::max(0, firstRow); fy < std::min(rowsOut, endRow); ++fy) {
        const TentTaps t = ComputeTentTaps(fy, a, hood.firstRow, hood.endRow);
        // Tap 1 (s0) always weighs something; dropped taps read its row with weight 0.
        const int16_t* own = filtered(t.first + 1);
        const int16_t* above = t.w[0] != 0.0f ? filtered(t.first) : own;
        const int16_t* below = t.w[2] != 0.0f ? filtered(t.first + 2) : own;
        FilterRowsDown(above, own, below, t.w, cols * N, out.Row(fy));
        // Asked after the row is written, so a stop leaves whole rows behind and the rest of the
        // band untouched.
        if (StopRequested(stop))
            return;
    }
}

}  // namespace

// Distances are measured in eighths of a source pixel, and the tent falls to zero one target step
// from its centre. For f = 1 and a = 768 the centre and half width are both 10.67 and s0 is 2;
// pixels 1, 2 and 3 weigh 8, 5.33 and 0, which scales to 4.8, 3.2 and 0.
TentTaps ComputeTentTaps(int32_t f, int32_t a, int32_t lo, int32_t hi) {
    // At the image's first row or column there is nothing before source pixel 0, and target 0
    // copies it outright. In a tile with a neighbour on that side lo is negative, and target 0
    // gets the normal tent.
    if (f == 0 && lo == 0)
        return {-1, {0.0f, 8.0f, 0.0f}};
    const float halfWidth = 8192.0f / static_cast<float>(a);
    const float centre = (static_cast<float>(f) * 8.0f * 1024.0f) / static_cast<float>(a);
    // The integer ceiling of 1024 f / a, the first source pixel at or after the centre. The 64-bit
    // product keeps large f from overflowing.
    const auto s0 = static_cast<int32_t>((int64_t{1024} * f + a - 1) / a);
    TentTaps t{s0 - 1, {}};
    for (int k = 0; k < 3; ++k) {
        const int32_t s = s0 - 1 + k;
        // Pixels outside [lo, hi) weigh nothing, and the scaling below spreads their share over
        // the others, so image borders do not darken.
        t.w[k] = (s < lo || s >= hi)
                     ? 0.0f
                     : std::max(0.0f, halfWidth - std::fabs(centre - static_cast<float>(8 * s)));
    }
    // Float addition depends on its order, so a different grouping could move the last bit of a
    // weight and with it some output bytes.
    const float total = (t.w[1] + t.w[2]) + t.w[0];
    // If no tap weighs anything the result is three zeros instead of a division by zero.
    for (float& w : t.w)
        w = total > 0.0f ? (w * 8.0f) / total : 0.0f;
    return t;
}

// Repeats each weight four times, once per channel lane, and sets two columns side by side for
// each tap. Column 3, tap 1 goes to 12 x 2 + 8 + 4 = 36 up to 39. With T = int16_t the weights
// must be whole numbers.
template <class T>
void SpreadPairWeights(const float* weights, int32_t count, T* pairWeights) {
    // The count is rounded up to an even number, so an odd last column has a zero second half.
    // Five columns clear 72 values, within the 12 x (capacity + 1) that the job data reserves.
    std::fill_n(pairWeights, 12 * ((count + 1) / 2 * 2), T{0});
    for (int32_t fx = 0; fx < count; ++fx)
        for (int k = 0; k < 3; ++k)
            std::fill_n(pairWeights + 12 * (fx & ~1) + 8 * k + 4 * (fx & 1), 4,
                        static_cast<T>(weights[3 * fx + k]));
}
template void SpreadPairWeights<int16_t>(const float*, int32_t, int16_t*);
template void SpreadPairWeights<float>(const float*, int32_t, float*);

// Allocates all buffers once for the widest tiles. A ratio below 1 is raised to 1 for sizing
// alone, to avoid dividing by zero, and is later refused by ScaleDownBilinear. The group arrays
// fit either layout: 100 RGB columns make 300 sums, so 10 groups of 32 or 19 of 16, and 20 bases
// are reserved.
BilinearJobData::BilinearJobData(int32_t maxTargetWidth, int32_t maxSourceWidth, int32_t channels,
                                 int32_t ratio)
    : capacity(std::max(0, maxTargetWidth)),
      lineCapacity(std::max(0, maxSourceWidth) + 2 * (1024 / std::max(1, ratio) + 1) + 2),
      ratio(ratio),
      ring(static_cast<size_t>(3) * (capacity * channels + kSpareSums)),
      weights(static_cast<size_t>(3) * capacity),
      integerWeights(static_cast<size_t>(12) * (capacity + 1)),
      pairWeights(static_cast<size_t>(12) * (capacity + 1)),
      firstTap(static_cast<size_t>(capacity)),
      // Groups of sixteen sums, as many as two per group of thirty-two.
      groupBase((static_cast<size_t>(capacity) * channels + kWholeGroupSums - 1) / kWholeGroupSums *
                2),
      groupTaps(groupBase.size() * kWindowBytes),
      groupWeights(groupBase.size() * 3 * kGroupSums),
      wholeGroupWeights(groupBase.size() * 3 * kGroupSums),
      line(static_cast<size_t>(lineCapacity) * channels + kWholeWindowBytes),
      lineFloats(static_cast<size_t>(lineCapacity) * channels + kSpareSums) {}

// For tiles of three bytes per pixel; the job data must have been made with channels = 3, as the
// ring stride and buffer sizes depend on it.
void ScaleDownBilinearRGB(const CImageTile& source, CImageTile& target, BilinearJobData& data,
                          const StopFlag* stop, int32_t firstRow, int32_t endRow) {
    ScaleDownBilinear<3>(source, target, data, stop, firstRow, endRow);
}

// The same for four bytes per pixel and job data made with channels = 4. The fourth channel is
// filtered like the others, without being multiplied into them.
void ScaleDownBilinearRGBA(const CImageTile& source, CImageTile& target, BilinearJobData& data,
                           const StopFlag* stop, int32_t firstRow, int32_t endRow) {
    ScaleDownBilinear<4>(source, target, data, stop, firstRow, endRow);
}

}  // namespace ui::image
