#include "ui/viewer/CollectChangedValues.h"

CValueList CollectChangedValues(const CValueList& oldList, const CValueList& newList) {
    CValueList changed;
    for (const CValue& before : oldList.entries) {
        const CValue* after = newList.Find(before.key);
        if (after != nullptr && !before.IsEqual(*after))
            changed.entries.push_back(*after);
    }
    for (const CValue& after : newList.entries) {
        // Only the first entry with a key is ever read, so later duplicates add nothing.
        if (oldList.Find(after.key) == nullptr && newList.Find(after.key) == &after)
            changed.entries.push_back(after);
    }
    return changed;
}
