/*
 * Provides the buffers of the noise estimation and fills the colour planes for one tile. A plane
 * set is allocated once for the largest tile and then reused: ConvertTileToYCC writes level 0 and
 * records the tile's real size, and BuildHalfLevels derives each further level from the one
 * before, so the conversion has to come first. Every value is written to a plane and to its copy,
 * which leaves the two identical. Rows are packed at the width in use, not the allocated one, so
 * offsets change with the tile.
 */
#include "engines/noise/NoisePlanes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qv::filter::dm {

namespace {

// Returns null instead of throwing when memory runs out. Elements of plain types are left
// uninitialised, so a reader must write them first.
template <typename T>
std::unique_ptr<T[]> NewArray(int64_t n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(n)]);
}

// Upper bound for a side halved level times with rounding up, plus padding. A side of 1000 at
// level 3 needs 125 and gets 125 + 8 + 10 = 143.
int64_t PaddedSide(int32_t side, int level) {
    return (int64_t{side} >> level) + (int64_t{1} << level) + 10;
}

// One output channel value from the sum of n pixels: (4A / n + 1) / 4 rounded down.
inline int32_t RoundedMean(int32_t sum, int32_t n) {
    // v holds the mean in quarters, and only a remainder of three quarters rounds up: 11 / 4 gives
    // 3, but 10 / 4 gives 2. The shift rounds down for negative chroma too, so -5 / 4 has v = -5,
    // thus -2 + 1 = -1.
    const int32_t v = (4 * sum) / n;
    return (v >> 2) + ((v & 3) == 3 ? 1 : 0);
}

void HalveChannel(const int32_t* src, int32_t sw, int32_t sh, int32_t* dst, int32_t* copy,
                  int32_t dw, int32_t dh) {
    for (int32_t y = 0; y < dh; ++y) {
        // The window around (2x, 2y) is cut at the borders, leaving 4 pixels in the top left
        // corner, 6 along the top and left edges and 9 inside. It always contains its centre, so
        // the divisor is at least 1.
        const int32_t y0 = std::max(2 * y - 1, 0);
        const int32_t y1 = std::min(2 * y + 1, sh - 1);
        for (int32_t x = 0; x < dw; ++x) {
            const int32_t x0 = std::max(2 * x - 1, 0);
            const int32_t x1 = std::min(2 * x + 1, sw - 1);
            int32_t sum = 0;
            for (int32_t yy = y0; yy <= y1; ++yy) {
                const int32_t* row = src + int64_t{yy} * sw;
                for (int32_t xx = x0; xx <= x1; ++xx) {
                    sum += row[xx];
                }
            }
            const int32_t v = RoundedMean(sum, (y1 - y0 + 1) * (x1 - x0 + 1));
            dst[int64_t{y} * dw + x] = v;
            copy[int64_t{y} * dw + x] = v;
        }
    }
}

template <typename Sample>
void ConvertRows(const NoiseTileRecord& tile, NoisePlaneLevel& level) {
    // Reduces 16-bit samples to their high byte, so both depths give values from 0 to 255 and
    // share the weights below.
    constexpr int kShift = sizeof(Sample) == 2 ? 8 : 0;
    const int32_t w = tile.width;
    for (int32_t r = 0; r < tile.height; ++r) {
        const Sample* pr;
        const Sample* pg;
        const Sample* pb;
        int step;
        if (tile.interleaved) {
            // Interleaved pixels all lie in plane 0, so the three pointers start one sample apart
            // and advance by 3.
            pr = reinterpret_cast<const Sample*>(tile.tile->Row(0, r));
            pg = pr + 1;
            pb = pr + 2;
            step = 3;
        } else {
            pr = reinterpret_cast<const Sample*>(tile.tile->Row(0, r));
            pg = reinterpret_cast<const Sample*>(tile.tile->Row(1, r));
            pb = reinterpret_cast<const Sample*>(tile.tile->Row(2, r));
            step = 1;
        }
        const int64_t o = int64_t{r} * w;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t red = pr[x * step] >> kShift;
            const int32_t green = pg[x * step] >> kShift;
            const int32_t blue = pb[x * step] >> kShift;
            // White gives 5498 * 255 >> 6 = 21906, the largest Y. The chroma weights add up to 1
            // in each row, so a grey of 255 yields only 255 >> 6 = 3 for Cr and Cb.
            const int32_t yv = (1645 * red + 3226 * green + 627 * blue) >> 6;
            const int32_t crv = (2810 * red - 2355 * green - 454 * blue) >> 6;
            const int32_t cbv = (2810 * blue - 1862 * green - 947 * red) >> 6;
            level.y[o + x] = yv;
            level.cr[o + x] = crv;
            level.cb[o + x] = cbv;
            level.yCopy[o + x] = yv;
            level.crCopy[o + x] = crv;
            level.cbCopy[o + x] = cbv;
        }
    }
}

}  // namespace

int64_t PlaneElements(int32_t w, int32_t h, int level) {
    return PaddedSide(w, level) * PaddedSide(h, level);
}

// Counts the 8 x 8 blocks of the padded plane with one spare per side: 1024 x 1024 at level 0 is
// padded to 1035, giving 129 + 1 = 130 per side and 16900 blocks.
int64_t BlockElements(int32_t w, int32_t h, int level) {
    return ((PaddedSide(w, level) >> 3) + 1) * ((PaddedSide(h, level) >> 3) + 1);
}

