#pragma once
// The filter window's preset drop-down: closed, a selection button showing the chosen preset;
// open, a tree with one folder per preset group listing each preset's name and description.
// Choosing a preset sets the session's selection value ('stvS') to its id, applies it and
// tells the window that values changed. The tree is rebuilt from the application's preset
// list whenever the window asks, keeping the groups the user collapsed collapsed and
// re-selecting the preset that 'stvS' names. UI thread only.

#include <cstdint>

#include "app/shell/CThumbnailDropDown.h"
#include "ui/controls/CComboDropDown.h"
#include "ui/controls/CValueHolder.h"

class CPhotoApplication;
class CValue;

class CFilterPresetDropDown : public CComboDropDown,
                              public CThumbnailDropDownDataProvider,
                              public CValueHolder {
public:
    // value: the session's 'stvS' value, which the holder is bound to.
    CFilterPresetDropDown(CGenericContainer* container, const char16_t* caption, CValue* value,
                          CGenericDialog* ownerDialog);

    // Refills the tree from the application's presets.
    void Rebuild();
    void BuildList() override { Rebuild(); }
    void OnItemSelected(CTreeItem* item, bool byUser) override;
    // A selectable preset row was clicked.
    void OnItemChosen(CTreeItem* item);

    bool HasThumbnail(CTreeItem*) override { return false; }
    const void* GetItemData(CTreeItem* item) override;
    int64_t GetItemId(CTreeItem* item) override;
    const char16_t* GetItemName(CTreeItem* item) override;

private:
    CPhotoApplication* PhotoApplication();

    CThumbnailDropDownItemDrawer drawer;
    CThumbnailDropDown thumbnail;
};

// Gives the drop-down's arrow button and its selection button the same face style.
void SetDropDownButtonsStyle(CComboDropDown* dropDown, int32_t style);
