#pragma once
// The undo history of an editing session: one entry per edit, or per burst of edits that
// follow each other within 500 ms. UI thread only.

#include <cstdint>

#include "foundation/CHistoryEntry.h"
#include "foundation/TValueList.h"

class CHistory : public TValueList<CHistoryEntry> {
public:
    // How close in time two edits must be to merge into one entry.
    static constexpr int64_t kMergeMilliseconds = 500;

    // Records a step at the present time (milliseconds since 1970-01-01); see the overload.
    void AddEntry(const CHistoryEntry& entry);
    // Records a step at time now. The entries after the current one are dropped first. A
    // step within 500 ms of the current entry merges into it: changes of keys it already
    // holds take the new value and keep their old one, other changes are appended, and the
    // entry takes the new time and snapshot. Otherwise a copy stamped with now is appended
    // and becomes current; a clock that went backwards also starts a new entry.
    void AddEntry(const CHistoryEntry& entry, int64_t now);

    // Index of the entry whose snapshot the live values show; -1 before the first.
    int32_t current = -1;
};
