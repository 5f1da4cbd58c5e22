/*
 * Builds the dialog in two stages: Create lets the base class run, then sizes the window and lays
 * it out, while CreateControls makes the report group and the buttons. The report text is gathered
 * while the box is being made, from the application seen as a CSystemInfoSource. The copy button
 * reaches that text later through the box pointer kept here.
 */
#include "diagnostics/CSystemInfoDialog.h"

#include "diagnostics/CCopyToClipboardPushButton.h"
#include "diagnostics/SystemReport.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CTextBox.h"

namespace {

constexpr int32_t kRoundedFace = 4;

// The dialog's buttons: the rounded face, 34 high, the face 3 inside the button.
void StyleButton(CGenericControl* control) {
    // A null control fails the cast as one of another class does, so a button can be passed in
    // unchecked.
    auto* button = dynamic_cast<CGenericButton*>(control);
    if (button == nullptr)
        return;
    button->SetFaceStyle(kRoundedFace);
    button->SetHeight(34);
    button->SetContentInset(3);
}

}  // namespace

CSystemInfoDialog::CSystemInfoDialog(CControlApplication* application)
    : CGenericDialog(application) {}

void CSystemInfoDialog::Create(bool refresh) {
    CGenericDialog::Create(refresh);
    SetSizeAndPlace(kWidth, kHeight, true);
    LayoutDialog(2, 0, nullptr, false);
}

void CSystemInfoDialog::CreateControls() {
    // The dialog is its own button row.
    SetButtonBar(this);
    CFilterParamGroup* group = AddFilterParamGroup(this, u"");
    if (group != nullptr) {
        // Over the whole width less the inset, above the button row.
        group->SetStyle(4);
        group->SetVAlign(4);
        group->SetHAlign(0);
        group->SetInnerMargin(5);
        group->SetMarginTop(0);
        // Leaves 50 below the group, 16 more than the 34 high buttons need.
        group->SetMarginBottom(50);
        group->AddBlankControl(5);
        const std::u16string report = BuildSystemInfoText();
        reportBox =
            static_cast<CTextBox*>(group->AddChildOrDelete(new CTextBox(group, report.c_str())));
        // When the group refuses the box the pointer stays null, and the copy button then does
        // nothing.
        if (reportBox != nullptr) {
            reportBox->SetHeight(350);
            reportBox->SetWidth(250);
            reportBox->SetReadOnly(true);
        }
    }
    AddOKButton();
    StyleButton(okButton);
    CGenericContainer* row = GetButtonBar() != nullptr ? GetButtonBar() : this;
    copyButton = AddCopyToClipboardButton(row, u"Copy to Clipboard");
    if (copyButton != nullptr) {
        leftButtons.push_back(copyButton);
        StyleButton(copyButton);
        copyButton->SetWidth(140);
    }
}

std::u16string CSystemInfoDialog::BuildSystemInfoText() {
    auto* source = dynamic_cast<CSystemInfoSource*>(GetApplication());
    if (source == nullptr)
        return {};
    // The leading colons are needed: inside the class the member of the same name hides the free
    // function.
    return ::BuildSystemInfoText(CollectSystemReportFacts(*source));
}
