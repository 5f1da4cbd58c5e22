#pragma once
// The system-information dialog's "Copy to Clipboard" button: puts the report box's text on
// the clipboard. UI thread only.

#include "ui/controls/CPushButton.h"

class CCopyToClipboardPushButton : public CPushButton {
public:
    using CPushButton::CPushButton;
    // Copies the report of the button's dialog; nothing outside such a dialog. While the
    // clipboard is written the box shows blank and disabled; afterwards it shows the same
    // text again. A clipboard that cannot be written is not reported.
    void OnClick(UiPoint point) override;
};

// The button with the caption, added to the container; null when the container refused it.
CCopyToClipboardPushButton* AddCopyToClipboardButton(CGenericContainer* container,
                                                     const char16_t* caption);
