#pragma once
// Fills a tree with the application's presets, one folder per group: the preset drop-down
// and the preset manager dialogs share it. Groups appear in the order in which the preset
// list first names them, "Generic Presets" first when it is wanted at all; a preset with an
// empty group name goes under "Custom Presets". A preset item's value is its record.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/presets/CPreset.h"
#include "ui/controls/CTreeItem.h"

class CTreeControl;

using PresetsByGroup = std::multimap<std::u16string, CPreset*>;

// The preset that a tree item stands for, or null (a group).
CPreset* PresetOfItem(const CTreeItem* item);

// Matches the item of the preset with this id.
class CPresetTreeItemFinder : public CTreeItemFinder {
public:
    explicit CPresetTreeItemFinder(int64_t id) : id(id) {}
    bool Match(CTreeItem* item) override;

private:
    int64_t id;
};

void AddPresetGroup(CTreeItem& root, const std::u16string& groupName,
                    const PresetsByGroup& presetsByGroup, bool allowGroups);
void FillPresetTree(CTreeItem& root, std::vector<CPreset>& presets, bool allowGroups,
                    bool includeGeneric);
// Clears the tree's selection without notification, deletes its items and fills it from the
// tree's photo application (nothing when it has none); refresh recomputes the layout and
// repaints.
void ReloadPresetTree(CTreeControl* tree, bool allowGroups, bool refresh, bool includeGeneric);
