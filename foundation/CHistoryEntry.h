#pragma once
// One step of the undo history: the parameters that changed, when the step last changed
// and a snapshot of every value after it. Entries are copied whole.

#include <cstdint>
#include <vector>

#include "foundation/CValueDataList.h"
#include "foundation/ValueChange.h"

struct CHistoryEntry {
    std::vector<ValueChange> changes;
    int64_t time = 0;  // milliseconds since 1970-01-01 (UTC)
    CValueDataList snapshot;
};
