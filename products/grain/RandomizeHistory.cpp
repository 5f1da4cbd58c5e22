/*
 * Keeps randomizer snapshots on two stacks. The top of undo is the state in force, and a step
 * either way moves one snapshot across before the new top is restored.
 */
#include "products/grain/RandomizeHistory.h"

namespace kelvadi {

void RandomizeHistory::PushState(const VariantRandomizer& randomizer) {
    undo.push_back(randomizer.TakeSnapshot());
    redo.clear();
}

bool RandomizeHistory::Undo(VariantRandomizer& randomizer) {
    if (!CanUndo())
        return false;
    redo.push_back(std::move(undo.back()));
    // CanUndo asks for two snapshots, so undo.back() still exists after this pop.
    undo.pop_back();
    randomizer.RestoreSnapshot(undo.back());
    return true;
}

bool RandomizeHistory::Redo(VariantRandomizer& randomizer) {
    if (!CanRedo())
        return false;
    undo.push_back(std::move(redo.back()));
    redo.pop_back();
    randomizer.RestoreSnapshot(undo.back());
    return true;
}

bool RandomizeHistory::RestoreCurrent(VariantRandomizer& randomizer) const {
    if (undo.empty())
        return false;
    randomizer.RestoreSnapshot(undo.back());
    return true;
}

}  // namespace kelvadi
