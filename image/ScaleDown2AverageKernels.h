#pragma once
// The halving average: target pixel (x, y) is the mean of the 3 x 3 source pixels around
// source position (2x, 2y), in whole-image coordinates. At the image's top and left edges
// (and at the right edge of an odd width) the missing row or column repeats the edge one;
// at the bottom of an odd height the missing row is dropped and six pixels are averaged.
// The quotient is rounded half up.
//
// Tile by tile: target tile i is made from source tile i, whose neighbours supply the rows
// and columns across its borders, so tiles join without seams. The target tile's origin
// must be half the source tile's. A set stop flag ends the kernel between target rows: the
// rows above are complete, the rest untouched. One job data object serves one tile at a
// time; nothing is allocated per tile.

#include <cstdint>
#include <vector>

#include "image/CImageTile.h"
#include "image/StopFlag.h"

namespace ui::image {

struct AverageJobData {
    // Sized for the widest target tile and the widest source tile of one image pair.
    AverageJobData(int32_t maxTargetWidth, int32_t maxSourceWidth, int32_t channels);

    int32_t capacity;      // target columns the sums hold
    int32_t lineCapacity;  // source pixels the line holds
    // Three rows of three-column sums, one record per target column; the sums of a source
    // row that two target rows share are formed once and carried to the next target row.
    std::vector<int32_t> sums;
    std::vector<uint8_t> line;  // one source row, from column -1, gathered across tiles
};

// The AVX-512 row loop reads whole 64-byte windows, up to this far past a row's last byte.
inline constexpr int kLineSpareBytes = 64;

// The rounded mean of a nine-sum, trunc(S / 9 + 0.5), and of a six-sum, in integers.
constexpr int32_t MeanOfNine(int32_t sum) {
    return (2 * sum + 9) / 18;
}
constexpr int32_t MeanOfSix(int32_t sum) {
    return (2 * sum + 6) / 12;
}

void ScaleDown2AverageRGB(const CImageTile& source, CImageTile& target, AverageJobData& data,
                          const StopFlag* stop);
void ScaleDown2AverageRGBA(const CImageTile& source, CImageTile& target, AverageJobData& data,
                           const StopFlag* stop);

}  // namespace ui::image
