// The licence agreement for reading and for acceptance, and the gate of the first start.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/presets/CLicenseAgreementDialog.h"
#include "app/presets/LicenseAcceptance.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "app/presets/tests/PresetTestOwner.h"
#include "platform/resources/ResourceModule.h"
#include "platform/ui/NativeControls.h"
#include "ui/controls/CRichEdit.h"

namespace {

using namespace dialogtest;
namespace ui = qv::platform;
namespace fs = std::filesystem;

// Google Test builds a new fixture for each test, so the folders member lasts for one test and
// spans every owner created in it. An acceptance saved by one test is thus separate from the
// others.
class LicenseAgreementTest : public DialogTest {
protected:
    qv::testing::ScopedUserFolders folders;
};

TEST_F(LicenseAgreementTest, TheTextIsTheProductsOwnRichTextResource) {
    const auto bytes = ui::FindResource(ui::CurrentResourceModule(), "RTF", kLicenseResourceName);
    ASSERT_FALSE(bytes.empty());
    // Every RTF document starts with these five characters, so this tells rich text from plain
    // text.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "{\\rtf");
    std::u16string shown;
    CLicenseAgreementDialog dialog(nullptr, true);
    // DoModal returns only when the dialog ends, so the callback is queued beforehand. It copies
    // the text while the view's window exists and then ends the dialog.
    After(20, [&] {
        shown = ui::GetControlText(dialog.GetTextView()->GetWindow());
        dialog.EndWithOK();
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, u"License Agreement", false));
    // This searches the text held by the control and not the resource bytes, so it also shows that
    // the agreement was loaded into the view.
    EXPECT_NE(shown.find(u"End-User Licence Agreement"), std::u16string::npos);
    EXPECT_NE(shown.find(u"Decline"), std::u16string::npos);
}

TEST_F(LicenseAgreementTest, ReadingHasOnlyOkAndAcceptanceHasAcceptAndDecline) {
    // The second argument selects reading: true gives a single OK button, false gives Accept and
    // Decline.
    CLicenseAgreementDialog reading(nullptr, true);
    CLicenseAgreementDialog accepting(nullptr, false);
    for (CLicenseAgreementDialog* dialog : {&reading, &accepting}) {
        After(20, [dialog] {
            ASSERT_NE(dialog->GetOKButton(), nullptr);
            if (dialog->IsViewOnly()) {
                EXPECT_EQ(dialog->GetOKButton()->GetText(), u"OK");
                EXPECT_EQ(dialog->GetCancelButton(), nullptr);
            } else {
                EXPECT_EQ(dialog->GetOKButton()->GetText(), u"Accept");
                EXPECT_EQ(dialog->GetCancelButton()->GetText(), u"Decline");
                EXPECT_EQ(dialog->GetCancelButton()->GetTooltipText(), u"Decline");
                EXPECT_EQ(dialog->GetCancelButton()->GetHeight(), 34);
            }
            EXPECT_EQ(dialog->GetOKButton()->GetHeight(), 34);
            // Ending with cancel works for the reading dialog too, although it has no Cancel
            // button, so DoModal returns false for both.
            dialog->EndWithCancel();
        });
        EXPECT_FALSE(dialog->DoModal(nullptr, u"License Agreement", false));
        DropWaiting();
    }
}

TEST_F(LicenseAgreementTest, AcceptIsOkAndDeclineCloseBoxAndEscapeAreNot) {
    struct Case {
        const char* what;
        void (*input)(CLicenseAgreementDialog&);
        bool accepted;
    } cases[] = {
        {"Accept", [](CLicenseAgreementDialog& d) { Click(d.GetOKButton()); }, true},
        {"Decline", [](CLicenseAgreementDialog& d) { Click(d.GetCancelButton()); }, false},
        {"close box", [](CLicenseAgreementDialog& d) { CloseBox(d); }, false},
        {"Escape", [](CLicenseAgreementDialog& d) { PressEscape(d); }, false},
    };
    for (const Case& c : cases) {
        CLicenseAgreementDialog dialog(nullptr, false);
        // Capturing by reference works here because dialog and c both outlive the DoModal call
        // below.
        After(30, [&] { c.input(dialog); });
        EXPECT_EQ(dialog.DoModal(nullptr, u"License Agreement", false), c.accepted) << c.what;
        DropWaiting();
    }
}

TEST_F(LicenseAgreementTest, TheGateAsksUntilAcceptedAndTheAcceptanceOutlivesTheSettings) {
    {
        // This scope destroys the first owner before the second is created, so the later answer
        // has to come from what was saved.
        presettest::TestOwner owner;
        // The gate makes its dialog itself and the test has no pointer to it, so the key goes
        // through a window that belongs to no dialog.
        After(30, [] { KeyToModalDialog(ui::kKeyEscape); });
        const LicenseGateResult declined = RunLicenseGate(owner, nullptr, nullptr, u"License");
        EXPECT_TRUE(declined.asked);
        EXPECT_FALSE(declined.accepted);
        // Declining records nothing, which is why the same owner is asked again below.
        EXPECT_FALSE(IsLicenseAccepted(owner));
        DropWaiting();

        After(30, [] { KeyToModalDialog(ui::kKeyEnter); });
        const LicenseGateResult accepted = RunLicenseGate(owner, nullptr, nullptr, u"License");
        EXPECT_TRUE(accepted.asked);
        EXPECT_TRUE(accepted.accepted);
        EXPECT_TRUE(accepted.saved.ok) << accepted.saved.message;
        DropWaiting();
    }
    // A new application object reads its settings again: nothing is shown any more.
    presettest::TestOwner restarted;
    EXPECT_TRUE(IsLicenseAccepted(restarted));
    // No key is queued for this call. The gate has to return from the stored acceptance without
    // opening a dialog.
    const LicenseGateResult again = RunLicenseGate(restarted, nullptr, nullptr, u"License");
    EXPECT_TRUE(again.accepted);
    EXPECT_FALSE(again.asked);
}

TEST_F(LicenseAgreementTest, AFailedSaveIsReportedLeavesNoFileAndAsksAgain) {
    presettest::TestOwner owner;
    // The same file name that the gate saves under, so the directory created next stands exactly
    // in its way.
    const fs::path record = GetSettingsFilePath(owner, u"License.status");
    ASSERT_FALSE(record.empty());
    fs::create_directory(record);  // something that no file can be renamed over
    After(30, [] { KeyToModalDialog(ui::kKeyEnter); });
    const LicenseGateResult result = RunLicenseGate(owner, nullptr, nullptr, u"License");
    // Answer and storage are reported separately: accepted is true for this run while saved
    // carries the error, and the next check finds no acceptance.
    EXPECT_TRUE(result.accepted);  // this run goes on
    EXPECT_FALSE(result.saved.ok);
    EXPECT_NE(result.saved.message.find("License.status"), std::string::npos)
        << result.saved.message;
    EXPECT_FALSE(IsLicenseAccepted(owner));
    int entries = 0;
    // Each comparison adds 0 or 1, so this counts the names containing "License", including the
    // directory itself.
    for (const auto& entry : fs::directory_iterator(record.parent_path()))
        entries += entry.path().filename().string().find("License") != std::string::npos;
    EXPECT_EQ(entries, 1);  // the folder in the way, no temporary file left beside it
}

TEST_F(LicenseAgreementTest, OnlyTheAcceptanceTextCountsAsAccepted) {
    presettest::TestOwner owner;
    const fs::path record = GetSettingsFilePath(owner, u"License.status");
    // The stored text must match exactly. Even a trailing space makes it count as not accepted, so
    // nothing is trimmed.
    for (const std::u16string& text :
         {std::u16string(u"0"), std::u16string(u""), std::u16string(u"1 ")}) {
        ASSERT_TRUE(WriteSettingsText(record, text));
        EXPECT_FALSE(IsLicenseAccepted(owner));
    }
    // The same owner goes from not accepted to accepted once the file is rewritten, so the answer
    // follows the file and is not remembered from the earlier checks.
    ASSERT_TRUE(SaveLicenseAcceptance(owner));
    EXPECT_TRUE(IsLicenseAccepted(owner));
}

}  // namespace
