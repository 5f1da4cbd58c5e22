/*
 * Keeps a selection button in step with the drop-down it belongs to. The button is added to the
 * drop-down's parent, as a sibling and not a child, so the overrides for placing, showing,
 * enabling, refreshing and focusing run the base version first and then pass the change on to it.
 */
#include "ui/controls/CComboDropDown.h"

#include "ui/controls/CMenuButton.h"
#include "ui/controls/CSelectionButton.h"

CComboDropDown::CComboDropDown(CGenericContainer* parent, const char16_t* caption,
                               CGenericDialog* ownerDialog)
    : CGenericDropDown(parent, caption, ownerDialog) {
    // Without a parent there is nothing to hold the button; the pointer stays null, which is why
    // the other methods test it.
    if (parent != nullptr)
        selectionButton = static_cast<CSelectionButton*>(
            parent->AddChildOrDelete(new CSelectionButton(parent, u"", this)));
}

void CComboDropDown::OnItemSelected(CTreeItem*, bool) {
    if (selectionButton != nullptr)
        selectionButton->UpdateCaption();
}

void CComboDropDown::SetRect(const UiRect& r) {
    CGenericDropDown::SetRect(r);
    if (selectionButton != nullptr)
        selectionButton->Layout();
}

void CComboDropDown::Show(bool value) {
    CGenericDropDown::Show(value);
    if (selectionButton != nullptr)
        selectionButton->Show(value);
}

void CComboDropDown::Enable(bool value) {
    CGenericDropDown::Enable(value);
    if (selectionButton != nullptr)
        selectionButton->Enable(value);
}

void CComboDropDown::RefreshDisplay() {
    CGenericDropDown::RefreshDisplay();
    if (selectionButton != nullptr)
        selectionButton->RefreshDisplay();
}

void CComboDropDown::TakeFocus() {
    CGenericDropDown::TakeFocus();
    if (selectionButton != nullptr)
        selectionButton->TakeFocus();
}

// Hovering over the button counts as hovering over the drop-down.
bool CComboDropDown::IsHot() {
    return CGenericDropDown::IsHot() || (selectionButton != nullptr && selectionButton->IsHot());
}
