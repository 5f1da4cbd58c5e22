/*
 * Keeps several sets of filter values side by side, each with its own history, behind a row of
 * numbered buttons. The session holds the live values of the current preview, while the records
 * hold the stored state of the others. Switching therefore stores the session into the current
 * record before loading the next one. Shown previews fill the slots from 0 without gaps, and the
 * visibility of a slot's button is what marks it as in use. CreatePreviewButtons has to run first,
 * because the other operations find no records before it.
 */
#include "app/shell/CPreviewManager.h"

#include <string>

#include "app/presets/CMessageDialog.h"
#include "app/shell/CPhotoApplication.h"
#include "foundation/RecordValueChanges.h"
#include "foundation/TextHelpers.h"
#include "ui/controls/CFilterPreviewButton.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/CPushButton.h"

namespace {

constexpr int32_t kButtonHeight = 32;

// The button's size, also as the size a container that lays out its children gives it (a
// header row that places the buttons one after another).
void SetButtonSize(CGenericControl& button, int32_t width) {
    button.SetSize(width, kButtonHeight);
    button.SetWidth(width);
    button.SetHeight(kButtonHeight);
}

// Copies just the CValueData part of each value, which is the form the records keep.
CValueDataList Snapshot(const CValueList& values) {
    CValueDataList list;
    list.entries.reserve(values.entries.size());
    for (const CValue& value : values.entries)
        list.entries.push_back(static_cast<const CValueData&>(value));
    return list;
}

void CopyHistory(CHistory& target, const CHistory& source) {
    target.entries = source.entries;
    target.current = source.current;
}

// Moves a preview's contents between slots; the button is left out because it belongs to the slot
// and its number.
void CopyData(PreviewRecord& target, const PreviewRecord& source) {
    CopyHistory(target.history, source.history);
    target.values = source.values;
    target.previousValues = source.previousValues;
}

bool IsZero(const UiRect& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

}  // namespace

CPreviewManager::CPreviewManager(CPhotoApplication* application, CGenericContainer* container,
                                 int32_t maximum)
    : buttonContainer(container), maximum(maximum), application(application) {}

// Deletes the records only; their buttons were handed to the container as children.
CPreviewManager::~CPreviewManager() {
    for (PreviewRecord* record : previews)
        delete record;
}

bool CPreviewManager::CreatePreviewButtons() {
    if (buttonContainer == nullptr || maximum < 1)
        return false;
    auto addPush = [this](const char16_t* caption, const char16_t* tooltip, int32_t width,
                          int32_t command) {
        auto* button = static_cast<CPushButton*>(
            buttonContainer->AddChildOrDelete(new CPushButton(buttonContainer, caption)));
        button->SetTooltipText(tooltip);
        SetButtonSize(*button, width);
        button->SetCommandId(command);
        return button;
    };
    addButton = addPush(u"Add Preview", u"Add New Preview", 90, kAddCommand);
    for (int32_t i = 1; i <= maximum; ++i) {
        const std::u16string number = AnsiToWide(std::to_string(i));
        auto* button = static_cast<CFilterPreviewButton*>(buttonContainer->AddChildOrDelete(
            new CFilterPreviewButton(buttonContainer, number.c_str(), &selection)));
        // The checked value equals the record's index, so the selection shared by these buttons
        // can index previews directly. Button "1" has value 0 and command kFirstPreviewCommand.
        button->SetCheckedValue(i - 1);
        button->SetPreviewIndex(i - 1);
        button->SetTooltipText((u"Preview " + number).c_str());
        SetButtonSize(*button, 32);
        button->SetCommandId(kFirstPreviewCommand - 1 + i);
        button->Show(false);
        auto* record = new PreviewRecord;
        record->button = button;
        previews.push_back(record);
    }
    removeButton = addPush(u"\u00D7", u"Remove Preview", 32, kRemoveCommand);
    return true;
}

PreviewRecord* CPreviewManager::GetRecord(int32_t n) {
    return n >= 0 && n < static_cast<int32_t>(previews.size()) ? previews[n] : nullptr;
}

bool CPreviewManager::IsShown(int32_t n) {
    PreviewRecord* record = GetRecord(n);
    return record != nullptr && record->button->IsVisible();
}

// Counts up to the first hidden button; IsShown is false past the end, which stops the loop. The
// result is -1 when there are no records, as opposed to 0 when none is shown.
int32_t CPreviewManager::VisibleCount() {
    if (previews.empty())
        return -1;
    int32_t count = 0;
    while (IsShown(count))
        ++count;
    return count;
}

int32_t CPreviewManager::LastVisibleIndex() {
    return previews.empty() ? -1 : VisibleCount() - 1;
}

PreviewRecord* CPreviewManager::GetVisiblePreview(int32_t n) {
    return IsShown(n) ? previews[n] : nullptr;
}

// Without previous values from the window, the previous values equal the current ones, so the
// record shows no change.
void CPreviewManager::StoreSessionInto(PreviewRecord& record) {
    CSession* session = application->GetSession();
    record.values = Snapshot(*session->GetValues());
    CopyHistory(record.history, *session->GetHistory());
    record.previousValues = windowPreviousValues ? *windowPreviousValues : record.values;
}

// Matches by key and changes values in place: a session value with no stored counterpart keeps
// what it has, and a stored one unknown to the session is ignored. The history is replaced whole.
void CPreviewManager::LoadSessionFrom(PreviewRecord& record) {
    CSession* session = application->GetSession();
    for (CValue& value : session->GetValues()->entries) {
        if (const CValueData* stored = record.values.Find(value.key)) {
            value.values = stored->values;
            value.currentLevel = stored->currentLevel;
        }
    }
    CopyHistory(*session->GetHistory(), record.history);
}

void CPreviewManager::MoveRemoveButtonTo(const UiRect& rect) {
    if (removeButton != nullptr)
        removeButton->SetRect(rect);
}

// Shows the next hidden slot and fills it from the session, or from the given values. Only the
// first preview becomes current here; a later one waits in its record until SelectPreview loads
// it. When all slots are shown it changes nothing and still returns true.
bool CPreviewManager::AddPreview(const CValueDataList* values) {
    if (VisibleCount() < 0 || application == nullptr)
        return false;
    if (VisibleCount() == 0 && previews.size() >= 2) {
        PreviewRecord& first = *previews[0];
        first.button->Show(true);
        selection = first.button->GetCheckedValue();
        current = 0;
        // Remembers the remove button's original place once, before the first move, for when the
        // row is full.
        if (IsZero(removeHome))
            removeHome = removeButton->GetRect();
        MoveRemoveButtonTo(previews[1]->button->GetRect());
        StoreSessionInto(first);
        // Slot 0 is already shown and current, so this call neither comes back to AddPreview nor
        // records history.
        if (values != nullptr)
            SetPreviewValues(0, values);
        UpdateButtons();
        return true;
    }
    const int32_t k = LastVisibleIndex();
    const int32_t last = static_cast<int32_t>(previews.size()) - 1;
    if (k == -1 || k == last)
        return true;
    PreviewRecord& added = *previews[k + 1];
    added.button->Show(true);
    StoreSessionInto(added);
    // The remove button sits on the first hidden slot. With five slots, showing index 2 moves it
    // to the place of index 3; showing index 4 leaves no hidden slot, so it goes home.
    MoveRemoveButtonTo(k + 1 == last ? removeHome : previews[k + 2]->button->GetRect());
    if (values != nullptr) {
        // The session's values just stored become the previous ones, so the given values can be
        // compared with them.
        added.previousValues = added.values;
        added.values = *values;
    }
    UpdateButtons();
    return true;
}

bool CPreviewManager::SelectPreview(int32_t n) {
    if (previews.empty() || GetRecord(n) == nullptr || application == nullptr)
        return false;
    if (n == current)
        return true;
    // Must come before the load, which overwrites the session and would lose the edits of the
    // preview being left. With current at -1 there is nothing to store.
    if (PreviewRecord* shown = GetRecord(current))
        StoreSessionInto(*shown);
    LoadSessionFrom(*previews[n]);
    current = n;
    selection = n;
    return true;
}

// An index past the last shown preview adds one in the next free slot, whatever the index: with
// two shown, 4 fills slot 2. A negative index is refused. The session is not changed, even for the
// current preview; RestoreCurrentPreview brings the new values into it.
bool CPreviewManager::SetPreviewValues(int32_t n, const CValueDataList* values) {
    if (values == nullptr || application == nullptr)
        return false;
    if (n > LastVisibleIndex())
        return AddPreview(values);
    PreviewRecord* record = GetRecord(n);
    if (record == nullptr)
        return false;
    const CValueDataList old = record->values;
    record->values = *values;
    record->previousValues = old;
    // The current preview's history lives in the session and replaces the record's copy at the
    // next store, so changes are recorded here only for the others.
    if (n != current)
        RecordValueChanges(old, *values, *application->GetSession()->GetValues(), &record->history);
    return true;
}

bool CPreviewManager::RestoreCurrentPreview() {
    if (!IsShown(current) || application == nullptr)
        return false;
    LoadSessionFrom(*previews[current]);
    return true;
}

// Unlike StoreSessionInto, makes the previous values equal to the stored ones, ignoring those of
// the window.
bool CPreviewManager::StoreCurrentPreview() {
    if (!IsShown(current) || application == nullptr)
        return false;
    PreviewRecord& record = *previews[current];
    CSession* session = application->GetSession();
    record.values = Snapshot(*session->GetValues());
    record.previousValues = record.values;
    CopyHistory(record.history, *session->GetHistory());
    return true;
}

bool CPreviewManager::ConfirmClose() {
    CMessageDialog question(u"Do you want to close this preview?", u"Kelvadi",
                            CMessageDialog::kNone, CMessageDialog::kYesNo, application, false);
    return question.DoModal(application ? application->GetCurrentWindow() : nullptr);
}

void CPreviewManager::NotifyWindow() {
    if (CGenericDialog* window = buttonContainer ? buttonContainer->GetDialog() : nullptr)
        window->NotifyValuesChanged();
}

// Closes the selected preview by moving the later ones down a slot and hiding the last shown
// button, so the shown slots stay without gaps. False means only that the user declined; other
// early exits return true.
bool CPreviewManager::ClosePreview() {
    if (!ConfirmClose())
        return false;
    const int32_t k = LastVisibleIndex();
    if (k == -1)
        return true;
    if (k == 0) {
        previews[0]->button->Show(false);
        removeButton->Show(false);
        // With no current preview, storing and restoring do nothing; the session keeps its values.
        current = -1;
        UpdateButtons();
        return true;
    }
    StoreCurrentPreview();
    const int32_t a = selection;
    PreviewRecord* closed = GetRecord(a);
    if (closed == nullptr || !closed->button->IsChecked())
        return true;
    // With slots 0 to 3 shown and 1 closed, slot 1 takes the contents of 2 and slot 2 those of 3;
    // button 3 is then hidden and the selection stays at 1.
    for (int32_t i = a; i + 1 < static_cast<int32_t>(previews.size()); ++i)
        CopyData(*previews[i], *previews[i + 1]);
    // Closing the last shown preview selects the one before it, which becomes current: the
    // closed one's button is about to disappear.
    if (a == k)
        selection = a - 1;
    current = selection;
    // Has to follow the shift, as the slot now holds the contents of the preview that moved into
    // it.
    LoadSessionFrom(*previews[current]);
    NotifyWindow();
    previews[k]->button->Show(false);
    removeButton->Show(false);
    // Slot k has just become the first hidden one, so the remove button takes its place, the
    // reverse of the move in AddPreview.
    MoveRemoveButtonTo(previews[k]->button->GetRect());
    removeButton->Show(true);
    UpdateButtons();
    return true;
}

void CPreviewManager::HidePreviewButtons() {
    for (PreviewRecord* record : previews)
        record->button->Show(false);
    if (removeButton != nullptr)
        removeButton->Enable(false);
}

// With five slots, one shown preview allows only adding, two to four allow both, and five only
// removing.
void CPreviewManager::UpdateButtons() {
    if (previews.empty())
        return;
    const int32_t shown = VisibleCount();
    addButton->Enable(shown < static_cast<int32_t>(previews.size()));
    removeButton->Enable(shown > 1);
}
