/*
 * A click finds the report box through the button's own dialog, so nothing happens when that
 * dialog is of another kind or has no box. The text is then taken out, written to the clipboard
 * and put back.
 */
#include "diagnostics/CCopyToClipboardPushButton.h"

#include <string>

#include "diagnostics/CSystemInfoDialog.h"
#include "foundation/TextHelpers.h"
#include "ui/controls/CTextBox.h"

void CCopyToClipboardPushButton::OnClick(UiPoint) {
    auto* dialog = dynamic_cast<CSystemInfoDialog*>(GetDialog());
    CTextBox* box = dialog != nullptr ? dialog->GetReportBox() : nullptr;
    if (box == nullptr)
        return;
    // The box's stored text is the report: the box is read-only.
    const std::u16string report = box->GetText();
    // The local copy has to be taken first: from here until the text is put back it is what both
    // the clipboard and the box are filled from.
    box->SetText(u"");
    box->Redraw(true, true);
    box->Enable(false);
    SetClipboardText(report);
    box->SetText(report.c_str());
    box->Enable(true);
}

CCopyToClipboardPushButton* AddCopyToClipboardButton(CGenericContainer* container,
                                                     const char16_t* caption) {
    return static_cast<CCopyToClipboardPushButton*>(
        container->AddChildOrDelete(new CCopyToClipboardPushButton(container, caption)));
}
