// The skinned message box: captions, icons, button sets, the message's lines and the copy
// button.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/presets/CMessageDialog.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "foundation/TextHelpers.h"
#include "platform/ui/Canvas.h"
#include "ui/controls/tests/TextFitCheck.h"
#include "ui/declarative/CTextLabel.h"

namespace {

using namespace dialogtest;
namespace ui = qv::platform;

// Gives the message box tests one way to look at a live dialog: Run shows it modally and the check
// works on it from inside. A test that compares what DoModal returns for an input calls it itself.
class MessageDialogTest : public DialogTest {
protected:
    // Runs the dialog, hands it to the check once its window is up, then ends it.
    static bool Run(CMessageDialog& dialog, const std::function<void(CMessageDialog&)>& input) {
        // DoModal blocks until the dialog has ended, so the check is queued first and runs while
        // the box is up. The check has to see to it that EndWithOK or EndWithCancel is called;
        // nothing here ends the dialog for it.
        After(20, [&] { input(dialog); });
        return dialog.DoModal(nullptr);
    }
};

// Kinds 1 to 3 put their word and a colon before the title; 0 and the unknown 7 leave the title
// bare. The caption is there without DoModal, so no window is needed.
TEST(MessageCaptionTest, TheKindPrefixesTheTitle) {
    struct Case {
        int32_t kind;
        const char16_t* caption;
    } cases[] = {
        {1, u"Error: Kelvadi"}, {2, u"Warning: Kelvadi"}, {3, u"Info: Kelvadi"},
        {0, u"Kelvadi"},        {7, u"Kelvadi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMessageDialog(u"m", u"Kelvadi", c.kind, 0, nullptr, false).GetCaption(),
                  c.caption);
}

TEST_F(MessageDialogTest, EachKindHasItsIconAndTooltip) {
    struct Case {
        int32_t kind;
        int64_t image;  // 0: no icon
        const char16_t* tooltip;
    } cases[] = {{1, 2108, u"Error"}, {2, 10023, u"Warning"}, {3, 10003, u"Info"}, {0, 0, u""}};
    for (const Case& c : cases) {
        CMessageDialog dialog(u"Something happened.", u"Kelvadi", c.kind, 0, nullptr, false);
        Run(dialog, [&](CMessageDialog& d) {
            auto* icon = static_cast<CMessageButton*>(d.GetIcon());
            if (c.image == 0) {
                EXPECT_EQ(icon, nullptr);
            } else {
                ASSERT_NE(icon, nullptr);
                EXPECT_EQ(icon->GetImage(), c.image);
                EXPECT_EQ(icon->GetTooltipText(), c.tooltip);
                EXPECT_EQ(icon->GetRect().Width(), 50);
                EXPECT_EQ(icon->GetRect().Height(), 50);
            }
            d.EndWithOK();
        });
        DropWaiting();
    }
}

// Set 3 shows that a lone Close sits in the Cancel button's place, and set 4 that Yes takes the OK
// button and No the Cancel button. GetOKButton therefore gives null for sets 1 and 3.
TEST_F(MessageDialogTest, ButtonSetsAndCustomCaptions) {
    struct Case {
        int32_t set;
        const char16_t* ok;  // null: no OK button
        const char16_t* cancel;
    } cases[] = {
        {0, u"OK", nullptr},    {1, nullptr, u"Cancel"}, {2, u"OK", u"Cancel"},
        {3, nullptr, u"Close"}, {4, u"Yes", u"No"},
    };
    for (const Case& c : cases) {
        CMessageDialog dialog(u"m", u"t", 0, c.set, nullptr, false);
        Run(dialog, [&](CMessageDialog& d) {
            EXPECT_EQ(d.GetOKButton() != nullptr, c.ok != nullptr) << c.set;
            EXPECT_EQ(d.GetCancelButton() != nullptr, c.cancel != nullptr) << c.set;
            if (c.ok != nullptr) {
                EXPECT_EQ(d.GetOKButton()->GetText(), c.ok);
            }
            if (c.cancel != nullptr) {
                EXPECT_EQ(d.GetCancelButton()->GetText(), c.cancel);
            }
            for (CGenericControl* button : {d.GetOKButton(), d.GetCancelButton()}) {
                if (button != nullptr) {
                    EXPECT_EQ(button->GetHeight(), 34);
                }
            }
            d.EndWithCancel();
        });
        DropWaiting();
    }
    // The captions are set before the dialog runs, on the set that has both buttons. They replace
    // Yes and No in the text and in the tooltip, which must stay in step.
    CMessageDialog custom(u"m", u"t", 0, 4, nullptr, false);
    custom.SetButtonCaptions(u"Replace", u"Keep");
    Run(custom, [](CMessageDialog& d) {
        EXPECT_EQ(d.GetOKButton()->GetText(), u"Replace");
        EXPECT_EQ(d.GetOKButton()->GetTooltipText(), u"Replace");
        EXPECT_EQ(d.GetCancelButton()->GetText(), u"Keep");
        EXPECT_EQ(d.GetCancelButton()->GetTooltipText(), u"Keep");
        d.EndWithCancel();
    });
}

TEST_F(MessageDialogTest, YesIsTrueAndNoTheCloseBoxAndEscapeAreFalse) {
    struct Case {
        const char* what;
        void (*input)(CMessageDialog&);
        bool result;
    } cases[] = {
        {"Yes", [](CMessageDialog& d) { Click(d.GetOKButton()); }, true},
        {"No", [](CMessageDialog& d) { Click(d.GetCancelButton()); }, false},
        {"close box", [](CMessageDialog& d) { CloseBox(d); }, false},
        {"Escape", [](CMessageDialog& d) { PressEscape(d); }, false},
    };
    for (const Case& c : cases) {
        CMessageDialog dialog(u"Replace the preset?", u"Kelvadi", 2, 4, nullptr, false);
        // Run is not used here: the input alone has to end the dialog, with no EndWith call behind
        // it, and the value DoModal returns is the one compared.
        After(30, [&] { c.input(dialog); });
        EXPECT_EQ(dialog.DoModal(nullptr), c.result) << c.what;
        DropWaiting();
    }
}

TEST_F(MessageDialogTest, TheLabelIsAsManyLinesHighAsItsWidthAndLineFeedsNeed) {
    // Measured on a one-line box and used as the unit below, so that the test does not depend on
    // the font's height.
    int32_t lineHeight = 0;
    CMessageDialog one(u"Short.", u"t", 0, 0, nullptr, false);
    Run(one, [&](CMessageDialog& d) {
        lineHeight = d.GetLabelHeight();
        EXPECT_FALSE(d.GetLabel()->IsMultiLine());
        EXPECT_EQ(d.GetLabel()->GetRect().Width(), 350);
        d.EndWithOK();
    });
    // A height of 0 would make the multiples below compare 0 with 0.
    ASSERT_GT(lineHeight, 0);
    // Two line feeds in a text that fits one line: three lines. About 1.5 label widths of
    // text: two lines; plus a line feed: three.
    const std::u16string wide(70, u'n');  // about 1.5 x 350 units in the label's font
    struct Case {
        std::u16string message;
        int32_t lines;
    } cases[] = {{u"One\nTwo\nThree", 3}, {wide, 2}, {wide + u"\nend", 3}};
    for (const Case& c : cases) {
        CMessageDialog dialog(c.message, u"t", 0, 0, nullptr, false);
        UiRect client;
        Run(dialog, [&](CMessageDialog& d) {
            EXPECT_EQ(d.GetLabelHeight(), c.lines * lineHeight);
            EXPECT_TRUE(d.GetLabel()->IsMultiLine());
            EXPECT_EQ(d.GetLabel()->GetRect().Height(), c.lines * lineHeight);
            d.GetClientRect(client);
            d.EndWithOK();
        });
        // The dialog is the label's size plus 100 across and 160 down (placing may add the
        // window frame).
        EXPECT_GE(client.Width(), 450);
        // Ten units are left for the frame in both directions: 350 + 100 gives 450 to 460 across,
        // and three lines give 3 * lineHeight + 160 to + 170 down.
        EXPECT_LE(client.Width(), 460);
        EXPECT_GE(client.Height(), c.lines * lineHeight + 160);
        EXPECT_LE(client.Height(), c.lines * lineHeight + 170);
        DropWaiting();
    }
}

TEST_F(MessageDialogTest, CopyToClipboardCopiesTheMessageOnlyAndKeepsTheDialogOpen) {
    // Kind 1 makes the caption "Error: Kelvadi", so a copy that took in the caption would differ
    // from the message. The last argument asks for the copy button.
    CMessageDialog dialog(u"The file could not be saved.", u"Kelvadi", 1, 0, nullptr, true);
    bool stillOpen = false;
    Run(dialog, [&](CMessageDialog& d) {
        Click(FindControl<CCopyToClipboardButton>(d));
        // Looks again a little later, so that a close set off by the click has had time to happen.
        After(30, [&] {
            stillOpen = d.GetDialogWindow() != nullptr;
            d.EndWithOK();
        });
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(GetClipboardText(), u"The file could not be saved.");
}

// Set QV_SCREENSHOT_DIR to keep a picture of the dialog.
TEST_F(MessageDialogTest, TheDialogPaints) {
    CMessageDialog dialog(u"The preset \"Warm\" exists already.\nReplace it?", u"Kelvadi", 2, 4,
                          nullptr, true);
    std::unique_ptr<ui::Canvas> picture;
    Run(dialog, [&](CMessageDialog& d) {
        DropWaiting();
        // Rendered while the window still exists; the canvas is held outside the lambda so that it
        // can be saved and measured after the dialog has gone.
        picture = ui::RenderWindow(d.GetDialogWindow());
        d.EndWithOK();
    });
    ASSERT_NE(picture, nullptr);
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        picture->SavePng(std::string(dir) + "/message.png");
    EXPECT_GE(picture->Width(), 450);
}

// No text of the dialog (its message, its icon's neighbours, its three buttons) is cut off by
// its box, at any display scale.
TEST_F(MessageDialogTest, TheDialogsTextsFitTheirBoxes) {
    // Declared ahead of the dialog, since it gathers its results while the dialog paints and is
    // asked for them afterwards.
    qv::controls::test::TextFitCheck fit;
    CMessageDialog dialog(u"The preset \"Warm\" exists already.\nReplace it?", u"Kelvadi", 2, 4,
                          nullptr, true);
    Run(dialog, [&](CMessageDialog& d) {
        DropWaiting();
        ui::RenderWindow(d.GetDialogWindow());
        d.EndWithOK();
    });
    // An empty Clipped() would also come from a run that measured nothing, so the count is checked
    // first.
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
