#pragma once
// The undo history of an editing session, on the history list of the foundation (entries,
// current index, AddEntry with its 500 ms merging). It adds what the session needs to move
// through the list: restoring a step's snapshot into the session's live parameters, undo and
// redo by a number of steps, truncation, and values kept out of undo.
//
// Restoring touches only the live parameters of the history category (IsInCategory of
// their category flags with 0x10): a parameter whose flags carry other category bits only,
// or the 0x100000 exclusion bit, keeps its value. Steps outside the list change nothing and
// answer false. UI thread only.

#include <cstdint>

#include "app/presets/CPresetOwner.h"
#include "foundation/CHistory.h"
#include "foundation/CValueDataList.h"

class CSessionHistory : public CHistory {
public:
    // The category of the parameters that undo and redo restore.
    static constexpr uint32_t kHistoryCategory = 0x10;

    virtual ~CSessionHistory() = default;

    virtual CPresetOwner* GetOwner() { return owner; }
    virtual void SetOwner(CPresetOwner* newOwner) { owner = newOwner; }

    // Makes entry n current (n = -1: the initial values): every live parameter of the
    // history category takes the level map, key and current level of the first value with
    // its key in the source; parameters missing from it keep theirs. False, changing
    // nothing, for an empty list, n < -1, n beyond the last entry or n == current.
    bool Restore(int32_t n);
    bool Undo(int32_t n) { return Restore(current - n); }
    bool Redo(int32_t n) { return Restore(current + n); }
    bool CanUndo() const { return current != -1; }
    bool CanRedo() const { return current != static_cast<int32_t>(entries.size()) - 1; }
    // n = -1 removes every entry, n >= 0 the last n (all when n exceeds the count); current
    // is then clamped to the last entry left.
    void Truncate(int32_t n);
    // Writes the live value of the parameter with this key into every entry's snapshot and
    // into the initial values (appending it where they lack the key), so that undo and redo
    // never change it back. Nothing without such a live parameter.
    void PropagateValue(int64_t key);

    CPresetOwner* owner = nullptr;
    // The values before the first step; the filter window copies the session's values in.
    CValueDataList initialValues;

private:
    CValueList* LiveValues() const { return owner ? owner->GetLiveValues() : nullptr; }
};
