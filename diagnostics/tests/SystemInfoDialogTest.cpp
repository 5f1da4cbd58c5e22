// The system-information dialog: its report box and buttons, and the copy to the clipboard.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "diagnostics/CCopyToClipboardPushButton.h"
#include "diagnostics/CSystemInfoDialog.h"
#include "diagnostics/SystemReport.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CTextBox.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/controls/tests/TextFitCheck.h"

namespace {

using qv::controls::test::After;
using qv::controls::test::DropWaiting;
namespace ui = qv::platform;

// Both bases are needed: the dialog is given the object as a CControlApplication, while
// CollectSystemReportFacts takes it as the report's source, so the expected text and the shown
// text come from one object.
class ReportApplication : public CControlApplication, public CSystemInfoSource {
public:
    CValueList* GetPreferences() override { return nullptr; }
    ReportProduct GetReportProduct() override { return {u"Kelvadi", 3155, u"D", 131}; }
    ReportHost GetReportHost() override { return ReportHost::kStandalone; }
};

// An application that cannot tell its product.
class PlainApplication : public CControlApplication {
public:
    // No CSystemInfoSource base here, which is the one difference from ReportApplication that the
    // empty-report test relies on.
    CValueList* GetPreferences() override { return nullptr; }
};

class SystemInfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui::EnsureWidgetApplication()); }
    void TearDown() override {
        DropWaiting();
        ui::ClearQuit();
    }
    // Runs the dialog modally; the check runs once it is open and then ends it.
    static void WhileOpen(CSystemInfoDialog& dialog, std::function<void()> check) {
        // Scheduled before DoModal because DoModal returns only once the dialog has ended. A fatal
        // assertion in check leaves check alone, so EndWithOK still runs and the test cannot hang
        // in the modal loop. The dialog may be captured by reference since the caller's frame
        // waits in DoModal.
        After(20, [&dialog, check] {
            DropWaiting();
            check();
            dialog.EndWithOK();
        });
        dialog.DoModal(nullptr, u"System Info", false);
    }

    ReportApplication application;
};

// The assertions return from Click only, so a caller carries on after a failure. They also require
// the function to return void.
void Click(CGenericControl* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetWindow(), nullptr);
    ui::SendMouse(control->GetWindow(), ui::MouseAction::kLeftDown, {4, 4});
    ui::SendMouse(control->GetWindow(), ui::MouseAction::kLeftUp, {4, 4});
}

TEST_F(SystemInfoDialogTest, TheReportStandsReadOnlyAboveOkAndCopy) {
    CSystemInfoDialog dialog(&application);
    WhileOpen(dialog, [&] {
        CTextBox* box = dialog.GetReportBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsReadOnly());
        EXPECT_TRUE(box->IsMultiline());
        // Compared with a report collected afresh from the same application, since the lines under
        // System Info depend on the machine the test runs on.
        EXPECT_EQ(box->GetText(), BuildSystemInfoText(CollectSystemReportFacts(application)));
        // A search backwards from position 0 can match only at the start, so a result of 0 means
        // the report begins with this text. The blank after "Lightroom Classic" stands before a
        // host version that is empty here.
        EXPECT_EQ(box->GetText().rfind(u"Product Info:\r\nKelvadi (build 3155.D131-03)\r\n\r\n"
                                       u"Host Info:\r\nLightroom Classic \r\n\r\nSystem Info:\r\n",
                                       0),
                  0u);
        struct Button {
            CGenericControl* control;
            const char16_t* caption;
            int32_t width;
        } buttons[] = {{dialog.GetOKButton(), u"OK", 90},
                       {dialog.GetCopyButton(), u"Copy to Clipboard", 140}};
        for (const Button& b : buttons) {
            auto* button = dynamic_cast<CGenericButton*>(b.control);
            // The width tells the buttons apart in the failure message: 90 is OK, 140 is the copy
            // button.
            ASSERT_NE(button, nullptr) << "caption " << b.width;
            EXPECT_EQ(button->GetText(), b.caption);
            EXPECT_EQ(button->GetFaceStyle(), 4);
            EXPECT_EQ(button->GetContentInset(), 3);
            EXPECT_EQ(button->GetWidth(), b.width);
            EXPECT_EQ(button->GetHeight(), 34);
            EXPECT_EQ(button->GetRect().Width(), b.width);
        }
        EXPECT_NE(dynamic_cast<CCopyToClipboardPushButton*>(dialog.GetCopyButton()), nullptr);
        // Copy from the row's left edge, OK at its right, both below the report.
        UiRect client;
        dialog.GetClientRect(client);
        const UiRect copy = dialog.GetCopyButton()->GetRect();
        const UiRect ok = dialog.GetOKButton()->GetRect();
        EXPECT_EQ(copy.left, client.left + 20);
        EXPECT_EQ(ok.right, client.right - 20);
        // Touching edges pass, overlapping ones fail.
        EXPECT_LE(box->GetRect().bottom, copy.top);
        EXPECT_LE(box->GetRect().bottom, ok.top);
        EXPECT_GE(box->GetRect().Height(), 300);
    });
}

