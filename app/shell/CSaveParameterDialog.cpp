/*
 * Collects the texts and the chosen subsets for a preset and passes the matching session values to
 * the application for saving. CreateControls builds the subset list and the controls,
 * OnWindowCreated sizes, places and fills them, and CanOK reads them back, checks them and saves.
 * The check buttons point at elements of the subsets vector, so it must not grow, shrink or be
 * rebuilt while they are in use. Labels and subset controls are found by index, so the order in
 * which CreateControls adds them has to match the order in which OnWindowCreated places them.
 */
#include "app/shell/CSaveParameterDialog.h"

#include <algorithm>
#include <utility>

#include "app/presets/CMessageDialog.h"
#include "app/presets/CPrefCheckButton.h"
#include "app/shell/CPhotoApplication.h"
#include "foundation/CValueList.h"
#include "platform/text/TextConversion.h"
#include "platform/ui/NativeControls.h"
#include "ui/controls/CEditDropDown.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CTextBox.h"
#include "ui/declarative/CTextLabel.h"

namespace {

// Subsets are interface-state values in the preset category; the values they hold are
// filter parameters.
constexpr int32_t kSubsetScope = 1;
constexpr int32_t kParameterScope = 2;
constexpr uint32_t kPresetCategory = 0x1;

constexpr int32_t kMargin = 20;
// Fields start at 110 and end at 110 + 250 = 360, which leaves the same margin of 20 on the right
// of the 380 wide dialog.
constexpr int32_t kFieldLeft = kMargin + 90;
constexpr int32_t kFieldWidth = 250;
constexpr int32_t kFieldHeight = 22;
constexpr int32_t kNotesHeight = 60;
constexpr int32_t kRowGap = 12;
constexpr int32_t kButtonSize = 32;
constexpr int32_t kSpacer = 3;
constexpr int32_t kSubsetLabelWidth = 150;
constexpr int32_t kCaptionHeight = 20;

// Compares whole texts exactly, so names that differ only in case count as different.
bool Contains(CEditDropDown& field, const std::u16string& text) {
    for (int32_t i = 0; i < field.GetItemCount(); ++i)
        if (field.GetItemText(i) == text)
            return true;
    return false;
}

// The field's text, limited to its buffer.
void TakeText(CEditDropDown* field) {
    if (field != nullptr)
        field->CopyTextToBuffer();
}

}  // namespace

// The application may be null: the methods that use it test for that, except ValuesToSave, which
// relies on CanOK having done so.
CSaveParameterDialog::CSaveParameterDialog(CPhotoApplication* application)
    : CGenericDialog(application), photoApplication(application) {}

// Only stores the texts; OnWindowCreated copies them into the fields, so a call after that has no
// visible effect.
void CSaveParameterDialog::SetInitialTexts(std::u16string name, std::u16string group,
                                           std::u16string notes) {
    initialName = std::move(name);
    initialGroup = std::move(group);
    initialNotes = std::move(notes);
}

// Makes the dialog's own values, so ticking a box does not touch the session. Only key, label and
// scope are taken over: the session value's current number does not decide whether the box starts
// checked.
void CSaveParameterDialog::DeclareSubsets() {
    subsets.clear();
    if (photoApplication == nullptr)
        return;
    for (const CValue& value : photoApplication->GetSession()->GetValues()->entries) {
        if (value.scope != kSubsetScope || !IsInCategory(value.categoryFlags, kPresetCategory))
            continue;
        CValue subset(value.key, 0, 1, 1, 1, 1);
        subset.label = value.label;
        subset.scope = kSubsetScope;
        subsets.push_back(subset);
    }
}

