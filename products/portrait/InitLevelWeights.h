#pragma once
// The product's entry to the engine's level weight table.

#include <cstdint>

struct LevelWeightTable;

// Fills the record with the engine's level weights of the kind (BuildLevelWeightTable); the
// third argument is not used. False for a null record or a kind the engine does not know.
bool InitLevelWeights(LevelWeightTable* table, int32_t kind, int32_t unused);
