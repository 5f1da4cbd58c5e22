/*
 * Keeps a text box and a drop-down list in step. Key releases in the box drive the filter: the
 * full set of names is copied to savedNames, the tree is rebuilt with the matching ones, and the
 * filtered flag records that the tree is a subset. Closing the list, by whatever path, goes
 * through ShowDropList, which puts the full set back and drops the flag. savedNames must be empty
 * before each FilterItems call, so a filtered list is restored before it is filtered again. A
 * chosen item travels the other way, through OnItemSelected into the box.
 */
#include "ui/controls/CEditDropDown.h"

#include <algorithm>

namespace {

constexpr int32_t kEnter = 13;
constexpr int32_t kEscape = 27;
constexpr int32_t kUp = 38;
constexpr int32_t kDown = 40;
// The typed text the filter reads, terminator included.
constexpr int32_t kFilterTextCount = 128;

// Changes A to Z and leaves every other code unit alone, so "Été" becomes "Été" with its first
// letter still a capital and does not match a typed "été".
std::u16string LowerAscii(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

}  // namespace

CEditDropDownTextBox::CEditDropDownTextBox(CGenericContainer* parent, CEditDropDown* owner)
    : CTextBox(parent, u""), dropDown(owner) {
    SetMultiline(false);
}

bool CEditDropDownTextBox::OnKeyDown(int32_t key) {
    const bool open = !dropDown->IsClosed();
    switch (key) {
        case kEnter:
            if (!open)
                return false;
            // The selected item is taken before the list closes, because closing a filtered list
            // rebuilds the tree and deletes that item. With nothing selected OnItemSelected gets
            // null and the typed text stays.
            if (CTreeControl* list = dropDown->GetList())
                dropDown->OnItemSelected(list->GetSelectedItem(), true);
            dropDown->ShowDropList(false);
            return true;
        case kEscape:
            if (!open)
                return false;
            dropDown->ShowDropList(false);
            return true;
        case kUp:
            if (open)
                dropDown->Navigate(0);
            return true;
        case kDown:
            if (open)
                dropDown->Navigate(1);
            else
                dropDown->ShowDropList(true);
            return true;
        default:
            return false;
    }
}

bool CEditDropDownTextBox::OnKeyUp(int32_t key) {
    dropDown->OnKeyUp(key);
    // Keys that closed the list or moved its selection leave the list as they left it.
    if (key == kEnter || key == kEscape || key == kUp || key == kDown)
        return true;
    CGenericDialog* owner = dropDown->GetOwnerDialog();
    if (owner != nullptr)
        owner->SetKeepCaptionActive(true);
    // Back to the full set first, since FilterItems appends whatever the tree holds to savedNames.
    // With Alpha and Beta filtered to Alpha, filtering again without this step would save Alpha,
    // Beta, Alpha.
    if (dropDown->filtered)
        dropDown->RestoreItems();
    dropDown->FilterItems();
    // A count of zero means no match, or no items at all. The flag is cleared here because
    // RestoreItems leaves it alone, and the call below then closes the list instead of opening it.
    if (dropDown->GetItemCount() == 0) {
        dropDown->RestoreItems();
        dropDown->filtered = false;
    } else {
        dropDown->filtered = true;
    }
    dropDown->CGenericDropDown::ShowDropList(dropDown->filtered);
    if (owner != nullptr) {
        owner->SetKeepCaptionActive(false);
        // The pop-up ignores its own deactivation meanwhile, so the list stays open while
        // the owner window becomes active again.
        CGenericDropDownDlg& popup = dropDown->GetPopup();
        popup.SetKeepCaptionActive(true);
        owner->ActivateSecondaryWindow();
        popup.SetKeepCaptionActive(false);
    }
    return true;
}

void CEditDropDownTextBox::OnFocusChanged(bool gained) {
    if (!gained)
        dropDown->ShowDropList(false);
}

void CEditDropDownTextBox::OnOutsideClick() {
    dropDown->ShowDropList(false);
}

// The box is added to the parent, beside the drop-down and not inside it, so the overrides below
// pass position, visibility, enabling and repainting on by hand. Without a parent there is no box,
// hence their null tests.
CEditDropDown::CEditDropDown(CGenericContainer* parent, const char16_t* caption,
                             CGenericDialog* ownerDialog)
    : CGenericDropDown(parent, caption, ownerDialog) {
    if (parent != nullptr)
        textBox = static_cast<CEditDropDownTextBox*>(
            parent->AddChildOrDelete(new CEditDropDownTextBox(parent, this)));
}

void CEditDropDown::AddItem(const char16_t* name) {
    if (CTreeControl* list = GetList())
        list->root.AddChild(name, 0);
}

std::u16string CEditDropDown::GetItemText(int32_t index) {
    CTreeControl* list = GetList();
    CTreeItem* item = list != nullptr ? list->root.GetChild(index) : nullptr;
    return item != nullptr ? item->GetName() : std::u16string();
}

int32_t CEditDropDown::GetItemCount() {
    CTreeControl* list = GetList();
    return list != nullptr ? list->root.GetChildCount() : 0;
}

void CEditDropDown::ClearItems() {
    if (CTreeControl* list = GetList()) {
        // The selection is dropped before the items are deleted, so that it does not refer to a
        // deleted one.
        list->SetSelectedItem(nullptr, false, false);
        list->root.DeleteChildren();
    }
}

void CEditDropDown::ReplaceItems(const std::vector<std::u16string>& names) {
    CTreeControl* list = GetList();
    if (list == nullptr)
        return;
    list->SetSelectedItem(nullptr, true, false);
    list->SetSelectedItem(nullptr, false, false);
    list->root.DeleteChildren();
    for (const std::u16string& name : names)
        list->root.AddChild(name.c_str(), 0);
}

void CEditDropDown::SortItems() {
    std::vector<std::u16string> names;
    // Names are copied out first because ClearItems deletes the items they are read from.
    for (int32_t i = 0; i < GetItemCount(); ++i)
        names.push_back(GetItemText(i));
    std::stable_sort(names.begin(), names.end());
    ClearItems();
    for (const std::u16string& name : names)
        AddItem(name.c_str());
}

void CEditDropDown::SetTextBuffer(char16_t* buffer, int32_t size) {
    textBuffer = buffer;
    textBufferSize = size;
}

void CEditDropDown::CopyTextToBuffer() {
    if (textBuffer != nullptr && textBufferSize > 0 && textBox != nullptr)
        textBox->ReadText(textBuffer, textBufferSize);
}

// Expects savedNames to be empty and leaves the filtered flag to the caller. An empty box gives an
// empty prefix, which every name begins with, so the whole list stays.
void CEditDropDown::FilterItems() {
    for (int32_t i = 0; i < GetItemCount(); ++i)
        savedNames.push_back(GetItemText(i));
    // ReadText gets the full array size with the terminator counted, so at most 127 typed
    // characters take part in the match.
    char16_t typed[kFilterTextCount] = {};
    if (textBox != nullptr)
        textBox->ReadText(typed, kFilterTextCount);
    const std::u16string prefix = LowerAscii(typed);
    std::vector<std::u16string> matching;
    for (const std::u16string& name : savedNames)
        if (LowerAscii(name).starts_with(prefix))
            matching.push_back(name);
    ReplaceItems(matching);
}

// Valid only after FilterItems: with savedNames empty it would empty the list. Callers therefore
// test the filtered flag or call it straight after filtering.
void CEditDropDown::RestoreItems() {
    ReplaceItems(savedNames);
    savedNames.clear();
}

void CEditDropDown::Navigate(int32_t direction) {
    if (CTreeControl* list = GetList()) {
        // While the flag is set OnItemSelected ignores selection reports, so moving through the
        // list leaves the typed text as it is until Enter takes the item.
        navigating = true;
        list->MoveSelection(direction, false, false);
        navigating = false;
    }
}

void CEditDropDown::SetRect(const UiRect& r) {
    CGenericDropDown::SetRect(r);
    if (textBox == nullptr)
        return;
    UiRect caption;
    GetCaptionRect(caption);
    // The box's own SetRect override does nothing, so the base version is named explicitly. A
    // caption of {10, 20, 110, 40} gives {9, 21, 109, 39}: one pixel to the left at the same
    // width, and one pixel shorter at top and bottom.
    textBox->CGenericControl::SetRect(
        {caption.left - 1, caption.top + 1, caption.right - 1, caption.bottom - 1});
}

void CEditDropDown::SetText(const char16_t* value) {
    if (textBox != nullptr)
        textBox->SetText(value);
}

const std::u16string& CEditDropDown::GetText() {
    return textBox != nullptr ? textBox->GetText() : CGenericDropDown::GetText();
}

void CEditDropDown::OnItemSelected(CTreeItem* item, bool byUser) {
    if (item == nullptr || navigating || textBox == nullptr)
        return;
    textBox->SetText(item->GetName().c_str());
    // The name has already been copied to the box, so the selection can be dropped without losing
    // the choice.
    if (byUser && GetList() != nullptr)
        GetList()->SetSelectedItem(nullptr, true, false);
}

void CEditDropDown::ShowDropList(bool open) {
    CGenericDropDown::ShowDropList(open);
    // The flag makes closing repeatable: lost focus, an outside click and Escape can each close
    // the same list, and a second RestoreItems would find savedNames empty and wipe the items.
    if (!open && filtered) {
        RestoreItems();
        filtered = false;
    }
}

void CEditDropDown::Show(bool value) {
    CGenericDropDown::Show(value);
    if (textBox != nullptr)
        textBox->Show(value);
}

void CEditDropDown::Enable(bool value) {
    CGenericDropDown::Enable(value);
    if (textBox != nullptr)
        textBox->Enable(value);
}

void CEditDropDown::RefreshDisplay() {
    CGenericDropDown::RefreshDisplay();
    if (textBox != nullptr)
        textBox->RefreshDisplay();
}

void CEditDropDown::TakeFocus() {
    if (textBox != nullptr)
        textBox->TakeFocus();
}
