// The application's system information: the product and host it reports and the dialog it
// makes for the About dialog's "System Info" button.

#include <gtest/gtest.h>

#include "app/shell/tests/TestPhotoApplication.h"
#include "diagnostics/CSystemInfoDialog.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CTextBox.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace {

using qv::controls::test::After;
using qv::controls::test::DropWaiting;
using shelltest::TestPhotoApplication;

TEST(ApplicationSystemInfo, TheApplicationReportsItsProductAsAStandaloneProgram) {
    TestPhotoApplication application;
    const ReportProduct product = application.GetReportProduct();
    EXPECT_EQ(product.name, u"Kelvadi");
    EXPECT_EQ(product.buildNumber, 3155);
    EXPECT_EQ(product.letter, u"D");
    EXPECT_EQ(product.secondNumber, 131);
    EXPECT_EQ(application.GetReportHost(), ReportHost::kStandalone);
}

TEST(ApplicationSystemInfo, ItsDialogShowsTheReportOfTheApplication) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    TestPhotoApplication application;
    // The unique_ptr keeps ownership; the cast pointer below is borrowed and stays valid to the
    // end of the test.
    std::unique_ptr<CGenericDialog> made = application.CreateSystemInfoDialog();
    auto* dialog = dynamic_cast<CSystemInfoDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    std::u16string report;
    // Must be arranged before DoModal, which returns only once the dialog is ended. The text is
    // copied out while the dialog is open, and EndWithOK stands outside the null check so that a
    // dialog without a report box still closes and the test fails at the comparison instead of
    // hanging.
    After(20, [&] {
        if (dialog->GetReportBox() != nullptr)
            report = dialog->GetReportBox()->GetText();
        dialog->EndWithOK();
    });
    dialog->DoModal(nullptr, u"System Info", false);
    DropWaiting();
    const std::u16string head =
        u"Product Info:\r\nKelvadi (build 3155.D131-03)\r\n\r\nHost Info:\r\nLightroom Classic "
        u"\r\n\r\nSystem Info:\r\nOS: ";
    // Only the beginning is compared, since the text after "OS: " depends on the machine running
    // the test.
    EXPECT_EQ(report.substr(0, head.size()), head);
}

}  // namespace
