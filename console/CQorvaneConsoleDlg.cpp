/*
 * Joins the inherited preset manager to a product drop-down and two run buttons. The constructor
 * installs an application for the initial product; SelectConsoleProduct, called once the window
 * exists and again when a value changes, replaces it with one for the chosen product and rebuilds
 * the tree. A run button hands the selected preset, as ANSI text, to the host together with
 * eventId. The tree's items point into presetApplication, so they are deleted before that
 * application is replaced or destroyed.
 */
#include "console/CQorvaneConsoleDlg.h"

#include <string>

#include "app/shell/PresetTree.h"
#include "console/ConsoleMessages.h"
#include "console/ConsoleProducts.h"
#include "console/HostActions.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "platform/ui/WidgetApplication.h"
#include "products/portrait/CGenericFile.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CStaticBox.h"

namespace qv::console {

namespace {

constexpr int32_t kDropDownWidth = 380;
constexpr int32_t kRunButtonWidth = 96;
constexpr int32_t kRunButtonHeight = 24;

// "Run Preset" (showDialog false) and "Open Filter" (true).
class CRunPresetPushButton : public CPushButton {
public:
    CRunPresetPushButton(CGenericContainer* parent, const char16_t* caption,
                         CQorvaneConsoleDlg* dialog, bool showDialog)
        : CPushButton(parent, caption), dialog(dialog), showDialog(showDialog) {
        SetWidth(kRunButtonWidth);
        SetHeight(kRunButtonHeight);
        SetVAlign(3);
    }
    void OnClick(UiPoint) override { dialog->RunPresetClicked(showDialog); }

private:
    CQorvaneConsoleDlg* dialog;
    bool showDialog;
};

// An unframed row: its children side by side from the left.
CFilterParamGroup* AddRow(CGenericContainer* container, int32_t height) {
    CFilterParamGroup* row = AddFilterParamGroup(container, u"");
    if (row != nullptr) {
        row->SetFramed(false);
        row->SetDirection(1);
        row->SetGap(6);
        row->SetHeight(height);
        row->SetHAlign(0);
    }
    return row;
}

// Items are added in table order, so the chosen level is also the index into ConsoleProductTable:
// a table of four rows gives levels 0 to 3, and choosing the third item yields 2.
CValue ProductValue() {
    const auto& table = ConsoleProductTable();
    CValue value(qv::FourCC("cnPr"), u"Plugin:", nullptr, nullptr, 0,
                 static_cast<int32_t>(table.size()) - 1, kInitialProduct, 1, 100, 4, 1, -1, -1,
                 nullptr, false);
    for (const ConsoleProduct& row : table) {
        value.items.emplace_back(row.text);
    }
    return value;
}

// The application of one product: its preferences, presets and parameter table.
std::unique_ptr<CConsoleApplication> MakeProductApplication(const ConsoleProduct& row) {
    auto application = std::make_unique<CConsoleApplication>(row.product);
    // makeFunction takes the application's address, so the application has to exist first;
    // returning the unique_ptr moves ownership and leaves that address unchanged.
    application->SetFunction(row.makeFunction(application.get()));
    return application;
}

// Redraws only on a real change of state, and accepts null because a button may not have been
// created.
void SetEnabled(CPushButton* button, bool value) {
    if (button != nullptr && button->IsEnabled() != value) {
        button->Enable(value);
        button->Redraw(true, false);
    }
}

}  // namespace

// Leaves eventId null, so nothing can be run until SelectConsoleProduct has loaded a product.
CQorvaneConsoleDlg::CQorvaneConsoleDlg() : CPresetManagerDialog(nullptr), product(ProductValue()) {
    presetApplication = MakeProductApplication(ConsoleProductTable()[kInitialProduct]);
    SetPhotoApplication(presetApplication.get());
}

// This class's members are destroyed before the base destructor runs, so the inherited tree has to
// be emptied here, while presetApplication is still alive.
CQorvaneConsoleDlg::~CQorvaneConsoleDlg() {
    // The tree's items point into the application's preset list.
    if (tree != nullptr) {
        tree->SetSelectedItem(nullptr, false, false);
        tree->root.DeleteChildren();
    }
}

std::u16string CQorvaneConsoleDlg::GetMessageCaption() {
    return std::u16string(kConsoleCaption);
}

void CQorvaneConsoleDlg::CreateControls() {
    SetButtonBar(this);
    if (CFilterParamGroup* row = AddRow(this, CFilterDropDown::kLayoutHeight)) {
        if (CBlankControl* blank = row->AddBlankControl(3)) {
            blank->SetWidth(3);
            blank->SetHeight(3);
        }
        dropDown = static_cast<CFilterDropDown*>(
            row->AddChildOrDelete(new CFilterDropDown(row, u"Plugin:", &product)));
        if (dropDown != nullptr) {
            dropDown->SetWidth(kDropDownWidth);
        }
        groups.push_back(row);
    }
    CreateManagerControls(this);
    if (CFilterParamGroup* row = AddRow(this, kRunButtonHeight)) {
        runButton = static_cast<CPushButton*>(
            row->AddChildOrDelete(new CRunPresetPushButton(row, u"Run Preset", this, false)));
        openButton = static_cast<CPushButton*>(
            row->AddChildOrDelete(new CRunPresetPushButton(row, u"Open Filter", this, true)));
        groups.push_back(row);
    }
    AddOKButton();
    AddCancelButton();
}

void CQorvaneConsoleDlg::OnWindowCreated() {
    // The preset manager's own start is left out: the product's selection loads the presets.
    CGenericDialog::OnWindowCreated();
    PlaceAndLayOut(kWidth, kHeight);
    SelectConsoleProduct();
}

void CQorvaneConsoleDlg::OnValuesChanged(int32_t, bool, bool) {
    SelectConsoleProduct();
}

void CQorvaneConsoleDlg::SelectConsoleProduct() {
    // presetApplication still belongs to the previous product here, though the drop-down already
    // shows the new one. A null eventId, as on the first call, means there is no earlier choice of
    // folder to ask about.
    if (eventId != nullptr &&
        GetWorkingFolder() != presetApplication->GetPreferences()->presetFolder &&
        Ask(u"Do you want to save the changes you've made?")) {
        CanOK();  // keeps the chosen folder in the previous product's preferences
    }
    const int32_t index = GetProductIndex();
    const auto& table = ConsoleProductTable();
    if (index < 0 || index >= static_cast<int32_t>(table.size())) {
        // Without a valid index the old application and tree stay, but the null eventId makes
        // RunPresetClicked return at once.
        eventId = nullptr;
        return;
    }
    const ConsoleProduct& row = table[static_cast<size_t>(index)];
    eventId = row.eventId;
    // The tree's items point into the list of the application about to go.
    if (tree != nullptr) {
        tree->SetSelectedItem(nullptr, false, false);
        tree->root.DeleteChildren();
    }
    auto next = MakeProductApplication(row);
    // The dialog is pointed at the new application before the assignment below destroys the old
    // one; the other order would leave it with a dangling pointer in between.
    SetPhotoApplication(next.get());
    presetApplication = std::move(next);
    presetApplication->LoadPreferences();
    presetApplication->LoadPresets(true);
    // Starts from the folder just loaded, the same one the next selection compares with to notice
    // a change.
    SetWorkingFolder(presetApplication->GetPreferences()->presetFolder);
    ReloadTree();
}

// With one preset checked and none selected, Delete and Export are enabled while Rename, Notes and
// both run buttons are not.
void CQorvaneConsoleDlg::UpdateButtons() {
    const bool selected = SelectedPreset() != nullptr;
    const bool chosen = GetProductIndex() >= 0;
    SetEnabled(renameButton, selected && chosen);
    SetEnabled(notesButton, selected && chosen);
    SetEnabled(deleteButton, selected || anyChecked);
    SetEnabled(exportButton, anyChecked);
    SetEnabled(importButton, true);
    SetEnabled(runButton, selected);
    SetEnabled(openButton, selected);
}

void CQorvaneConsoleDlg::RunPresetClicked(bool showDialog) {
    CPreset* preset = SelectedPreset();
    if (preset == nullptr || eventId == nullptr) {
        return;
    }
    // A built-in preset has no file: its text is written from its values.
    std::u16string text;
    if (preset->IsBuiltIn()) {
        preset->WritePreset(text, &presetApplication->GetSession()->values, 4);
    } else {
        CGenericFile file;
        file.SetPath(preset->GetFilePath());
        file.ReadText(text);
    }
    // A leading byte order mark is not part of the preset; it is removed before the conversion to
    // ANSI could turn it into a stray character.
    if (!text.empty() && text.front() == u'\xfeff') {
        text.erase(0, 1);
    }
    // A preset that cannot be read would run the filter with its last-used settings instead.
    const std::string bytes = WideToAnsi(text);
    // Empty bytes, as when the file gave no text, skip the call through the short circuit. Only
    // kFailed is reported, so a cancelled run ends silently.
    if (bytes.empty() || PlayFilterEvent(eventId, bytes.data(), static_cast<int32_t>(bytes.size()),
                                         showDialog) == PlayResult::kFailed) {
        Tell(u"Error running preset!");
    }
}

void RunConsoleDialog() {
    if (!qv::platform::CanShowWindows() || !qv::platform::EnsureWidgetApplicationOrOffscreen()) {
        return;
    }
    CQorvaneConsoleDlg dialog;
    // The temporary string supplies a terminated caption and lives until DoModal returns.
    dialog.DoModal(nullptr, std::u16string(kConsoleCaption).c_str(), false);
}

}  // namespace qv::console
