#include "image/ScaleDown2AverageKernels.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/RowPath.h"
#include "image/TileNeighbourhood.h"

namespace ui::image {

namespace {

// The row loops are built for the baseline and for AVX2 (foundation/RowPath), where the
// compiler vectorises them; integer steps, so both builds give the same bytes.

// sums[x] = p(2x - 1) + p(2x) + p(2x + 1) per channel; line starts at column -1.
template <int N>
void SumColumnTriples(const uint8_t* line, int32_t count, int32_t* sums) {
    for (int32_t x = 0; x < count; ++x) {
        const uint8_t* p = line + int64_t{2} * N * x;
        for (int c = 0; c < N; ++c)
            sums[x * N + c] = p[c] + p[N + c] + p[2 * N + c];
    }
}

#if defined(__x86_64__)
// The window bytes of the three taps of sixteen sums, for each phase of a group's first
// sum: sixteen sums cover 16 / N pixels, so with three channels the groups repeat every
// three. A group whose first sum is f reads its window from 2N (f / N) + f % N.
template <int N>
struct TripleTaps {
    static constexpr int kPhases = N == 3 ? 3 : 1;
    alignas(64) uint8_t index[kPhases][64]{};
    constexpr TripleTaps() {
        for (int phase = 0; phase < kPhases; ++phase) {
            const int first = 16 * phase;
            const int base = 2 * N * (first / N) + first % N;
            for (int lane = 0; lane < 16; ++lane) {
                const int j = first + lane;
                for (int k = 0; k < 3; ++k)
                    index[phase][16 * k + lane] =
                        static_cast<uint8_t>(2 * N * (j / N) + j % N + k * N - base);
            }
        }
    }
};

// GCC 12 takes the intrinsics' undefined starting values for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// SumColumnTriples sixteen sums at a time, the taps out of one 64-byte window by a byte
// permute; it reads up to 64 bytes from each group's window and writes the sums exactly.
template <int N>
[[QV_AVX512_TARGET]] void SumColumnTriplesAvx512(const uint8_t* line, int32_t count,
                                                 int32_t* sums) {
    static constexpr TripleTaps<N> kTaps{};
    const int32_t sumCount = count * N;
    for (int32_t first = 0, g = 0; first < sumCount; first += 16, ++g) {
        const __m512i window = _mm512_loadu_si512(line + int64_t{2} * N * (first / N) + first % N);
        const __m512i taps = _mm512_permutexvar_epi8(
            _mm512_load_si512(kTaps.index[g % TripleTaps<N>::kPhases]), window);
        const __m512i sum = _mm512_add_epi32(
            _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(taps)),
                             _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(taps, 1))),
            _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(taps, 2)));
        const int32_t left = sumCount - first;
        _mm512_mask_storeu_epi32(sums + first, left >= 16 ? 0xFFFF : (1u << left) - 1, sum);
    }
}

#pragma GCC diagnostic pop
#endif

template <int N>
void SumRowTriples(const uint8_t* line, int32_t count, int32_t* sums) {
#if defined(__x86_64__)
    if (qv::filter::generic::Avx512PathEnabled()) {
        SumColumnTriplesAvx512<N>(line, count, sums);
        return;
    }
#endif
    qv::filter::generic::RunRow<SumColumnTriples<N>>(line, count, sums);
}

void MeanOfThreeRows(const int32_t* a, const int32_t* b, const int32_t* c, int32_t count,
                     uint8_t* dst) {
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>(MeanOfNine(a[i] + b[i] + c[i]));
}

void MeanOfTwoRows(const int32_t* a, const int32_t* b, int32_t count, uint8_t* dst) {
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint8_t>(MeanOfSix(a[i] + b[i]));
}

template <int N>
void ScaleDown2Average(const CImageTile& source, CImageTile& target, AverageJobData& data,
                       const StopFlag* stop) {
    const TileNeighbourhood hood(source, 2);
    const int32_t width = source.Width();
    const int32_t cols =
        std::min({target.Width(), (width + 1) / 2, data.capacity, (data.lineCapacity - 1) / 2});
    const int32_t rowsOut = std::min(target.Height(), (source.Height() + 1) / 2);
    const TileWindow out(&target);
    if (cols <= 0 || rowsOut <= 0 || !out.HasPixels() || !hood.Centre().HasPixels())
        return;
    uint8_t* line = data.line.data();
    // Columns -1 .. 2 cols - 1 of source row y, the image's edge columns repeated.
    const auto sumRow = [&](int32_t y, int32_t* sums) {
        hood.PrefetchRow(y + kPrefetchRows, N);
        const int32_t x0 = std::max(-1, hood.firstColumn);
        const int32_t x1 = std::min(2 * cols, hood.endColumn);
        hood.GatherRow(y, x0, x1, N, line + (x0 + 1) * N);
        if (x0 > -1)
            std::memcpy(line, line + N, N);
        if (x1 < 2 * cols)
            std::memcpy(line + (x1 + 1) * N, line + x1 * N, N);
        SumRowTriples<N>(line, cols, sums);
    };
    const int32_t stride = data.capacity * N;
    int32_t* above = data.sums.data();
    int32_t* middle = above + stride;
    int32_t* below = middle + stride;
    sumRow(std::max(-1, hood.firstRow), above);
    for (int32_t y = 0; y < rowsOut; ++y) {
        if (y > 0)
            std::swap(above, below);  // row 2y - 1 is the previous target row's row 2y + 1
        sumRow(2 * y, middle);
        if (StopRequested(stop))
            return;
        uint8_t* dst = out.Row(y);
        if (2 * y + 1 < hood.endRow) {
            sumRow(2 * y + 1, below);
            qv::filter::generic::RunRow<MeanOfThreeRows>(
                static_cast<const int32_t*>(above), static_cast<const int32_t*>(middle),
                static_cast<const int32_t*>(below), cols * N, dst);
        } else {
            qv::filter::generic::RunRow<MeanOfTwoRows>(static_cast<const int32_t*>(above),
                                                       static_cast<const int32_t*>(middle),
                                                       cols * N, dst);
        }
    }
}

}  // namespace

AverageJobData::AverageJobData(int32_t maxTargetWidth, int32_t maxSourceWidth, int32_t channels)
    : capacity(std::max(0, maxTargetWidth)),
      lineCapacity(std::max(0, maxSourceWidth) + 2),
      sums(static_cast<size_t>(3) * capacity * channels),
      line(static_cast<size_t>(lineCapacity) * channels + kLineSpareBytes) {}

void ScaleDown2AverageRGB(const CImageTile& source, CImageTile& target, AverageJobData& data,
                          const StopFlag* stop) {
    ScaleDown2Average<3>(source, target, data, stop);
}

void ScaleDown2AverageRGBA(const CImageTile& source, CImageTile& target, AverageJobData& data,
                           const StopFlag* stop) {
    ScaleDown2Average<4>(source, target, data, stop);
}

}  // namespace ui::image
