#pragma once
// The import dialog of the preset manager: the presets of the application's list (the
// manager points the list at the folder to import from) in a check-box tree; OK hands the
// file paths of the checked ones to the manager. Built-in presets have no file and are
// never handed on. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/CGenericDialog.h"

class CCheckboxTreeControl;
class CPhotoApplication;

class CPresetManagerImportDialog : public CGenericDialog {
public:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 400;

    explicit CPresetManagerImportDialog(CPhotoApplication* application);

    void OnWindowCreated() override;
    void CreateControls() override;
    // Collects the file paths of the checked presets; always accepted.
    bool CanOK() override;

    virtual CPhotoApplication* GetPhotoApplication() { return photoApplication; }
    virtual void SetPhotoApplication(CPhotoApplication* application);

    CCheckboxTreeControl* GetTree() const { return tree; }
    const std::vector<std::u16string>& GetChosenPaths() const { return chosenPaths; }

private:
    CCheckboxTreeControl* tree = nullptr;
    std::vector<std::u16string> chosenPaths;
    CPhotoApplication* photoApplication;
    CGenericControl* caption = nullptr;
};
