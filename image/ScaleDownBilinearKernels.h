#pragma once
// The bilinear scale-down by a / 1024 (a from 1 to 1024): along each axis target f stands
// for source position f x 1024 / a and takes three taps, s0 - 1, s0 and s0 + 1, where s0
// is the first source index at or after that position. Each tap weighs a tent of half-width
// 8192 / a eighths of a pixel around the position; taps outside the readable source are
// dropped and the rest renormalised to a sum of 8. Target 0 of an axis with no tile before
// it is the first source row or column, unfiltered along that axis.
//
// Value of a target pixel, per channel, in single precision and in this order:
//   h(y) = sum over x of trunc(p(x, y) x w'(x))       (horizontal taps, integer sum)
//   v    = sum over y of trunc(h(y) x w'(y))          (vertical taps)
//   out  = trunc(v x 0.015625 + 0.5)
//
// Tile by tile: target tile i is made from source tile i and its eight neighbours; its
// origin must be the source tile's origin times a / 1024. Every source tile next to another
// must be at least 1024 / a + 1 pixels wide and high for the result to be seamless. A set
// stop flag ends the kernel between target rows: the rows above are complete, the rest
// untouched. One job data object serves one tile at a time; nothing is allocated per tile.

#include <cstdint>
#include <vector>

#include "foundation/RowPath.h"
#include "image/CImageTile.h"
#include "image/StopFlag.h"

namespace ui::image {

struct BilinearJobData {
    // Sized for the widest target tile and the widest source tile of one image pair; ratio
    // is a of a / 1024 and must lie in [1, 1024].
    BilinearJobData(int32_t maxTargetWidth, int32_t maxSourceWidth, int32_t channels,
                    int32_t ratio);