TEST_F(SystemInfoDialogTest, WithoutAProductTheReportIsEmpty) {
    PlainApplication plain;
    // Two ways of having no product: no application at all, and one that is no CSystemInfoSource.
    // The casts give both list entries one type, without which the loop's list would not compile.
    for (CControlApplication* app :
         {static_cast<CControlApplication*>(nullptr), static_cast<CControlApplication*>(&plain)}) {
        CSystemInfoDialog dialog(app);
        WhileOpen(dialog, [&] {
            ASSERT_NE(dialog.GetReportBox(), nullptr);
            EXPECT_EQ(dialog.GetReportBox()->GetText(), u"");
        });
        // Asked after the modal loop has ended, so the text must not need an open window.
        EXPECT_EQ(dialog.BuildSystemInfoText(), u"");
    }
}

TEST_F(SystemInfoDialogTest, CopyPutsExactlyTheReportOnTheClipboard) {
    // A known text that differs from the report, so the comparison at the end can succeed only if
    // the copy really wrote.
    ASSERT_TRUE(ui::WriteClipboardText(u"before"));
    CSystemInfoDialog dialog(&application);
    std::u16string shown;
    // WhileOpen does not fit here: it ends the dialog right after its check, before the click has
    // been handled. The second callback is therefore scheduled from the first, and it is the one
    // that ends the dialog. Both may refer to shown and dialog because the test body stays in
    // DoModal until then.
    After(20, [&] {
        DropWaiting();
        shown = dialog.GetReportBox()->GetText();
        Click(dialog.GetCopyButton());  // the modal loop delivers the click
        After(30, [&] {
            // The box shows the report again, enabled, and the dialog stays open.
            EXPECT_EQ(dialog.GetReportBox()->GetText(), shown);
            EXPECT_TRUE(dialog.GetReportBox()->IsEnabled());
            EXPECT_NE(dialog.GetDialogWindow(), nullptr);
            dialog.EndWithOK();
        });
    });
    dialog.DoModal(nullptr, u"System Info", false);
    // Rules out a match between two empty texts.
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(ui::ReadClipboardText(), shown);
}

TEST_F(SystemInfoDialogTest, CopyOutsideTheDialogDoesNothing) {
    // A copy button of a dialog without a report box leaves the clipboard alone.
    class Holder : public CGenericDialog {
    public:
        using CGenericDialog::CGenericDialog;
        // CreateModeless runs this, so the button exists as soon as that call has returned.
        void CreateControls() override { button = AddCopyToClipboardButton(this, u"Copy"); }
        CCopyToClipboardPushButton* button = nullptr;
    };
    ASSERT_TRUE(ui::WriteClipboardText(u"kept"));
    Holder holder(nullptr);
    ASSERT_TRUE(holder.CreateModeless(nullptr, u"Holder", false));
    ASSERT_NE(holder.button, nullptr);
    EXPECT_EQ(holder.button->GetText(), u"Copy");
    // Called directly, without mouse messages, so no message loop has to run before the clipboard
    // is read.
    holder.button->OnClick(UiPoint{1, 1});
    EXPECT_EQ(ui::ReadClipboardText(), u"kept");
    holder.EndDialog(2);
}

// Set QV_SCREENSHOT_DIR to keep a picture of the dialog.
TEST_F(SystemInfoDialogTest, TheDialogPaints) {
    CSystemInfoDialog dialog(&application);
    std::unique_ptr<ui::Canvas> picture;
    // Rendered while the window exists; the canvas outlives the dialog and is examined afterwards.
    // If the check never ran, picture would still be null and the next assertion would fail.
    WhileOpen(dialog, [&] { picture = ui::RenderWindow(dialog.GetDialogWindow()); });
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->Width(), CSystemInfoDialog::kWidth);
    EXPECT_GE(picture->Height(), CSystemInfoDialog::kHeight);
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        picture->SavePng(std::string(dir) + "/system-info.png");
}

// No text of the dialog is cut off by its box, at any display scale.
TEST_F(SystemInfoDialogTest, TheDialogsTextsFitTheirBoxes) {
    // Made before the dialog so that it is in place when the texts are drawn. The picture from
    // RenderWindow is discarded, as only the drawing counts here.
    qv::controls::test::TextFitCheck fit;
    CSystemInfoDialog dialog(&application);
    WhileOpen(dialog, [&] { ui::RenderWindow(dialog.GetDialogWindow()); });
    // Without this, a run that measured no text at all would pass the clipping check below.
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
