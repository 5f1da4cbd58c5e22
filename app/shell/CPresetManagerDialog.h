#pragma once
// The preset manager: the user chooses the preset folder, sees its presets in a check-box
// tree, renames a preset or edits its notes in place, deletes presets, exports the checked
// ones to a folder and imports presets from another folder. The filter window's
// manage-presets button runs it modally, captioned "Preset Manager", and rebuilds its preset
// drop-down afterwards.
//
// While it is open the application's preset list follows the working folder; OK makes that
// folder the preferences' preset folder and saves the preferences, and OK and Cancel alike
// reload the list from the preferences' folder. Renames, notes, deletions, imports and
// exports change files at once and are not undone by Cancel. A rename or notes edit writes
// the preset's new file before it removes the old one, never over another preset's file,
// and a failed write is shown with its reason while the preset keeps its old texts.
//
// Questions, messages, the folder chooser and the import dialog go through overridable
// operations, so a derived dialog can caption them or a test can answer them. UI thread
// only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/CCheckboxTreeControl.h"
#include "ui/controls/CGenericDialog.h"

class CPhotoApplication;
class CPreset;
class CPresetManagerDialog;
class CPresetManagerImportDialog;
class CPushButton;

// The manager's tree: a selection change, an in-place edit and a check change are handed to
// the dialog.
class CPresetManagerCheckboxTreeControl : public CCheckboxTreeControl {
public:
    CPresetManagerCheckboxTreeControl(CGenericContainer* parent, CPresetManagerDialog* dialog);

    void OnSelectionChanged(bool byUser) override;
    bool OnItemEdited(int32_t mode) override;
    void OnCheckChanged() override;

private:
    CPresetManagerDialog* dialog;
};

class CPresetManagerDialog : public CGenericDialog {
public:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 500;
    // The most destination files looked at for a name conflict.
    static constexpr int32_t kListLimit = 1000;

    // The application gives the presets, the preferences and the session; it must outlive
    // the dialog.
    explicit CPresetManagerDialog(CPhotoApplication* application);

    void OnWindowCreated() override;
    void CreateControls() override;
    void EnableChildren(bool enabled) override;
    // Commits the working folder (saving the preferences, selecting the default preset when
    // a user preset of the old folder was selected) and reloads the presets.
    bool CanOK() override;
    // Reloads the presets of the preferences' folder.
    bool CanCancel(bool fromClose) override;

    // The location group with "Browse" and "Reset", the "Presets" group with the tree and
    // the five preset buttons.
    virtual void CreateManagerControls(CGenericContainer* container);
    // Rename and Notes need a selected preset, Delete a selected or a checked one, Export a
    // checked one; Import is always possible.
    virtual void UpdateButtons();
    virtual void OnCheckedChanged();
    virtual CPhotoApplication* GetPhotoApplication() { return photoApplication; }
    virtual void SetPhotoApplication(CPhotoApplication* application);

    // Shows the presets of the working folder (the preferences keep their folder).
    void ShowFolderPresets();
    // Refills the tree from the application's presets; nothing is checked then.
    void ReloadTree();
    // The selected item's text has just been edited (its notes when notesEdited); false
    // refuses the new text.
    bool ApplyItemEdit(bool notesEdited);
    // Copies the files into the folder under their own names, asking before replacing any;
    // tells how many were copied. Stops at the first file that cannot be copied.
    void CopyPresets(const std::vector<std::u16string>& paths, const std::u16string& folder);
    void CopyCheckedPresets(const std::u16string& folder);
    // Whether the file name's extension is ".xml" (letters A to Z in either case).
    static bool IsPresetFilePath(const std::filesystem::path& path);

    // The buttons' actions.
    void Browse();
    void ResetFolder();
    void Rename();
    void EditNotes();
    void Delete();
    void Import();
    void Export();

    const std::u16string& GetWorkingFolder() const { return workingFolder; }
    void SetWorkingFolder(const std::u16string& folder);
    bool IsAnyChecked() const { return anyChecked; }
    CPresetManagerCheckboxTreeControl* GetTree() const { return tree; }
    CGenericControl* GetLocationLabel() const { return locationLabel; }
    CPushButton* GetRenameButton() const { return renameButton; }
    CPushButton* GetNotesButton() const { return notesButton; }
    CPushButton* GetDeleteButton() const { return deleteButton; }
    CPushButton* GetImportButton() const { return importButton; }
    CPushButton* GetExportButton() const { return exportButton; }

protected:
    // A folder from the folder chooser with the title, starting at start; none when the
    // user cancels.
    virtual std::optional<std::u16string> ChooseFolder(const std::u16string& title,
                                                       const std::u16string& start);
    // A Yes/No question; true for Yes.
    virtual bool Ask(const std::u16string& question);
    virtual void Tell(const std::u16string& message);
    // Runs the import dialog over this one; true when it ended with OK.
    virtual bool RunImportDialog(CPresetManagerImportDialog& dialog);
    // The caption of the questions and messages: the product's name.
    virtual std::u16string GetMessageCaption();

    // Sizes and places the window, then lays the groups out top-down above the button row.
    void PlaceAndLayOut(int32_t width, int32_t height);
    // The presets of the checked tree items, in tree order.
    std::vector<CPreset*> CheckedPresets();
    CPreset* SelectedPreset();

    CGenericControl* locationLabel = nullptr;
    CPresetManagerCheckboxTreeControl* tree = nullptr;
    std::u16string workingFolder;
    CPushButton* renameButton = nullptr;
    CPushButton* notesButton = nullptr;
    CPushButton* deleteButton = nullptr;
    CPushButton* importButton = nullptr;
    CPushButton* exportButton = nullptr;
    bool anyChecked = false;
    CPhotoApplication* photoApplication;
    std::vector<CGenericControl*> groups;  // laid out top-down above the button row

private:
    // Runs the work while the preferences name the folder as the preset folder.
    void InPresetFolder(const std::u16string& folder, const std::function<void()>& work);
    // The preset list of the folder; the preferences keep their folder.
    void LoadPresetsOf(const std::u16string& folder);
};
