/*
 * Shows the licence text in a rich text view above a button row, either for reading with OK alone
 * or for a decision with Accept and Decline. CreateControls loads the text and picks the buttons;
 * OnWindowCreated fits the view to the client area.
 */
#include "app/presets/CLicenseAgreementDialog.h"

#include "ui/controls/CRichEdit.h"
#include "ui/controls/CStaticBox.h"

CLicenseAgreementDialog::CLicenseAgreementDialog(CControlApplication* application, bool viewOnly)
    : CGenericDialog(application), viewOnly(viewOnly) {}

void CLicenseAgreementDialog::CreateControls() {
    SetButtonBar(this);
    AddBlankControl(5);
    textView = static_cast<CRichEdit*>(AddChildOrDelete(new CRichEdit(this, nullptr)));
    if (textView != nullptr) {
        // This size is provisional: OnWindowCreated replaces it with one taken from the client
        // area.
        textView->SetWidth(250);
        textView->SetHeight(310);
        textView->LoadRtfResource(kLicenseResourceName);
    }
    AddOKButton();
    if (!viewOnly) {
        AddCancelButton();
        if (okButton != nullptr) {
            okButton->SetText(u"Accept");
            okButton->SetTooltipText(u"Accept");
        }
        if (cancelButton != nullptr) {
            cancelButton->SetText(u"Decline");
            cancelButton->SetTooltipText(u"Decline");
        }
    }
    // A button that wasn't added is expected to be null here, as Cancel is when only viewing.
    for (CGenericControl* button : {okButton, cancelButton}) {
        if (button != nullptr)
            button->SetHeight(34);
    }
}

void CLicenseAgreementDialog::OnWindowCreated() {
    SetSizeAndPlace(kWidth, kHeight, true);
    // The text fills the dialog above the button row, inside the 5-unit spacer's margin.
    UiRect client;
    GetClientRect(client);
    // The 48 units below the text hold the row of 34-unit buttons.
    if (textView != nullptr)
        textView->SetRect({client.left + 5, client.top + 5, client.right - 5, client.bottom - 48});
    LayoutButtonBar(nullptr, false);
}
