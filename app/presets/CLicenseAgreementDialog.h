#pragma once
// The end-user licence agreement: the "RTF" resource "VLlicense.rtf" in a rich text view,
// for reading (OK) or for acceptance ("Accept" ends with OK, "Decline" with Cancel).
// UI thread only.

#include <cstdint>

#include "ui/controls/CGenericDialog.h"

class CRichEdit;

inline constexpr char kLicenseResourceName[] = "VLlicense.rtf";

class CLicenseAgreementDialog : public CGenericDialog {
public:
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 434;

    CLicenseAgreementDialog(CControlApplication* application, bool viewOnly);

    void CreateControls() override;
    void OnWindowCreated() override;

    bool IsViewOnly() const { return viewOnly; }
    CRichEdit* GetTextView() const { return textView; }
    CGenericControl* GetOKButton() const { return okButton; }
    CGenericControl* GetCancelButton() const { return cancelButton; }

private:
    bool viewOnly;
    CRichEdit* textView = nullptr;
};
