/*
 * Builds a message box whose size follows its text. The constructor fixes the caption,
 * CreateControls estimates the message's height and chooses the buttons, and OnWindowCreated uses
 * that height for the window and its rows. The order matters: the height is 0 until CreateControls
 * has run. The kind selects the caption's prefix and the icon, while the button set is chosen
 * independently.
 */
#include "app/presets/CMessageDialog.h"

#include <algorithm>

#include "foundation/TextHelpers.h"
#include "ui/declarative/CTextLabel.h"

namespace {

constexpr int32_t kIconSize = 50;
constexpr int32_t kButtonHeight = 34;

std::u16string CaptionFor(int32_t kind, const std::u16string& title) {
    switch (kind) {
        case CMessageDialog::kError:
            return u"Error: " + title;
        case CMessageDialog::kWarning:
            return u"Warning: " + title;
        case CMessageDialog::kInformation:
            return u"Info: " + title;
        default:
            return title;
    }
}

struct KindIcon {
    int32_t image;
    const char16_t* tooltip;
};

// The kind's skin image and tooltip; no image for kinds without an icon.
KindIcon IconFor(int32_t kind) {
    // Image 0 means no icon, and CreateControls tests for it before making the button.
    switch (kind) {
        case CMessageDialog::kError:
            return {2108, u"Error"};
        case CMessageDialog::kWarning:
            return {10023, u"Warning"};
        case CMessageDialog::kInformation:
            return {10003, u"Info"};
        default:
            return {0, nullptr};
    }
}

}  // namespace

// CaptionFor receives the parameter kind, not the member, which is declared after caption and is
// not yet set at that point. The plain title isn't kept.
CMessageDialog::CMessageDialog(std::u16string message, const std::u16string& title, int32_t kind,
                               int32_t buttons, CControlApplication* application, bool copyButton)
    : CGenericDialog(application),
      message(std::move(message)),
      caption(CaptionFor(kind, title)),
      buttons(buttons),
      kind(kind),
      copyButton(copyButton) {}

bool CMessageDialog::DoModal(CGenericDialog* parent) {
    return CGenericDialog::DoModal(parent, caption.c_str(), false);
}

// Call it before the dialog is shown: the captions are read only while CreateControls runs.
void CMessageDialog::SetButtonCaptions(std::u16string ok, std::u16string cancel) {
    okCaption = std::move(ok);
    cancelCaption = std::move(cancel);
}

void CMessageDialog::CreateControls() {
    SetButtonBar(this);
    const KindIcon kindIcon = IconFor(kind);
    if (kindIcon.image != 0)
        icon = AddChildOrDelete(new CMessageButton(this, kindIcon.image, kindIcon.tooltip));

    // Lines: the text's whole width over the label's width, rounded up, plus one per line
    // feed. The dialog measures: it has its window by now, the label not yet.
    int32_t width = 0, lineHeight = 0;
    size_t start = 0;
    // The <= gives an empty message, or the empty line after a final line feed, its own pass. When
    // no feed is left, end is the message's size and the next start lies beyond it, which ends the
    // loop.
    while (start <= message.size()) {
        const size_t end = std::min(message.find(u'\n', start), message.size());
        const std::u16string line = message.substr(start, end - start);
        int32_t w = 0, h = 0;
        // An empty line is measured as a space to obtain a line height, but adds nothing to the
        // width.
        MeasureText(line.empty() ? u" " : line.c_str(), 0, w, h, false);
        width += line.empty() ? 0 : w;
        lineHeight = std::max(lineHeight, h);
        start = end + 1;
    }
    if (lineHeight <= 0)
        lineHeight = 16;
    const int32_t lineFeeds =
        static_cast<int32_t>(std::count(message.begin(), message.end(), u'\n'));
    const int32_t lines = (width + kLabelWidth - 1) / kLabelWidth + lineFeeds;
    label = static_cast<CTextLabel*>(AddChildOrDelete(new CTextLabel(this, message.c_str())));
    if (label != nullptr) {
        label->SetMultiLine(lines > 1);
        label->SetWidth(kLabelWidth);
    }
    // An empty message counts 0 lines but still gets the height of one.
    labelHeight = std::max(lines, 1) * lineHeight;

    // Close uses the Cancel button and Yes/No uses both, so the dialog's result follows from OK or
    // Cancel whatever the captions say.
    if (buttons == kOk || buttons == kOkCancel || buttons == kYesNo)
        AddOKButton();
    if (buttons == kCancel || buttons == kOkCancel || buttons == kClose || buttons == kYesNo)
        AddCancelButton();
    if (buttons == kClose && cancelButton != nullptr)
        cancelButton->SetText(u"Close");
    if (buttons == kYesNo) {
        if (okButton != nullptr)
            okButton->SetText(u"Yes");
        if (cancelButton != nullptr)
            cancelButton->SetText(u"No");
    }
    // Custom captions are applied last so that they win over Close, Yes and No.
    if (!okCaption.empty() && okButton != nullptr) {
        okButton->SetText(okCaption.c_str());
        okButton->SetTooltipText(okCaption.c_str());
    }
    if (!cancelCaption.empty() && cancelButton != nullptr) {
        cancelButton->SetText(cancelCaption.c_str());
        cancelButton->SetTooltipText(cancelCaption.c_str());
    }
    for (CGenericControl* button : {okButton, cancelButton}) {
        if (button != nullptr)
            button->SetHeight(kButtonHeight);
    }
    if (copyButton) {
        if (CGenericControl* copy = AddChildOrDelete(new CCopyToClipboardButton(this, this)))
            leftButtons.push_back(copy);
    }
}

void CMessageDialog::OnWindowCreated() {
    // The 160 extra units are 80 around the message and 80 for the rest below it.
    SetSizeAndPlace(kLabelWidth + 100, labelHeight + 160, true);
    // The message row: the icon and the message centred in labelHeight + 80.
    const int32_t row = labelHeight + 80;
    // With an icon the text starts 10 units after its right edge at 70; without one, 50 units
    // remain on each side of the label in the width of 450.
    const int32_t left = icon != nullptr ? 80 : 50;
    if (icon != nullptr) {
        // A label height of 16 gives a row of 96 and an icon top of 23, so icon and label are both
        // centred on 48.
        const int32_t top = (row - kIconSize) / 2;
        icon->SetRect({20, top, 20 + kIconSize, top + kIconSize});
    }
    if (label != nullptr)
        label->SetRect({left, 40, left + kLabelWidth, 40 + labelHeight});
    LayoutButtonBar(nullptr, false);
}

void CMessageDialog::CopyToClipboard() {
    SetClipboardText(message);
}

CMessageButton::CMessageButton(CGenericContainer* parent, int32_t imageId, const char16_t* tooltip)
    : CGenericButton(parent, u"") {
    SetImage(imageId);
    SetTooltipText(tooltip);
    SetFaceStyle(1);
    SetWidth(kIconSize);
    SetHeight(kIconSize);
}

// The dialog is passed twice by CreateControls, as the parent and as the typed target of the
// click, and must not be null.
CCopyToClipboardButton::CCopyToClipboardButton(CGenericContainer* parent, CMessageDialog* dialog)
    : CPushButton(parent, u"Copy to Clipboard"), dialog(dialog) {
    SetWidth(140);
    SetHeight(kButtonHeight);
}

void CCopyToClipboardButton::OnClick(UiPoint) {
    dialog->CopyToClipboard();
}
