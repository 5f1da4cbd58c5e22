#pragma once
// The system-information dialog: the system report of its application in a read-only text
// box, with OK and a button that copies the report to the clipboard. The report is built
// once, when the window is made. UI thread only.

#include <cstdint>
#include <string>

#include "ui/controls/CGenericDialog.h"

class CTextBox;

class CSystemInfoDialog : public CGenericDialog {
public:
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 434;

    explicit CSystemInfoDialog(CControlApplication* application);

    // The controls, then the size (centred on the monitor) and the layout.
    void Create(bool refresh) override;
    void CreateControls() override;

    // The report of this dialog's application; empty without an application or when the
    // application cannot tell its product (no CSystemInfoSource).
    std::u16string BuildSystemInfoText();

    CTextBox* GetReportBox() const { return reportBox; }
    CGenericControl* GetOKButton() const { return okButton; }
    CGenericControl* GetCopyButton() const { return copyButton; }

private:
    CTextBox* reportBox = nullptr;
    CGenericControl* copyButton = nullptr;
};
