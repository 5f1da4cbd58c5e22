#include "image/ScaleDown2AverageKernels.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
        qv::filter::generic::RunRow<SumColumnTriples<N>>(static_cast<const uint8_t*>(line), cols,
                                                         sums);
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
      line(static_cast<size_t>(lineCapacity) * channels) {}

void ScaleDown2AverageRGB(const CImageTile& source, CImageTile& target, AverageJobData& data,
                          const StopFlag* stop) {
    ScaleDown2Average<3>(source, target, data, stop);
}

void ScaleDown2AverageRGBA(const CImageTile& source, CImageTile& target, AverageJobData& data,
                           const StopFlag* stop) {
    ScaleDown2Average<4>(source, target, data, stop);
}

}  // namespace ui::image
