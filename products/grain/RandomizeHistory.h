#pragma once
// The roll history of the variants dialog. UI thread only.

#include <cstddef>
#include <deque>

#include "products/grain/VariantRandomizer.h"

namespace kelvadi {

// The undo and redo stacks of randomizer states of one filter window, so that rolls survive
// closing and reopening the dialog. The top of the undo stack is the current state once
// anything was pushed. No size limit.
class RandomizeHistory {
public:
    // The randomizer's state onto the undo stack; the redo stack empties.
    void PushState(const VariantRandomizer& randomizer);
    // Moves the current state to the redo stack and restores the one before; false (and
    // nothing) unless the undo stack holds two or more.
    bool Undo(VariantRandomizer& randomizer);
    // Moves the newest undone state back and restores it; false when there is none.
    bool Redo(VariantRandomizer& randomizer);
    bool CanUndo() const { return undo.size() > 1; }
    bool CanRedo() const { return !redo.empty(); }
    bool IsEmpty() const { return undo.empty() && redo.empty(); }
    // The current state; false (and nothing) when nothing was pushed.
    bool RestoreCurrent(VariantRandomizer& randomizer) const;
    size_t UndoDepth() const { return undo.size(); }
    size_t RedoDepth() const { return redo.size(); }

private:
    std::deque<RandomizerSnapshot> undo;
    std::deque<RandomizerSnapshot> redo;
};

}  // namespace kelvadi
