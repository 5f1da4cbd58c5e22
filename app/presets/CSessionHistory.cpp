/*
 * Moves an editing session through its history by copying values between snapshots and the owner's
 * live parameters. Index -1 stands for initialValues, the state before entry 0, so current runs
 * from -1 to the last entry. Live values are fetched from the owner on each call, and a missing
 * session is tolerated.
 */
#include "app/presets/CSessionHistory.h"

#include <algorithm>

#include "foundation/CValueList.h"

namespace {

// Copies the value record part (level map, key, current level) of source into target.
void TakeValues(CValueData& target, const CValueData& source) {
    target.values = source.values;
    target.key = source.key;
    target.currentLevel = source.currentLevel;
}

void PropagateInto(CValueDataList& list, const CValueData& live) {
    if (CValueData* held = list.Find(live.key)) {
        TakeValues(*held, live);
    } else {
        CValueData copy;
        TakeValues(copy, live);
        list.entries.push_back(copy);
    }
}

}  // namespace

bool CSessionHistory::Restore(int32_t n) {
    const auto count = static_cast<int32_t>(entries.size());
    if (count == 0 || n < -1 || n >= count || n == current) {
        return false;
    }
    // Undoing one step from entry 0 arrives here with n = -1.
    const CValueDataList& source = n == -1 ? initialValues : entries[n].snapshot;
    if (CValueList* live = LiveValues()) {
        for (CValue& parameter : live->entries) {
            if (!IsInCategory(parameter.categoryFlags, kHistoryCategory)) {
                continue;
            }
            if (const CValueData* stored = source.Find(parameter.key)) {
                TakeValues(parameter, *stored);
            }
        }
    }
    // The index moves even when there are no live values to restore.
    current = n;
    return true;
}

void CSessionHistory::Truncate(int32_t n) {
    const size_t count = entries.size();
    if (n < 0) {
        entries.clear();
    } else {
        // The min keeps the subtraction from wrapping: 5 entries with n = 2 leave 3, with n = 9
        // none.
        entries.resize(count - std::min(count, static_cast<size_t>(n)));
    }
    // An emptied list gives -1, the initial values.
    current = std::min(current, static_cast<int32_t>(entries.size()) - 1);
}

void CSessionHistory::PropagateValue(int64_t key) {
    CValueList* live = LiveValues();
    const CValue* parameter = live ? live->Find(key) : nullptr;
    if (!parameter) {
        return;
    }
    for (CHistoryEntry& entry : entries) {
        PropagateInto(entry.snapshot, *parameter);
    }
    PropagateInto(initialValues, *parameter);
}
