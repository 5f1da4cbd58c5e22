#include "foundation/CHistory.h"

#include <algorithm>
#include <chrono>

namespace {

int64_t MillisecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Folds one change of a step into the entry it merges with. A key the entry already holds
// takes the new value (at its own current level and at level -1) and keeps its old value,
// so the merged step still remembers the value before the burst.
void MergeChange(std::vector<ValueChange>& changes, const ValueChange& change) {
    for (ValueChange& held : changes) {
        if (held.newValue.key == change.newValue.key) {
            held.newValue.SetValue(change.newValue.GetValue(change.newValue.currentLevel));
            return;
        }
    }
    changes.push_back(change);
}

}  // namespace

void CHistory::AddEntry(const CHistoryEntry& entry) {
    AddEntry(entry, MillisecondsSinceEpoch());
}

void CHistory::AddEntry(const CHistoryEntry& entry, int64_t now) {
    // Drop the redo part: everything after the current entry.
    const size_t kept = static_cast<size_t>(std::max(current + 1, 0));
    if (kept < entries.size()) {
        entries.resize(kept);
    }
    current = std::min(current, static_cast<int32_t>(entries.size()) - 1);

    // The difference is taken unsigned so that a clock that went backwards starts a new
    // entry instead of merging into one from the future.
    if (current < 0 || static_cast<uint64_t>(now) - static_cast<uint64_t>(entries[current].time) >
                           static_cast<uint64_t>(kMergeMilliseconds)) {
        entries.push_back(entry);
        entries.back().time = now;
        current = static_cast<int32_t>(entries.size()) - 1;
        return;
    }
    CHistoryEntry& merged = entries[current];
    for (const ValueChange& change : entry.changes) {
        MergeChange(merged.changes, change);
    }
    merged.time = now;
    merged.snapshot = entry.snapshot;
}
