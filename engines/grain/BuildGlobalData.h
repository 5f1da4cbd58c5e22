#pragma once
// Turns a run's value list into the film-grain parameter block. This is the one place
// where parameter values become engine fields; no stage reads keys after it.

#include "engines/grain/KDFilterGlobalData.h"

class CValueList;

namespace qv::filter::processor::kd {

// Fills block from values: the scaled parameters (KDParameterTable), the fields derived
// from them, the automatic resolution and blur for block.sourceWidth x sourceHeight, the
// colour filter and three zeroed grain planes. The grain amounts and responses are left
// zero for the grain stage. False, with the block untouched, when values holds no entry;
// false also when the planes' memory cannot be had.
// values is only read.
bool BuildGlobalData(KDFilterGlobalData& block, const CValueList& values, bool monochromeSource,
                     bool deepSource);

}  // namespace qv::filter::processor::kd