// The subsets come first because the check buttons below keep pointers to them.
void CSaveParameterDialog::CreateControls() {
    DeclareSubsets();
    const char16_t* captions[] = {u"Preset Name", u"Preset Group", u"Notes", u"Settings Subsets",
                                  u"Please specify which settings subsets you wish to save:"};
    // OnWindowCreated addresses these labels by position: 0 to 2 stand beside the fields, 3 and 4
    // above the subset rows. A new caption in between would shift them.
    labels.clear();
    for (const char16_t* caption : captions)
        labels.push_back(AddChildOrDelete(new CTextLabel(this, caption)));

    nameField = static_cast<CEditDropDown*>(AddChildOrDelete(new CEditDropDown(this, u"", this)));
    groupField = static_cast<CEditDropDown*>(AddChildOrDelete(new CEditDropDown(this, u"", this)));
    notesBox = static_cast<CTextBox*>(AddChildOrDelete(new CTextBox(this, u"")));
    struct Field {
        CEditDropDown* field;
        char16_t* buffer;
        const char16_t* tooltip;
    } fields[] = {{nameField, nameBuffer, u"Custom preset name"},
                  {groupField, groupBuffer, u"Custom preset group name"}};
    for (const Field& f : fields) {
        if (f.field == nullptr)
            continue;
        // The size given includes the terminating null: 201 units hold a name of 200.
        f.field->SetTextBuffer(f.buffer, kNameLimit + 1);
        f.field->SetTooltipText(f.tooltip);
    }
    if (notesBox != nullptr) {
        notesBox->SetBuffer(notesBuffer, kNotesLimit + 1);
        notesBox->SetTooltipText(u"Custom preset description");
    }

    subsetButtons.clear();
    subsetLabels.clear();
    // The loop runs by reference because each button receives the address of its subset; a copy
    // would be gone after the iteration. One button and one label are added per subset, even when
    // null, so index i fits all three vectors.
    for (CValue& subset : subsets) {
        subsetButtons.push_back(static_cast<CImageCheckbox*>(
            AddChildOrDelete(new CSaveParamCheckButton(this, &subset))));
        subsetLabels.push_back(AddChildOrDelete(new CTextLabel(this, subset.label.c_str())));
    }
    SetButtonBar(this);
    AddOKButton();
    AddCancelButton();
}

// Each subset adds a row of 32 to the height: three subsets give 330 + 96 = 426. The controls must
// already exist here, since labels and subset controls are indexed without a size check.
void CSaveParameterDialog::OnWindowCreated() {
    CGenericDialog::OnWindowCreated();
    const auto subsetCount = static_cast<int32_t>(subsets.size());
    SetSizeAndPlace(kWidth, kBaseHeight + kSubsetRowHeight * subsetCount, true);

    // Turns a position and size into the edges SetRect takes, and skips a control that was not
    // made; its row keeps its space.
    auto place = [](CGenericControl* control, int32_t left, int32_t top, int32_t width,
                    int32_t height) {
        if (control != nullptr)
            control->SetRect({left, top, left + width, top + height});
    };
    const int32_t labelWidths[] = {85, 85, 88};
    const int32_t fieldHeights[] = {kFieldHeight, kFieldHeight, kNotesHeight};
    CGenericControl* fields[] = {nameField, groupField, notesBox};
    int32_t top = kMargin;
    // The rows start at 20, 20 + 22 + 12 = 54 and 54 + 22 + 12 = 88; after the higher notes row,
    // top is 88 + 60 + 12 = 160.
    for (int32_t row = 0; row < 3; ++row) {
        place(labels[row], kMargin, top + 3, labelWidths[row], kCaptionHeight);
        place(fields[row], kFieldLeft, top, kFieldWidth, fieldHeights[row]);
        top += fieldHeights[row] + kRowGap;
    }
    // The two captions stand at 160 and 186, so the first subset row starts at 212.
    place(labels[3], kMargin, top, kWidth - 2 * kMargin, kCaptionHeight);
    top += kCaptionHeight + kRowGap / 2;
    place(labels[4], kMargin, top, kWidth - 2 * kMargin, kCaptionHeight);
    top += kCaptionHeight + kRowGap / 2;
    for (int32_t i = 0; i < subsetCount; ++i) {
        place(subsetButtons[i], kMargin, top, kButtonSize, kButtonSize);
        place(subsetLabels[i], kMargin + kButtonSize + kSpacer, top + 8, kSubsetLabelWidth,
              kCaptionHeight);
        top += kSubsetRowHeight;
    }
    LayoutButtonBar(nullptr, false);

    // The typed texts stop at the buffers' sizes.
    struct Start {
        CGenericControl* field;
        CGenericControl* box;
        const std::u16string& text;
        int32_t limit;
    } starts[] = {
        {nameField, nameField ? nameField->GetTextBox() : nullptr, initialName, kNameLimit},
        {groupField, groupField ? groupField->GetTextBox() : nullptr, initialGroup, kNameLimit},
        {notesBox, notesBox, initialNotes, kNotesLimit}};
    // In a drop-down the text goes to the field but the limit to the text box inside it; the notes
    // box serves as both.
    for (const Start& s : starts) {
        if (s.field == nullptr)
            continue;
        s.field->SetText(s.text.c_str());
        if (s.box != nullptr)
            qv::platform::SetTextLimit(s.box->GetWindow(), s.limit);
    }
    FillNameAndGroupLists();
    if (nameField != nullptr)
        nameField->TakeFocus();
}

