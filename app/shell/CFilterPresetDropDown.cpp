/*
 * Fills a combo's tree with presets and turns the user's pick into an applied preset. Rebuild
 * carries state towards the tree: it reloads the rows, restores collapsed groups, then selects the
 * row the session value names. OnItemSelected and OnItemChosen carry a pick the other way, into
 * the held value, the session and the dialog.
 */
#include "app/shell/CFilterPresetDropDown.h"

#include <set>
#include <string>

#include "app/shell/CPhotoApplication.h"
#include "app/shell/PresetTree.h"
#include "foundation/FourCC.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/CMenuButton.h"
#include "ui/controls/CSelectionButton.h"

namespace {

// Walks depth first and leaves the item passed in untouched, so a call on the root changes its
// descendants only.
void SetDrawer(CTreeItem& item, CTreeItemDrawer* drawer) {
    for (int32_t i = 0; i < item.GetChildCount(); ++i) {
        CTreeItem* child = item.GetChild(i);
        child->drawer = drawer;
        SetDrawer(*child, drawer);
    }
}

}  // namespace

CFilterPresetDropDown::CFilterPresetDropDown(CGenericContainer* container, const char16_t* caption,
                                             CValue* value, CGenericDialog* ownerDialog)
    : CComboDropDown(container, caption, ownerDialog),
      CValueHolder(value, -1),
      drawer(this, this),
      thumbnail{this, this, &drawer} {
    SetValueLevel(-1);
}

CPhotoApplication* CFilterPresetDropDown::PhotoApplication() {
    return dynamic_cast<CPhotoApplication*>(GetApplication());
}

void CFilterPresetDropDown::Rebuild() {
    CTreeControl* list = GetList();
    if (list == nullptr)
        return;
    // Groups are remembered by name, as the reload may replace the item objects. Two groups
    // sharing a name share this state too: if one was collapsed, both are afterwards.
    std::set<std::u16string> collapsed;
    for (int32_t i = 0; i < list->root.GetChildCount(); ++i) {
        const CTreeItem* group = list->root.GetChild(i);
        if (!group->IsExpanded())
            collapsed.insert(group->GetName());
    }
    ReloadPresetTree(list, false, false, true);
    for (int32_t i = 0; i < list->root.GetChildCount(); ++i) {
        CTreeItem* group = list->root.GetChild(i);
        if (collapsed.count(group->GetName()) != 0)
            group->SetExpanded(false);
    }
    SetDrawer(list->root, &drawer);
    drawer.ResetCache();
    list->UpdateLayout();
    // Stays null without an application, a session value or a matching row, and the list is then
    // given null.
    CTreeItem* selected = nullptr;
    if (CPhotoApplication* application = PhotoApplication()) {
        if (const CValue* selection = application->FindSessionValue(qv::FourCC("stvS"))) {
            CPresetTreeItemFinder finder(selection->GetValue(selection->currentLevel));
            selected = list->root.FindItem(finder);
        }
    }
    list->SetSelectedItem(selected, false, false);
    if (CSelectionButton* button = GetSelectionButton())
        button->UpdateCaption();
}

void CFilterPresetDropDown::OnItemSelected(CTreeItem* item, bool byUser) {
    CComboDropDown::OnItemSelected(item, byUser);
    if (byUser && item != nullptr)
        OnItemChosen(item);
}

void CFilterPresetDropDown::OnItemChosen(CTreeItem* item) {
    const CPreset* preset = PresetOfItem(item);
    CPhotoApplication* application = PhotoApplication();
    if (preset == nullptr || application == nullptr)
        return;
    // The qualified call runs the base handler alone; a virtual call would come back here through
    // OnItemSelected without end.
    CComboDropDown::OnItemSelected(item, true);
    const int64_t id = preset->id;
    // The value and the session change before the notifications go out, so listeners find both up
    // to date.
    SetValue(static_cast<int32_t>(id));
    application->GetSession()->ApplyPreset(id);
    NotifyValueChanged();
    if (CGenericDialog* window = GetDialog())
        window->NotifyValuesChanged();
}

const void* CFilterPresetDropDown::GetItemData(CTreeItem* item) {
    return PresetOfItem(item);
}

int64_t CFilterPresetDropDown::GetItemId(CTreeItem* item) {
    const CPreset* preset = PresetOfItem(item);
    return preset ? preset->id : 0;
}

// The pointer refers to the preset's own string, so it is good only while that preset lives and
// keeps its name.
const char16_t* CFilterPresetDropDown::GetItemName(CTreeItem* item) {
    const CPreset* preset = PresetOfItem(item);
    return preset ? preset->name.c_str() : nullptr;
}

void SetDropDownButtonsStyle(CComboDropDown* dropDown, int32_t style) {
    if (CMenuButton* arrow = dropDown->GetArrowButton())
        arrow->SetFaceStyle(style);
    if (CSelectionButton* button = dropDown->GetSelectionButton())
        button->SetFaceStyle(style);
}
