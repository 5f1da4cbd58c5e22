#pragma once
// A drop-down that shows the current choice of its list in a selection button over its
// caption area.

#include "ui/controls/CGenericDropDown.h"

class CSelectionButton;

class CComboDropDown : public CGenericDropDown {
public:
    CComboDropDown(CGenericContainer* parent, const char16_t* caption, CGenericDialog* ownerDialog);

    void OnItemSelected(CTreeItem* item, bool byUser) override;
    void SetRect(const UiRect& rect) override;
    void Show(bool visible) override;
    void Enable(bool enabled) override;
    void RefreshDisplay() override;
    void TakeFocus() override;
    bool IsHot() override;

    CSelectionButton* GetSelectionButton() { return selectionButton; }

private:
    CSelectionButton* selectionButton = nullptr;
};
