#pragma once
// The framework's skinned message box: a caption with a prefix for its kind, the kind's
// icon, a message that wraps at 350 units, one of five button sets and an optional "Copy to
// Clipboard" button. True from DoModal only for OK or "Yes". UI thread only.

#include <cstdint>
#include <string>

#include "ui/controls/CGenericButton.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/CPushButton.h"

class CTextLabel;

class CMessageDialog : public CGenericDialog {
public:
    enum Kind : int32_t { kNone = 0, kError = 1, kWarning = 2, kInformation = 3 };
    enum Buttons : int32_t { kOk = 0, kCancel = 1, kOkCancel = 2, kClose = 3, kYesNo = 4 };
    static constexpr int32_t kLabelWidth = 350;

    CMessageDialog(std::u16string message, const std::u16string& title, int32_t kind,
                   int32_t buttons, CControlApplication* application, bool copyButton);

    using CGenericDialog::DoModal;
    // Shows the dialog with the prefixed caption over parent; true for OK or "Yes".
    bool DoModal(CGenericDialog* parent);
    void CreateControls() override;
    void OnWindowCreated() override;
    // Puts the message (without the caption) on the clipboard.
    void CopyToClipboard();

    // When not empty, they replace the captions and tooltips of the OK and Cancel buttons.
    void SetButtonCaptions(std::u16string ok, std::u16string cancel);

    const std::u16string& GetCaption() const { return caption; }
    const std::u16string& GetMessage() const { return message; }
    CGenericControl* GetOKButton() const { return okButton; }
    CGenericControl* GetCancelButton() const { return cancelButton; }
    CGenericControl* GetIcon() const { return icon; }
    CTextLabel* GetLabel() const { return label; }
    int32_t GetLabelHeight() const { return labelHeight; }

private:
    std::u16string message;
    std::u16string caption;
    int32_t buttons;
    int32_t kind;
    std::u16string okCaption;
    std::u16string cancelCaption;
    bool copyButton;
    CGenericControl* icon = nullptr;
    CTextLabel* label = nullptr;
    int32_t labelHeight = 0;
};

// The kind's 50 x 50 image left of the message, with the kind's name as tooltip.
class CMessageButton : public CGenericButton {
public:
    CMessageButton(CGenericContainer* parent, int32_t imageId, const char16_t* tooltip);
};

class CCopyToClipboardButton : public CPushButton {
public:
    CCopyToClipboardButton(CGenericContainer* parent, CMessageDialog* dialog);
    void OnClick(UiPoint point) override;

private:
    CMessageDialog* dialog;
};
