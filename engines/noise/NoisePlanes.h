#pragma once
// The working sets of the noise estimation for one tile: the analysis planes (Y, Cr, Cb at
// six scales), the block working set of the block analysis, and the per-tile result slots.
//
// Planes are stored row after row with the level's width as row length. Allocation answers
// false (leaving the set empty) when memory runs out; nothing throws.

#include <cstdint>
#include <memory>

#include "engines/noise/NoiseProfile.h"
#include "engines/noise/WorkingImageTile.h"

namespace qv::filter::dm {

inline constexpr int kSetLevels = 10;
inline constexpr int kSlotsPerLevel = 99;  // [group 0 .. 2][bin 0 .. 10][channel 0 .. 2]
inline constexpr int kSlotsPerTile = kSlotsPerLevel * kSetLevels;
inline constexpr int kSlotBytesPerTile = kSlotsPerTile * 4;  // 3960

constexpr int SlotIndex(int group, int bin, int channel) {
    return 33 * group + 3 * bin + channel;
}

// What the estimation needs of one tile.
struct NoiseTileRecord {
    int32_t width = 0;
    int32_t height = 0;
    const WorkingImageTile* tile = nullptr;  // pixels, read at the tile's row stride
    bool interleaved = true;                 // false: three planes R, G, B
    int32_t bitsPerPixel = 24;               // 24 or 48
};

struct NoisePlaneLevel {
    int32_t width = 0;  // of the level's planes in use, set by the conversion
    int32_t height = 0;
    int64_t capacity = 0;  // elements of each plane
    std::unique_ptr<int32_t[]> y, cr, cb;
    std::unique_ptr<int32_t[]> yCopy, crCopy, cbCopy;
};

struct NoisePlaneSet {
    int64_t pixels = 0;  // width x height of the set
    int32_t width = 0;
    int32_t height = 0;
    NoisePlaneLevel levels[kSetLevels];
};

struct BlockRect {
    int32_t left, top, right, bottom;
};

struct NoiseBlockLevel {
    int64_t capacity = 0;
    std::unique_ptr<int32_t[]> valueY, valueCr, valueCb;
    std::unique_ptr<int32_t[]> binY, binCr, binCb;
    std::unique_ptr<int32_t[]> weightY, weightCr, weightCb;
    std::unique_ptr<BlockRect[]> rects;
};

struct NoiseBlockSet {
    int64_t pixels = 0;
    NoiseBlockLevel levels[kSetLevels];
};

// Elements of a level-i plane of a set of width w and height h, and blocks of a level-i
// block array.
int64_t PlaneElements(int32_t w, int32_t h, int level);
int64_t BlockElements(int32_t w, int32_t h, int level);

void InitPlaneSet(NoisePlaneSet& set);
bool AllocatePlaneSet(NoisePlaneSet& set, int32_t width, int32_t height);
void FreePlaneSet(NoisePlaneSet& set);

void InitBlockSet(NoiseBlockSet& set);
bool AllocateBlockSet(NoiseBlockSet& set, int32_t width, int32_t height);
void FreeBlockSet(NoiseBlockSet& set);

// kSlotsPerTile zero int32 per tile; null when memory runs out.
std::unique_ptr<int32_t[]> AllocateTileSlots(int32_t tileCount);

// Level 0 of the set from the tile: Y = (1645 R + 3226 G + 627 B) >> 6,
// Cr = (2810 R - 2355 G - 454 B) >> 6, Cb = (2810 B - 1862 G - 947 R) >> 6, with 16-bit
// samples taken by their high byte. False when the tile does not fit the set.
bool ConvertTileToYCC(const NoiseTileRecord& tile, NoisePlaneSet& set);

// Levels 1 .. levelCount - 1, each from the one before by the rounded 3 x 3 mean of the
// pixels that exist around (2x, 2y); sizes halve rounding up.
void BuildHalfLevels(NoisePlaneSet& set, int levelCount);

}  // namespace qv::filter::dm
