/*
 * Builds and lays out a modal list of presets with check boxes, and turns the checked items into
 * file paths once OK is pressed. The controls are made in CreateControls, then placed and the tree
 * filled in OnWindowCreated; the caller reads the paths after the dialog ends.
 */
#include "app/shell/CPresetManagerImportDialog.h"

#include "app/shell/CPhotoApplication.h"
#include "app/shell/PresetTree.h"
#include "ui/controls/CCheckboxTreeControl.h"
#include "ui/declarative/CTextLabel.h"

namespace {

constexpr int32_t kMargin = 20;
constexpr int32_t kCaptionHeight = 20;
constexpr int32_t kTreeWidth = 360;
constexpr int32_t kTreeHeight = 280;

}  // namespace

CPresetManagerImportDialog::CPresetManagerImportDialog(CPhotoApplication* application)
    : CGenericDialog(application), photoApplication(application) {}

void CPresetManagerImportDialog::SetPhotoApplication(CPhotoApplication* application) {
    photoApplication = application;
    SetApplication(application);
}

void CPresetManagerImportDialog::CreateControls() {
    SetButtonBar(this);
    caption = AddChildOrDelete(new CTextLabel(this, u"Presets To Import"));
    tree = static_cast<CCheckboxTreeControl*>(
        AddChildOrDelete(new CCheckboxTreeControl(this, u"Presets")));
    AddOKButton();
    AddCancelButton();
}

void CPresetManagerImportDialog::OnWindowCreated() {
    CGenericDialog::OnWindowCreated();
    SetSizeAndPlace(kWidth, kHeight, true);
    if (caption != nullptr)
        caption->SetRect({kMargin, kMargin, kMargin + kTreeWidth, kMargin + kCaptionHeight});
    // The tree spans 46 to 326 of the 400 high dialog, which leaves the rest below it for the
    // button row.
    const int32_t treeTop = kMargin + kCaptionHeight + 6;
    if (tree != nullptr) {
        tree->SetRect({kMargin, treeTop, kMargin + kTreeWidth, treeTop + kTreeHeight});
        ReloadPresetTree(tree, true, true, false);
    }
    LayoutButtonBar(nullptr, false);
}

bool CPresetManagerImportDialog::CanOK() {
    // Starts afresh, so a repeated OK does not add the same paths twice.
    chosenPaths.clear();
    if (tree != nullptr) {
        std::vector<CTreeItem*> checked;
        tree->root.CollectChecked(checked, true);
        for (CTreeItem* item : checked) {
            const CPreset* preset = PresetOfItem(item);
            // Skips checked items that carry no preset as well as presets without a file.
            if (preset != nullptr && !preset->filePath.empty())
                chosenPaths.push_back(preset->filePath);
        }
    }
    return CGenericDialog::CanOK();
}