void InitPlaneSet(NoisePlaneSet& set) {
    // Assigning an empty set releases the arrays through their owners and resets all sizes, which
    // is why FreePlaneSet can simply call this.
    set = NoisePlaneSet{};
}

void FreePlaneSet(NoisePlaneSet& set) {
    InitPlaneSet(set);
}

bool AllocatePlaneSet(NoisePlaneSet& set, int32_t width, int32_t height) {
    // The former contents are dropped before the size check, so they are gone even when this call
    // fails.
    FreePlaneSet(set);
    if (width < 1 || height < 1) {
        return false;
    }
    set.width = width;
    set.height = height;
    set.pixels = int64_t{width} * height;
    // Every level gets its planes here, but its width and height stay 0 until the conversion or
    // the halving sets them.
    for (int i = 0; i < kSetLevels; ++i) {
        NoisePlaneLevel& level = set.levels[i];
        level.capacity = PlaneElements(width, height, i);
        for (auto* plane :
             {&level.y, &level.cr, &level.cb, &level.yCopy, &level.crCopy, &level.cbCopy}) {
            *plane = NewArray<int32_t>(level.capacity);
            if (*plane == nullptr) {
                // Gives back the levels already allocated, so a caller sees either a complete set
                // or an empty one.
                FreePlaneSet(set);
                return false;
            }
        }
    }
    return true;
}

void InitBlockSet(NoiseBlockSet& set) {
    set = NoiseBlockSet{};
}

void FreeBlockSet(NoiseBlockSet& set) {
    InitBlockSet(set);
}

bool AllocateBlockSet(NoiseBlockSet& set, int32_t width, int32_t height) {
    FreeBlockSet(set);
    if (width < 1 || height < 1) {
        return false;
    }
    set.pixels = int64_t{width} * height;
    for (int i = 0; i < kSetLevels; ++i) {
        NoiseBlockLevel& level = set.levels[i];
        level.capacity = BlockElements(width, height, i);
        for (auto* array :
             {&level.valueY, &level.valueCr, &level.valueCb, &level.binY, &level.binCr,
              &level.binCb, &level.weightY, &level.weightCr, &level.weightCb}) {
            *array = NewArray<int32_t>(level.capacity);
            if (*array == nullptr) {
                FreeBlockSet(set);
                return false;
            }
        }
        level.rects = NewArray<BlockRect>(level.capacity);
        if (level.rects == nullptr) {
            FreeBlockSet(set);
            return false;
        }
        // Only the rectangles start out as zero; the value, bin and weight arrays keep undefined
        // contents until they are written.
        std::memset(level.rects.get(), 0, sizeof(BlockRect) * static_cast<size_t>(level.capacity));
    }
    return true;
}

std::unique_ptr<int32_t[]> AllocateTileSlots(int32_t tileCount) {
    if (tileCount < 1) {
        return nullptr;
    }
    // The trailing parentheses zero the slots, which the block analysis relies on because it adds
    // to them. Widening tileCount first keeps the product from overflowing int32.
    return std::unique_ptr<int32_t[]>(
        new (std::nothrow) int32_t[static_cast<size_t>(tileCount) * kSlotsPerTile]());
}

bool ConvertTileToYCC(const NoiseTileRecord& tile, NoisePlaneSet& set) {
    NoisePlaneLevel& level = set.levels[0];
    // The size check protects the planes from being overrun, and the null check catches a set that
    // was never allocated or was emptied.
    if (tile.tile == nullptr || tile.width < 1 || tile.height < 1 || tile.width > set.width ||
        tile.height > set.height || level.y == nullptr) {
        return false;
    }
    // The tile's own size becomes the row length of the planes, so one set serves tiles of
    // different sizes.
    level.width = tile.width;
    level.height = tile.height;
    if (tile.bitsPerPixel == 48) {
        ConvertRows<uint16_t>(tile, level);
    } else {
        ConvertRows<uint8_t>(tile, level);
    }
    return true;
}

void BuildHalfLevels(NoisePlaneSet& set, int levelCount) {
    levelCount = std::min(levelCount, kSetLevels);
    for (int i = 1; i < levelCount; ++i) {
        const NoisePlaneLevel& prev = set.levels[i - 1];
        NoisePlaneLevel& next = set.levels[i];
        if (prev.width < 1 || prev.height < 1 || next.y == nullptr) {
            return;
        }
        // Rounding up keeps the last odd column and row and never drops below 1: a width of 5 goes
        // 3, 2, 1, 1.
        next.width = (prev.width + 1) / 2;
        next.height = (prev.height + 1) / 2;
        HalveChannel(prev.y.get(), prev.width, prev.height, next.y.get(), next.yCopy.get(),
                     next.width, next.height);
        HalveChannel(prev.cr.get(), prev.width, prev.height, next.cr.get(), next.crCopy.get(),
                     next.width, next.height);
        HalveChannel(prev.cb.get(), prev.width, prev.height, next.cb.get(), next.cbCopy.get(),
                     next.width, next.height);
    }
}

}  // namespace qv::filter::dm
