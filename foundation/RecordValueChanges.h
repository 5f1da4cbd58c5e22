#pragma once

#include "foundation/CHistory.h"
#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"

// Compares two snapshots of the parameters and records what changed. Every value of current
// that differs from the first value of previous with its key is a change; a change is
// recorded in the history when its definition belongs to category 0x10, and the result is
// true when a changed value's definition belongs to category 0x40. Changes without a
// definition are neither recorded nor reported. The history (which may be null) receives
// one entry holding the recorded changes and a copy of current, and only when something
// was recorded.
bool RecordValueChanges(const CValueDataList& previous, const CValueDataList& current,
                        const CValueList& definitions, CHistory* history);
