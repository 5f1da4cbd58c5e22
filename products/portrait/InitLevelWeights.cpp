/*
 * Hands the table and kind to the engine and returns its answer.
 */
#include "products/portrait/InitLevelWeights.h"

#include "engines/portrait/LevelWeightTable.h"

bool InitLevelWeights(LevelWeightTable* table, int32_t kind, int32_t /*unused*/) {
    return BuildLevelWeightTable(table, kind);
}
