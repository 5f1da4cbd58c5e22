#pragma once
// The film-grain filter's values: the 90 rows of the session's value list (the output and
// session options, the 78 filter parameters the engine receives and the five tab groups).
// The product declares its own rows whole; for the 78 parameters it adds labels, control
// kinds, groups, scripting names and enumeration items, and takes range, default, step and
// scale from the engine's declaration (engines/grain/KDParameterTable.h), narrowing the range
// only where its control allows less (the black-and-white switch and blend). The filter window,
// presets, the last-used settings, the history and the engine all reach a value through its
// four-character key.

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/CValueList.h"

namespace kelvadi {

inline constexpr size_t kParameterRowCount = 90;
inline constexpr size_t kEngineParameterCount = 78;

// Appends, in declaration order, every row whose key the list does not hold yet, each with
// its default at level -1, no current level, its items and its save mask. Declaring into a
// list that holds them already adds nothing, so the values set since stay the ones found.
void DeclareFilmGrainParameters(CValueList& values);

// (key, engine parameter index) of the 78 rows that reach the engine, in declaration order.
std::vector<std::pair<int64_t, int32_t>> FilmGrainEngineKeys();

}  // namespace kelvadi