// Duplicates are looked for in the lists being filled, so both are emptied first, and a group
// shared by two user presets is added once. Without an application the lists stay empty.
void CSaveParameterDialog::FillNameAndGroupLists() {
    if (nameField == nullptr || groupField == nullptr)
        return;
    nameField->ClearItems();
    groupField->ClearItems();
    if (photoApplication != nullptr) {
        for (CPreset& preset : *photoApplication->GetPresets()) {
            // A built-in preset's group is not offered, though its name is added below.
            if (!preset.builtIn && !preset.group.empty() && !Contains(*groupField, preset.group))
                groupField->AddItem(preset.group.c_str());
            if (!Contains(*nameField, preset.name))
                nameField->AddItem(preset.name.c_str());
        }
    }
    nameField->SortItems();
    groupField->SortItems();
}

// Reads the session at the moment of saving, not as it was when the dialog opened. A parameter
// whose group key matches no subset is left out, even with every box checked.
CValueDataList CSaveParameterDialog::ValuesToSave() const {
    CValueDataList values;
    for (const CValue& value : photoApplication->GetSession()->GetValues()->entries) {
        if (value.scope != kParameterScope)
            continue;
        const auto subset = std::find_if(subsets.begin(), subsets.end(),
                                         [&](const CValue& s) { return s.key == value.groupKey; });
        // The cast copies only the CValueData part of the session value into the preset.
        if (subset != subsets.end() && subset->GetValue(subset->currentLevel) == 1)
            values.entries.push_back(static_cast<const CValueData&>(value));
    }
    return values;
}

// The texts are copied to the buffers before anything is checked, since the tests and the save
// read the buffers. Each refusal before SavePreset leaves the presets and the selection unchanged.
bool CSaveParameterDialog::CanOK() {
    TakeText(nameField);
    TakeText(groupField);
    if (notesBox != nullptr)
        notesBox->CopyTextToBuffer();
    const std::u16string name = nameBuffer;
    const std::u16string group = groupBuffer;
    // With both texts empty OK is refused without a message; a group such as "Portrait" without a
    // name gets one.
    if (name.empty() && group.empty())
        return false;
    if (name.empty()) {
        ShowRefusal(u"Please enter a name for the preset.");
        return false;
    }
    if (photoApplication == nullptr)
        return false;
    // A preset without values is never read back: saving it would lose it silently.
    const CValueDataList values = ValuesToSave();
    if (values.entries.empty()) {
        ShowRefusal(u"Please select at least one settings subset to save.");
        return false;
    }
    FileStatus status;
    const CPreset* saved = photoApplication->SavePreset(name, group, notesBuffer, &values, &status);
    // Both results count: a returned preset with a failing status is refused too, and the
    // selection is then not moved to it.
    if (saved == nullptr || !status) {
        ShowRefusal(qv::platform::Utf8ToUtf16(status.message));
        return false;
    }
    // The new preset becomes the selected one.
    if (CValue* selection = photoApplication->FindSessionValue(photoApplication->GetSelectionKey()))
        selection->SetValue(static_cast<int32_t>(saved->id));
    // The base is asked last, so the preset is already saved and selected when it answers.
    return CGenericDialog::CanOK();
}

// Runs a modal message over this dialog and returns once it is closed; CanOK then returns false
// and the entered texts remain for another try.
void CSaveParameterDialog::ShowRefusal(const std::u16string& message) {
    CMessageDialog dialog(message, u"Save Settings", CMessageDialog::kWarning, CMessageDialog::kOk,
                          photoApplication, false);
    dialog.DoModal(this);
}
