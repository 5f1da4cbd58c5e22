/*
 * Turns the flat preset list into a tree of groups with their presets below. FillPresetTree
 * collects the group names in list order and a multimap from group to presets, and AddPresetGroup
 * makes one heading with its items from them. Items hold the addresses of elements of the preset
 * vector, so once that vector has moved or lost elements the tree must be refilled before its
 * items are used again.
 */
#include "app/shell/PresetTree.h"

#include <algorithm>

#include "app/shell/CPhotoApplication.h"
#include "ui/controls/CTreeControl.h"

namespace {

constexpr const char16_t* kGenericGroup = u"Generic Presets";

}  // namespace

CPreset* PresetOfItem(const CTreeItem* item) {
    return item != nullptr ? reinterpret_cast<CPreset*>(static_cast<intptr_t>(item->value))
                           : nullptr;
}

bool CPresetTreeItemFinder::Match(CTreeItem* item) {
    const CPreset* preset = PresetOfItem(item);
    return preset != nullptr && preset->id == id;
}

void AddPresetGroup(CTreeItem& root, const std::u16string& groupName,
                    const PresetsByGroup& presetsByGroup, bool allowGroups) {
    // The value 0 is what PresetOfItem turns into null, which is how a group is told from a
    // preset.
    CTreeItem* group = root.AddChild(groupName.empty() ? u"Custom Presets" : groupName.c_str(), 0);
    if (!allowGroups)
        group->selectable = false;
    group->SetExpanded(true);
    group->heading = true;
    // Equal keys in a multimap keep their insertion order, so a group's presets appear in list
    // order.
    const auto [first, last] = presetsByGroup.equal_range(groupName);
    for (auto it = first; it != last; ++it) {
        CPreset* preset = it->second;
        CTreeItem* item = group->AddChild(preset->name.c_str(),
                                          static_cast<int64_t>(reinterpret_cast<intptr_t>(preset)));
        item->SetDescription(preset->description.c_str());
    }
}

void FillPresetTree(CTreeItem& root, std::vector<CPreset>& presets, bool allowGroups,
                    bool includeGeneric) {
    std::vector<std::u16string> groups;
    PresetsByGroup presetsByGroup;
    for (CPreset& preset : presets) {
        if (std::find(groups.begin(), groups.end(), preset.group) == groups.end())
            groups.push_back(preset.group);
        presetsByGroup.emplace(preset.group, &preset);
    }
    const auto generic = std::find(groups.begin(), groups.end(), kGenericGroup);
    if (generic != groups.end()) {
        if (includeGeneric)
            AddPresetGroup(root, kGenericGroup, presetsByGroup, allowGroups);
        // Taken out whether it was added or not, so that the loop below neither repeats it nor
        // shows it unwanted.
        groups.erase(generic);
    }
    for (const std::u16string& group : groups)
        AddPresetGroup(root, group, presetsByGroup, allowGroups);
}

void ReloadPresetTree(CTreeControl* tree, bool allowGroups, bool refresh, bool includeGeneric) {
    auto* application = dynamic_cast<CPhotoApplication*>(tree->GetApplication());
    if (application == nullptr)
        return;
    // The selection goes before the items it may refer to are deleted.
    tree->SetSelectedItem(nullptr, false, false);
    tree->root.DeleteChildren();
    FillPresetTree(tree->root, *application->GetPresets(), allowGroups, includeGeneric);
    if (refresh) {
        tree->UpdateLayout();
        tree->Redraw(true, false);
    }
}
