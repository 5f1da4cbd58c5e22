/*
 * Compares two lists of parameter values in one pass and sorts the differences by the category of
 * their definitions. ChangedValues yields pointers into current, so that list must stay unmodified
 * until the loop ends. For each one the earlier value is looked up again and MakeChange pairs the
 * two; one history entry collects the results.
 */
#include "foundation/RecordValueChanges.h"

#include <vector>

#include "foundation/ValueDataCopy.h"

namespace {

constexpr uint32_t kHistoryCategory = 0x10;
constexpr uint32_t kSettingsCategory = 0x40;

std::vector<const CValueData*> ChangedValues(const CValueDataList& previous,
                                             const CValueDataList& current) {
    std::vector<const CValueData*> changed;
    // The walk follows previous, so a key found only in current is not a change, nor is one that
    // has disappeared from current.
    for (const CValueData& before : previous.entries) {
        const CValueData* after = current.Find(before.key);
        if (after && !before.IsEqual(*after)) {
            changed.push_back(after);
        }
    }
    return changed;
}

ValueChange MakeChange(const CValueData& after, const CValueData& before, const CValue& definition,
                       const CValueList& definitions) {
    const CValue* group = definitions.Find(definition.groupKey);
    // The old value is read at the level that was current before the change, which may differ from
    // after's level.
    return ValueChange{after, before.GetValue(before.currentLevel), definition.label,
                       group ? group->label : std::u16string()};
}

}  // namespace

bool RecordValueChanges(const CValueDataList& previous, const CValueDataList& current,
                        const CValueList& definitions, CHistory* history) {
    CHistoryEntry entry;
    CopyValueData(entry.snapshot.entries, current.entries);
    bool settingsChanged = false;
    for (const CValueData* after : ChangedValues(previous, current)) {
        const CValueData* before = previous.Find(after->key);
        const CValue* definition = definitions.Find(after->key);
        if (!before || !definition) {
            continue;
        }
        if (IsInCategory(definition->categoryFlags, kHistoryCategory)) {
            entry.changes.push_back(MakeChange(*after, *before, *definition, definitions));
        }
        // Once true the flag stays true, whatever later changes belong to.
        settingsChanged =
            settingsChanged || IsInCategory(definition->categoryFlags, kSettingsCategory);
    }
    if (!entry.changes.empty() && history) {
        history->AddEntry(entry);
    }
    return settingsChanged;
}
