#pragma once
// The level weight record of the parameter stage: per pyramid level, eleven luminance
// buckets of three weights (a for luminance, b and c for the two chroma channels). The
// layout is a fixed 2732-byte record; levels 8 and 9 are built but not read.

#include <cstdint>

struct LevelWeightEntry {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

struct LevelWeightLevel {
    static constexpr int kBuckets = 11;

    int32_t entryCount = 0;  // 11 once built
    int32_t levelNumber = 0;
    LevelWeightEntry entries[kBuckets];
    int32_t unused[33] = {};
};

struct LevelWeightTable {
    static constexpr int32_t kRecordSize = 2732;
    static constexpr int kLevels = 10;

    int32_t recordSize = kRecordSize;
    int32_t levelCount = 0;  // 8 once built: the levels the stages read
    uint8_t zero = 0;
    uint8_t ready = 0;  // 1 once built
    uint8_t padding[2] = {};
    LevelWeightLevel levels[kLevels];
};

static_assert(sizeof(LevelWeightLevel) == 68 * 4);
static_assert(sizeof(LevelWeightTable) == LevelWeightTable::kRecordSize);

// Fills the record for a kind of weights: kind 0 (the only one the portrait engine asks
// for) takes the base row 64, 128, 160, 192, 220, 220, 220, 220, 192, 160, 128, and level i
// bucket k gets a = 3 base[k] >> (i <= 1 ? i : i - 1) and b = c = 3 base[k] >> (i + 1);
// then the level count 8 and the ready byte. False, writing nothing, for a null record or
// another kind.
bool BuildLevelWeightTable(LevelWeightTable* table, int32_t kind);
