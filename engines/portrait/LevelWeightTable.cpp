/*
 * Builds the weights from one base row, tripled and then shifted right, so coarser levels get
 * smaller weights.
 */
#include "engines/portrait/LevelWeightTable.h"

namespace {

constexpr int32_t kBaseRow[LevelWeightLevel::kBuckets] = {64,  128, 160, 192, 220, 220,
                                                          220, 220, 192, 160, 128};

}  // namespace

bool BuildLevelWeightTable(LevelWeightTable* table, int32_t kind) {
    if (table == nullptr || kind != 0) {
        return false;
    }
    for (int32_t i = 0; i < LevelWeightTable::kLevels; ++i) {
        LevelWeightLevel& level = table->levels[i];
        level.entryCount = LevelWeightLevel::kBuckets;
        level.levelNumber = i;
        // Levels 1 and 2 share shift 1: bucket 4 starts at 3 x 220 = 660 and gets a = 660, 330,
        // 330, 165 at levels 0 to 3.
        const int32_t lumaShift = i <= 1 ? i : i - 1;
        for (int32_t k = 0; k < LevelWeightLevel::kBuckets; ++k) {
            const int32_t weight = 3 * kBaseRow[k];
            level.entries[k].a = weight >> lumaShift;
            level.entries[k].b = weight >> (i + 1);
            level.entries[k].c = weight >> (i + 1);
        }
    }
    table->levelCount = 8;
    table->ready = 1;
    return true;
}
