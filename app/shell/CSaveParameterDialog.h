#pragma once
// The save-preset dialog: asks for the name, group and notes of a user preset and for the
// settings subsets to include, then saves the session's current values of the checked
// subsets as that preset through the application (which updates a user preset of the same
// name or appends one, and writes its file without overwriting another preset's), which
// becomes the session's selected preset.
//
// A settings subset is an interface-state value of the session in the preset category (a
// tab switch of the product window); the filter parameters whose group is its key belong to
// it. OK is refused while both the name and the group are empty; an empty name alone, which
// would be saved and never read back, and a failed write are refused with a message, and
// the dialog stays open. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CValue.h"
#include "foundation/CValueDataList.h"
#include "ui/controls/CGenericDialog.h"

class CEditDropDown;
class CImageCheckbox;
class CPhotoApplication;
class CTextBox;

class CSaveParameterDialog : public CGenericDialog {
public:
    static constexpr int32_t kNameLimit = 200;
    static constexpr int32_t kNotesLimit = 500;
    static constexpr int32_t kWidth = 380;
    static constexpr int32_t kBaseHeight = 330;
    static constexpr int32_t kSubsetRowHeight = 32;

    // The application gives the presets, the session's values and the saving; it must
    // outlive the dialog.
    explicit CSaveParameterDialog(CPhotoApplication* application);

    // The texts the fields start with; set before the dialog is shown.
    void SetInitialTexts(std::u16string name, std::u16string group, std::u16string notes);

    void OnWindowCreated() override;
    void CreateControls() override;
    // Empties both lists and fills them with the groups of the user presets and the names of
    // all presets, each once, sorted.
    void FillNameAndGroupLists();
    // Takes the texts and saves the checked subsets' values; false keeps the dialog open.
    bool CanOK() override;

    // One entry per settings subset: its key, label, and 1 (checked) or 0 at its level.
    std::vector<CValue>& GetSubsets() { return subsets; }
    CEditDropDown* GetNameField() const { return nameField; }
    CEditDropDown* GetGroupField() const { return groupField; }
    CTextBox* GetNotesBox() const { return notesBox; }
    const std::vector<CImageCheckbox*>& GetSubsetButtons() const { return subsetButtons; }

protected:
    // Tells the user why OK was refused.
    virtual void ShowRefusal(const std::u16string& message);

private:
    void DeclareSubsets();
    CValueDataList ValuesToSave() const;

    CPhotoApplication* photoApplication;
    std::vector<CValue> subsets;
    char16_t groupBuffer[kNameLimit + 1] = {};
    CEditDropDown* groupField = nullptr;
    char16_t nameBuffer[kNameLimit + 1] = {};
    CEditDropDown* nameField = nullptr;
    char16_t notesBuffer[kNotesLimit + 1] = {};
    CTextBox* notesBox = nullptr;
    std::u16string initialName;
    std::u16string initialGroup;
    std::u16string initialNotes;
    std::vector<CGenericControl*> labels;  // name, group, notes, subsets caption and prompt
    std::vector<CImageCheckbox*> subsetButtons;
    std::vector<CGenericControl*> subsetLabels;
};