    int32_t capacity;      // target columns
    int32_t lineCapacity;  // source pixels of one gathered row
    int32_t ratio;
    // Three horizontally filtered source rows, one record per target column each (and one
    // spare sum), reused in rotation so that every source row is filtered once. A sum is at
    // most 255 x 8, so 16 bits hold it.
    std::vector<int16_t> ring;
    std::vector<float> weights;           // the three normalised horizontal weights per column
    std::vector<int16_t> integerWeights;  // the same, spread for pairs of columns, when whole
    std::vector<float> pairWeights;       // the same, spread for pairs of columns, for AVX2
    bool wholeWeights = false;            // every column's weights are whole numbers summing to 8
    std::vector<int32_t> firstTap;        // position in the line of each column's first tap
    // The AVX-512 horizontal pass, per group of sixteen sums: the line byte its 64-byte
    // window starts at, the window bytes of the three taps of each sum (sixteen per tap) and
    // their weights (sixteen per tap). groupsFit is false when some group's taps do not fit
    // one window (ratios far below one half), and the other loops serve.
    std::vector<int32_t> groupBase;
    std::vector<uint8_t> groupTaps;
    std::vector<float> groupWeights;
    bool groupsFit = false;
    // The same for whole-number weights, in groups of thirty-two 16-bit sums over 128-byte
    // windows (groupBase and groupTaps serve both layouts; one is laid out at a time).
    std::vector<int16_t> wholeGroupWeights;
    bool wholeGroupsFit = false;
    std::vector<uint8_t> line;      // one source row gathered across tiles (and spare bytes)
    std::vector<float> lineFloats;  // the same as floats (and one spare), for the vector loop
    // The columns the horizontal taps above were laid out for: the readable source columns
    // and the target columns. Tiles (and bands of rows) with the same ones share the taps.
    int32_t tapsFirstColumn = 0;
    int32_t tapsEndColumn = 0;
    int32_t tapsCount = 0;  // 0: none laid out yet
};

// The three taps of target f on an axis whose readable source is [lo, hi): tap k is source
// index first + k with normalised weight w[k] (0 for a dropped tap).
struct TentTaps {
    int32_t first;
    float w[3];
};
TentTaps ComputeTentTaps(int32_t f, int32_t a, int32_t lo, int32_t hi);

// The vector loops read and write one value past the last one they need, and read up to
// three bytes past a tap.
inline constexpr int kSpareSums = 1;
inline constexpr int kSpareBytes = 4;
// The AVX-512 loops read a whole window from each group's first tap: 64 bytes for groups
// of sixteen float sums, 128 for groups of thirty-two whole-number sums.
inline constexpr int kWindowBytes = 64;
inline constexpr int kGroupSums = 16;
inline constexpr int kWholeWindowBytes = 128;
inline constexpr int kWholeGroupSums = 32;

// The horizontal pass over one source row of N-byte pixels: for each target column fx and
// channel c, sums[N fx + c] = the sum over k < 3 of trunc(line[(firstTap[fx] + k) N + c] x
// weights[3 fx + k]). The plain loop is the reference. The SSE2 loop (x86-64), which the
// kernels use, gives the same sums from the row converted to floats; it reads one float
// past the last tap and writes one sum past the last column.
template <int N>
void FilterRowAcrossPlain(const uint8_t* line, const int32_t* firstTap, const float* weights,
                          int32_t count, int16_t* sums);
// The vertical pass and the rounding of one target row: dst[i] = trunc(v x 0.015625 + 0.5)
// with v the sum over k < 3 of trunc(rk[i] x w[k]), each product truncated first. The
// kernels use it for rows whose weights are not whole numbers.
void FilterRowsDownPlain(const int16_t* r0, const int16_t* r1, const int16_t* r2, const float* w,
                         int32_t count, uint8_t* dst);
#if defined(__SSE2__)
template <int N>
void FilterRowAcrossSse2(const float* line, const int32_t* firstTap, const float* weights,
                         int32_t count, int16_t* sums);
// The same sums when every weight is a whole number (then each product is exact), in 16-bit
// integers straight from the bytes, two columns at a time; pairWeights comes from
// SpreadPairWeights. It reads up to three bytes past a tap.
template <int N>
void FilterRowAcrossWholeSse2(const uint8_t* line, const int32_t* firstTap,
                              const int16_t* pairWeights, int32_t count, int16_t* sums);
// The vertical pass with whole-number weights summing to 8, in 16-bit integers: then each
// product is exact and trunc(v / 64 + 0.5) is (v + 32) >> 6.
void FilterRowsDownWholeSse2(const int16_t* r0, const int16_t* r1, const int16_t* r2,
                             const int16_t* w, int32_t count, uint8_t* dst);
#endif

#if defined(__x86_64__)
// The AVX2 forms, for processors that have it (qv::filter::generic::WidePathEnabled). The
// float horizontal pass takes two columns per register, with weights from SpreadPairWeights
// as floats, and reads and writes like the SSE2 loop; the vertical pass is the plain loop
// built for AVX2. Both give the plain loops' values.
template <int N>
[[gnu::target("avx2")]] void FilterRowAcrossAvx2(const float* line, const int32_t* firstTap,
                                                 const float* pairWeights, int32_t count,
                                                 int16_t* sums);
// The integer horizontal pass four columns per register; pairWeights as for the SSE2 loop.
template <int N>
[[gnu::target("avx2")]] void FilterRowAcrossWholeAvx2(const uint8_t* line, const int32_t* firstTap,
                                                      const int16_t* pairWeights, int32_t count,
                                                      int16_t* sums);
void FilterRowsDownAvx2(const int16_t* r0, const int16_t* r1, const int16_t* r2, const float* w,
                        int32_t count, uint8_t* dst);

// The AVX-512 forms (qv::filter::generic::Avx512PathEnabled), sixteen sums per register.
// The horizontal pass takes the bytes of each group's taps out of one 64-byte window of the
// line with a byte permute, as laid out by LayOutSumGroups, and writes sumCount (= columns x
// N) sums exactly; the line must hold kWindowBytes bytes past every group's base.
[[QV_AVX512_TARGET]] void FilterRowAcrossAvx512(const uint8_t* line, const int32_t* groupBase,
                                                const uint8_t* groupTaps, const float* groupWeights,
                                                int32_t sumCount, int16_t* sums);
// The same sums for whole-number weights (then every product is exact) in 16-bit integers,
// thirty-two per register, from windows of 128 bytes laid out by LayOutWholeSumGroups.
[[QV_AVX512_TARGET]] void FilterRowAcrossWholeAvx512(const uint8_t* line, const int32_t* groupBase,
                                                     const uint8_t* groupTaps,
                                                     const int16_t* groupWeights, int32_t sumCount,
                                                     int16_t* sums);
// The vertical passes of FilterRowsDownPlain and FilterRowsDownWholeSse2; both write count
// bytes exactly.
[[QV_AVX512_TARGET]] void FilterRowsDownAvx512(const int16_t* r0, const int16_t* r1,
                                               const int16_t* r2, const float* w, int32_t count,
                                               uint8_t* dst);
[[QV_AVX512_TARGET]] void FilterRowsDownWholeAvx512(const int16_t* r0, const int16_t* r1,
                                                    const int16_t* r2, const int16_t* w,
                                                    int32_t count, uint8_t* dst);
#endif

// Lays out the groups of kGroupSums sums of count columns of N-byte pixels for
// FilterRowAcrossAvx512 (firstTap and weights as for FilterRowAcrossPlain); groupBase holds
// ceil(count x N / kGroupSums) values, groupTaps 64 and groupWeights 48 per group. False
// when the taps of some group span more than kWindowBytes bytes.
template <int N>
bool LayOutSumGroups(const int32_t* firstTap, const float* weights, int32_t count,
                     int32_t* groupBase, uint8_t* groupTaps, float* groupWeights);
// The same for FilterRowAcrossWholeAvx512: groups of kWholeGroupSums sums, 128 tap bytes and
// 96 weights per group, windows of kWholeWindowBytes; the weights must be whole numbers.
template <int N>
bool LayOutWholeSumGroups(const int32_t* firstTap, const float* weights, int32_t count,
                          int32_t* groupBase, uint8_t* groupTaps, int16_t* groupWeights);

// Lays out the weights (three per column) for the loops that take two columns at a time:
// for each pair of columns 2p and 2p + 1 and tap k, eight lanes, four of each column's
// weight (as 16-bit integers for whole-number weights, or as floats). pairWeights holds
// 12 x count rounded up to even values.
template <class T>
void SpreadPairWeights(const float* weights, int32_t count, T* pairWeights);

// Target rows [firstRow, endRow) of the tile (all of them by default); the rows of a tile
// made in bands, in any order, equal those made at once.
void ScaleDownBilinearRGB(const CImageTile& source, CImageTile& target, BilinearJobData& data,
                          const StopFlag* stop, int32_t firstRow = 0, int32_t endRow = INT32_MAX);
void ScaleDownBilinearRGBA(const CImageTile& source, CImageTile& target, BilinearJobData& data,
                           const StopFlag* stop, int32_t firstRow = 0, int32_t endRow = INT32_MAX);

}  // namespace ui::image
