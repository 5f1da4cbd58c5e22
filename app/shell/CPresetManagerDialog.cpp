/*
 * Lets the user look through preset folders and rename, annotate, delete, import and export
 * presets. The application has a single preset list, so to show another folder the dialog puts
 * that folder into the preferences for the length of one load and then restores the old one. Tree
 * items point into that list, so the tree is emptied before the list is reloaded or shortened, and
 * filled again afterwards. The tree reports selections, checks and edits back to the dialog, which
 * updates its buttons or writes the preset's file. The folder becomes the preferences' own on OK;
 * both OK and Cancel finish by reloading the list from the preferences' folder.
 */
#include "app/shell/CPresetManagerDialog.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/presets/CMessageDialog.h"
#include "app/presets/DialogContentArea.h"
#include "app/presets/PresetFile.h"
#include "app/presets/SettingsFile.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CPresetManagerImportDialog.h"
#include "app/shell/PresetTree.h"
#include "foundation/FileHelpers.h"
#include "foundation/FourCC.h"
#include "platform/text/TextConversion.h"
#include "ui/controls/BrowseForFolder.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CPushButton.h"
#include "ui/declarative/CTextLabel.h"

namespace fs = std::filesystem;

namespace {

// Key of the session value that holds the selected preset's id.
constexpr uint32_t kSelectionKey = qv::FourCC("stvS");
// Id of the preset that CanOK applies when the selected one cannot be kept.
constexpr uint32_t kDefaultPreset = qv::FourCC("setA");

constexpr int32_t kMargin = 10;
constexpr int32_t kGroupGap = 8;
constexpr int32_t kLocationHeight = 48;
constexpr int32_t kButtonWidth = 64;
constexpr int32_t kButtonHeight = 24;
constexpr int32_t kTreeWidth = 350;
constexpr int32_t kTreeHeight = 195;
constexpr int32_t kNamesListed = 4;

constexpr const char16_t* kDeleteQuestion = u"Are you sure you want to permanently delete the ";
constexpr const char16_t* kNameExists =
    u"A preset with the specified name already exists. Please specify a different name.";
constexpr const char16_t* kOverwriteQuestion =
    u"There are already some presets with the same names in the destination folder, overwrite?";

// A push button of the manager: calls its dialog's action when clicked.
class CManagerButton : public CPushButton {
public:
    using Action = void (CPresetManagerDialog::*)();
    // The dialog is not owned and has to live as long as the button can be clicked, since the
    // action is called on it directly.
    CManagerButton(CGenericContainer* parent, const char16_t* caption, CPresetManagerDialog* dialog,
                   Action action)
        : CPushButton(parent, caption), dialog(dialog), action(action) {
        SetWidth(kButtonWidth);
        SetHeight(kButtonHeight);
        SetVAlign(3);
    }
    void OnClick(UiPoint) override { (dialog->*action)(); }

private:
    CPresetManagerDialog* dialog;
    Action action;
};

// Letters outside A to Z pass unchanged, so names that differ only in the case of an accented
// letter count as different.
char16_t LowerAsciiLetter(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerAscii(std::u16string text) {
    std::transform(text.begin(), text.end(), text.begin(), LowerAsciiLetter);
    return text;
}

std::u16string Decimal(size_t n) {
    return qv::platform::Utf8ToUtf16(std::to_string(n));
}

// A titled group whose children stack top-down across its width.
CFilterParamGroup* AddGroup(CGenericContainer* container, const char16_t* title) {
    // May be null; the callers test for it and leave that part of the dialog out.
    CFilterParamGroup* group = AddFilterParamGroup(container, title);
    if (group != nullptr) {
        group->SetHAlign(0);
        group->SetGap(6);
    }
    return group;
}

// An untitled, unframed row: its children side by side from the left.
CFilterParamGroup* AddButtonRow(CGenericContainer* container) {
    CFilterParamGroup* row = AddFilterParamGroup(container, u"");
    if (row != nullptr) {
        row->SetFramed(false);
        row->SetDirection(1);
        row->SetGap(6);
        row->SetHeight(kButtonHeight);
        row->SetHAlign(0);
    }
    return row;
}

}  // namespace

CPresetManagerCheckboxTreeControl::CPresetManagerCheckboxTreeControl(CGenericContainer* parent,
                                                                     CPresetManagerDialog* dialog)
    : CCheckboxTreeControl(parent, u"Presets"), dialog(dialog) {}

void CPresetManagerCheckboxTreeControl::OnSelectionChanged(bool) {
    dialog->UpdateButtons();
}

// Mode 1 is an edit of the notes and matches BeginItemEdit(1) in EditNotes; Rename starts mode 0.
// The answer is false when the name is taken or the file could not be written.
bool CPresetManagerCheckboxTreeControl::OnItemEdited(int32_t mode) {
    return dialog->ApplyItemEdit(mode == 1);
}

void CPresetManagerCheckboxTreeControl::OnCheckChanged() {
    dialog->OnCheckedChanged();
}

CPresetManagerDialog::CPresetManagerDialog(CPhotoApplication* application)
    : CGenericDialog(application), photoApplication(application) {}

// The base class is given the application as well, so both must be changed together.
void CPresetManagerDialog::SetPhotoApplication(CPhotoApplication* application) {
    photoApplication = application;
    SetApplication(application);
}

void CPresetManagerDialog::CreateControls() {
    SetButtonBar(this);
    CreateManagerControls(this);
    AddOKButton();
    AddCancelButton();
}

// Appends each group it could make to groups, which PlaceAndLayOut later arranges. The label, tree
// and buttons can be null when they could not be added, which is why the other methods test them
// before use.
void CPresetManagerDialog::CreateManagerControls(CGenericContainer* container) {
    if (CFilterParamGroup* location = AddGroup(container, u"Preset Location")) {
        locationLabel = location->AddChildOrDelete(new CTextLabel(location, u""));
        if (locationLabel != nullptr) {
            // The label gets 48 - 24 = 24 units, the same height as the button row under it.
            locationLabel->SetHeight(kLocationHeight - kButtonHeight);
            locationLabel->SetHAlign(0);
        }
        if (CFilterParamGroup* row = AddButtonRow(location)) {
            row->AddChildOrDelete(
                new CManagerButton(row, u"Browse", this, &CPresetManagerDialog::Browse));
            row->AddChildOrDelete(
                new CManagerButton(row, u"Reset", this, &CPresetManagerDialog::ResetFolder));
        }
        groups.push_back(location);
    }
    if (CFilterParamGroup* presets = AddGroup(container, u"Presets")) {
        tree = static_cast<CPresetManagerCheckboxTreeControl*>(
            presets->AddChildOrDelete(new CPresetManagerCheckboxTreeControl(presets, this)));
        if (tree != nullptr) {
            tree->SetWidth(kTreeWidth);
            tree->SetHeight(kTreeHeight);
            tree->SetHAlign(0);
        }
        if (CFilterParamGroup* row = AddButtonRow(presets)) {
            auto add = [&](const char16_t* caption, CManagerButton::Action action) {
                return static_cast<CPushButton*>(
                    row->AddChildOrDelete(new CManagerButton(row, caption, this, action)));
            };
            renameButton = add(u"Rename", &CPresetManagerDialog::Rename);
            notesButton = add(u"Notes", &CPresetManagerDialog::EditNotes);
            deleteButton = add(u"Delete", &CPresetManagerDialog::Delete);
            importButton = add(u"Import", &CPresetManagerDialog::Import);
            exportButton = add(u"Export", &CPresetManagerDialog::Export);
        }
        groups.push_back(presets);
    }
}

// The size is set first because the content area is worked out from the dialog itself; the groups
// are then stacked inside that area.
void CPresetManagerDialog::PlaceAndLayOut(int32_t width, int32_t height) {
    SetSizeAndPlace(width, height, true);
    const UiRect area = DialogContentArea(*this, kMargin);
    LayoutChildren(&area, 0, kGroupGap, nullptr, &groups, false);
    LayoutButtonBar(nullptr, false);
}

// Fills the tree from the list the application already holds, without reading the folder again;
// LoadPresetsOf does that once the user picks another folder.
void CPresetManagerDialog::OnWindowCreated() {
    CGenericDialog::OnWindowCreated();
    PlaceAndLayOut(kWidth, kHeight);
    if (photoApplication != nullptr)
        SetWorkingFolder(photoApplication->GetPreferences()->presetFolder);
    ReloadTree();
}

void CPresetManagerDialog::EnableChildren(bool enabled) {
    CGenericDialog::EnableChildren(enabled);
    UpdateButtons();
}

void CPresetManagerDialog::SetWorkingFolder(const std::u16string& folder) {
    workingFolder = folder;
    if (locationLabel != nullptr)
        locationLabel->SetText(workingFolder.c_str());
}

// Null when there is no tree or the selected item stands for no preset, so callers that get a
// preset know that the tree exists.
CPreset* CPresetManagerDialog::SelectedPreset() {
    return tree != nullptr ? PresetOfItem(tree->GetSelectedItem()) : nullptr;
}

// Checked items that stand for no preset are dropped. The pointers lead into the application's
// list and must not be kept across a load or a delete.
std::vector<CPreset*> CPresetManagerDialog::CheckedPresets() {
    std::vector<CPreset*> presets;
    if (tree == nullptr)
        return presets;
    std::vector<CTreeItem*> checked;
    tree->root.CollectChecked(checked, true);
    for (CTreeItem* item : checked)
        if (CPreset* preset = PresetOfItem(item))
            presets.push_back(preset);
    return presets;
}

// With nothing selected and two presets checked, Delete and Export are enabled while Rename and
// Notes are not. A button is touched and redrawn only when its state really changes.
void CPresetManagerDialog::UpdateButtons() {
    const bool selected = SelectedPreset() != nullptr;
    auto enable = [](CPushButton* button, bool value) {
        if (button != nullptr && button->IsEnabled() != value) {
            button->Enable(value);
            button->Redraw(true, false);
        }
    };
    enable(renameButton, selected);
    enable(notesButton, selected);
    enable(deleteButton, selected || anyChecked);
    enable(exportButton, anyChecked);
    enable(importButton, true);
}

void CPresetManagerDialog::OnCheckedChanged() {
    // Kept in a field so that UpdateButtons, which also runs on selection changes, need not walk
    // the tree each time.
    anyChecked = !CheckedPresets().empty();
    UpdateButtons();
}

void CPresetManagerDialog::ReloadTree() {
    if (tree != nullptr)
        ReloadPresetTree(tree, true, true, false);
    // The rebuilt tree starts without checks, so the remembered state has to be dropped before the
    // buttons are updated.
    anyChecked = false;
    UpdateButtons();
}

// Runs work at once, with the preferences' folder replaced in memory only; nothing is saved here.
// A folder that work itself sets is overwritten on return. The application must not be null, as it
// is not tested here. The folder argument may be the preferences' own string, because the old
// value is copied first.
void CPresetManagerDialog::InPresetFolder(const std::u16string& folder,
                                          const std::function<void()>& work) {
    CPreferences* preferences = photoApplication->GetPreferences();
    const std::u16string kept = preferences->presetFolder;
    preferences->presetFolder = folder;
    work();
    preferences->presetFolder = kept;
}

// Leaves the tree empty, so a caller that keeps the dialog open must call ReloadTree next, as
// ShowFolderPresets does. Built-in presets are registered again along with the folder's.
void CPresetManagerDialog::LoadPresetsOf(const std::u16string& folder) {
    if (photoApplication == nullptr)
        return;
    // The tree's items point into the list that is about to be replaced.
    if (tree != nullptr) {
        // The selection is dropped first, so that it does not refer to an item deleted on the next
        // line.
        tree->SetSelectedItem(nullptr, false, false);
        tree->root.DeleteChildren();
    }
    // No failure list is passed, so files that do not read are left out without a message.
    InPresetFolder(folder, [this] { photoApplication->LoadPresets(true); });
}

void CPresetManagerDialog::ShowFolderPresets() {
    LoadPresetsOf(workingFolder);
    ReloadTree();
}

// Takes the text the user typed from the tree item and gives false when the edit is refused. An
// unchanged name succeeds without writing, whereas notes are written even if they are the same.
bool CPresetManagerDialog::ApplyItemEdit(bool notesEdited) {
    CTreeItem* item = tree != nullptr ? tree->GetSelectedItem() : nullptr;
    CPreset* preset = PresetOfItem(item);
    if (preset == nullptr)
        return true;
    CPreset edited = *preset;
    if (notesEdited) {
        edited.description = item->GetDescription();
    } else {
        const std::u16string& name = item->GetName();
        if (name == preset->name)
            return true;
        const std::u16string lowered = LowerAscii(name);
        for (const CPreset& other : *photoApplication->GetPresets()) {
            // The preset itself is skipped, so changing "Soft" to "soft" is allowed. Built-in
            // presets are skipped too, which matches the name search in SavePreset.
            if (&other != preset && !other.builtIn && LowerAscii(other.name) == lowered) {
                Tell(kNameExists);
                return false;
            }
        }
        edited.name = name;
    }
    // The new file is written first, in the folder shown (which need not be the
    // preferences' folder yet); the old one goes only once that succeeded, and the preset
    // takes its new texts only then.
    FileStatus saved;
    InPresetFolder(workingFolder, [&] { saved = ReplacePresetFile(edited); });
    if (!saved) {
        Tell(qv::platform::Utf8ToUtf16(saved.message));
        return false;
    }
    *preset = std::move(edited);
    return true;
}

void CPresetManagerDialog::Browse() {
    if (auto folder = ChooseFolder(u"Preset Location", workingFolder)) {
        // Changes only the folder shown; the preferences keep theirs until CanOK.
        SetWorkingFolder(*folder);
        ShowFolderPresets();
    }
}

void CPresetManagerDialog::ResetFolder() {
    if (photoApplication == nullptr)
        return;
    std::u16string folder;
    photoApplication->GetSettingsFolder(folder);
    SetWorkingFolder(folder);
    ShowFolderPresets();
}

void CPresetManagerDialog::Rename() {
    // Only opens the editor in the tree; the new name arrives later through OnItemEdited and is
    // saved by ApplyItemEdit.
    if (SelectedPreset() != nullptr)
        tree->BeginItemEdit(0);
}

void CPresetManagerDialog::EditNotes() {
    if (SelectedPreset() != nullptr)
        tree->BeginItemEdit(1);
}

void CPresetManagerDialog::Delete() {
    if (photoApplication == nullptr)
        return;
    // Checked presets take precedence over the selection: with one preset checked and another
    // selected, only the checked one is deleted. The selection counts when nothing is checked.
    std::vector<CPreset*> presets = CheckedPresets();
    std::u16string question = kDeleteQuestion;
    if (presets.empty()) {
        CPreset* selected = SelectedPreset();
        if (selected == nullptr)
            return;
        presets.push_back(selected);
        question += u"preset '" + selected->name + u"'?";
    } else if (presets.size() == 1) {
        question += u"checked preset '" + presets.front()->name + u"'?";
    } else {
        // With 6 checked presets the question gives the number 6, names the first 4 and ends with
        // "..."; with exactly 4 it names them all and has no "...".
        question += Decimal(presets.size()) + u" checked presets?\n";
        for (size_t i = 0; i < presets.size() && i < kNamesListed; ++i)
            question += u"\n'" + presets[i]->name + u"'";
        if (presets.size() > kNamesListed)
            question += u"\n...";
    }
    if (!Ask(question))
        return;
    // The ids first: deleting moves the presets that the items point at.
    std::vector<int64_t> ids;
    for (const CPreset* preset : presets)
        ids.push_back(preset->id);
    // The tree is not null here, because the presets to delete were found through it.
    tree->SetSelectedItem(nullptr, false, false);
    tree->root.DeleteChildren();
    for (int64_t id : ids)
        photoApplication->DeletePreset(id);
    ReloadTree();
}

void CPresetManagerDialog::Import() {
    if (photoApplication == nullptr)
        return;
    const auto folder = ChooseFolder(u"Import Path", workingFolder);
    if (!folder)
        return;
    // The import dialog works on the application's list, so that list holds the import folder's
    // presets for a while.
    LoadPresetsOf(*folder);
    CPresetManagerImportDialog dialog(photoApplication);
    if (RunImportDialog(dialog))
        CopyPresets(dialog.GetChosenPaths(), workingFolder);
    // Runs whether the import was accepted or not, since the list still holds the import folder's
    // presets and the tree is empty.
    ShowFolderPresets();
}

void CPresetManagerDialog::Export() {
    if (auto folder = ChooseFolder(u"Export Path", workingFolder))
        CopyCheckedPresets(*folder);
}

void CPresetManagerDialog::CopyCheckedPresets(const std::u16string& folder) {
    std::vector<std::u16string> paths;
    for (const CPreset* preset : CheckedPresets())
        if (!preset->filePath.empty())  // a built-in preset has no file
            paths.push_back(preset->filePath);
    CopyPresets(paths, folder);
}

bool CPresetManagerDialog::IsPresetFilePath(const fs::path& path) {
    return PresetFileExtension(path) == u".xml";
}

// Asks at most once for the whole batch. When A.xml and B.xml are copied to a folder that has
// B.xml, Yes copies both and No copies A.xml alone. The first failure ends the loop; files copied
// before it stay and are counted in the report.
void CPresetManagerDialog::CopyPresets(const std::vector<std::u16string>& paths,
                                       const std::u16string& folder) {
    const fs::path destination = ToFilePath(folder);
    const std::vector<fs::path> present =
        list_folder_files(destination, IsPresetFilePath, kListLimit);
    const bool conflict = std::any_of(paths.begin(), paths.end(), [&](const std::u16string& path) {
        const fs::path name = ToFilePath(path).filename();
        return std::any_of(present.begin(), present.end(),
                           [&](const fs::path& file) { return file.filename() == name; });
    });
    // Without a conflict nothing is asked and overwrite stays false, so a target that the listing
    // did not show is still skipped below rather than replaced.
    const bool overwrite = conflict && Ask(kOverwriteQuestion);
    size_t copied = 0;
    std::u16string failure;
    for (const std::u16string& path : paths) {
        const fs::path source = ToFilePath(path);
        const fs::path target = destination / source.filename();
        std::error_code error;
        // symlink_status looks at the link itself, so a link whose target is gone also counts as
        // an existing file.
        if (!overwrite && fs::exists(fs::symlink_status(target, error)))
            continue;
        // A whole-file read and a safe save: a copy that fails halfway never leaves a
        // damaged preset where a good one was.
        std::u16string text;
        FileStatus status = ReadSettingsText(source, text);
        if (status)
            status = WriteSettingsText(target, text);
        if (!status) {
            failure = qv::platform::Utf8ToUtf16(status.message);
            break;
        }
        ++copied;
    }
    std::u16string report = Decimal(copied) + (copied == 1 ? u" file copied" : u" files copied");
    if (!failure.empty())
        report += u"\n\n" + failure;
    Tell(report);
}

bool CPresetManagerDialog::CanOK() {
    if (photoApplication == nullptr)
        return CGenericDialog::CanOK();
    CPreferences* preferences = photoApplication->GetPreferences();
    // Both paths are normalised as text, without touching the disk, so "a/./b" and "a/b" count as
    // the same folder and cause no save.
    if (ToFilePath(workingFolder).lexically_normal() !=
        ToFilePath(preferences->presetFolder).lexically_normal()) {
        preferences->presetFolder = workingFolder;
        // A failed save is reported but does not keep the dialog open; the new folder stays in
        // force in memory.
        if (const FileStatus saved = photoApplication->SavePreferences(); !saved)
            Tell(qv::platform::Utf8ToUtf16(saved.message));
        // A user preset of the old folder cannot stay selected.
        if (CValue* selection = photoApplication->FindSessionValue(kSelectionKey)) {
            // The list holds the presets of the folder shown at this point, so an id that belongs
            // only to the old folder is not found. A built-in selection is kept; otherwise the
            // default preset is applied and its id stored, so that the session's values and its
            // selection agree.
            const CPreset* selected =
                photoApplication->FindPreset(selection->GetValue(selection->currentLevel));
            if (selected == nullptr || !selected->builtIn) {
                photoApplication->GetSession()->ApplyPreset(kDefaultPreset);
                selection->SetValue(static_cast<int32_t>(kDefaultPreset));
            }
        }
    }
    // Done for an unchanged folder too; it also empties the tree, so no item is left pointing into
    // the replaced list.
    LoadPresetsOf(preferences->presetFolder);
    return CGenericDialog::CanOK();
}

// Gives up the folder choice only: renames, notes, deletions and copies are on the disk already
// and stay. The reload is needed because the list may hold the presets of a folder the user merely
// looked at.
bool CPresetManagerDialog::CanCancel(bool fromClose) {
    if (photoApplication != nullptr)
        LoadPresetsOf(photoApplication->GetPreferences()->presetFolder);
    return CGenericDialog::CanCancel(fromClose);
}

std::optional<std::u16string> CPresetManagerDialog::ChooseFolder(const std::u16string& title,
                                                                 const std::u16string& start) {
    return BrowseForFolder(start, this, title);
}

// Callers treat false as a refusal: Delete stops, and CopyPresets leaves existing files alone.
bool CPresetManagerDialog::Ask(const std::u16string& question) {
    CMessageDialog dialog(question, GetMessageCaption(), CMessageDialog::kNone,
                          CMessageDialog::kYesNo, photoApplication, false);
    return dialog.DoModal(this);
}

void CPresetManagerDialog::Tell(const std::u16string& message) {
    CMessageDialog dialog(message, GetMessageCaption(), CMessageDialog::kInformation,
                          CMessageDialog::kOk, photoApplication, false);
    dialog.DoModal(this);
}

bool CPresetManagerDialog::RunImportDialog(CPresetManagerImportDialog& dialog) {
    return dialog.DoModal(this, u"Import Presets", false);
}

std::u16string CPresetManagerDialog::GetMessageCaption() {
    return photoApplication != nullptr ? std::u16string(photoApplication->GetProduct().name)
                                       : std::u16string();
}
