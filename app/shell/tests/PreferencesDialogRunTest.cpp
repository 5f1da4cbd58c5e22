// The function objects' way to the preferences dialog: modal over the application's current
// window, captioned "Preferences", on the application's preferences.

#include "app/shell/PreferencesDialogRun.h"

#include <gtest/gtest.h>

#include <string>

#include "app/presets/CVLPreferencesDialog.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/FilterPreferences.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/VirtualKeys.h"

namespace shelltest {
namespace {

using namespace dialogtest;

// Notes its caption and owner once its window is up, then ends.
class RecordingDialog : public CVLPreferencesDialog {
public:
    using CVLPreferencesDialog::CVLPreferencesDialog;
    // The closing action is queued before the base call because that call is modal: it returns
    // only once the dialog has ended, so an action queued after it would never get to end it.
    bool DoModal(CGenericDialog* owner, const char16_t* title, bool resizable) override {
        shownOwner = owner;
        After(20, [this] {
            caption = qv::platform::GetWindowText(GetDialogWindow());
            EndWithCancel();
        });
        return CVLPreferencesDialog::DoModal(owner, title, resizable);
    }
    CGenericDialog* shownOwner = nullptr;
    std::u16string caption;
};

class PreferencesDialogRunTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        DeclareFilterPreferences(application);
        application.LoadPreferences();
    }
    // Members are built in the order declared and destroyed in reverse, so the scoped folders are
    // in place before the application exists and outlast it.
    qv::testing::ScopedUserFolders folders;
    TestPhotoApplication application;
};

TEST_F(PreferencesDialogRunTest, RunsModallyOverTheCurrentWindowCaptionedPreferences) {
    CVLPreferencesDialog owner(&application, application.GetPreferences());
    application.SetCurrentWindow(&owner);
    RecordingDialog dialog(&application, application.GetPreferences());
    RunPreferencesDialog(application, dialog);
    EXPECT_EQ(dialog.shownOwner, &owner);
    EXPECT_EQ(dialog.caption, u"Preferences");
    // The owner is a local of this test while the application belongs to the fixture and lives
    // longer; clearing the pointer keeps it from dangling.
    application.SetCurrentWindow(nullptr);
}

TEST_F(PreferencesDialogRunTest, TheFrameworkDialogRunsUntilItIsClosed) {
    bool shown = false;
    // Escape has to be waiting before the dialog opens, since the call below blocks. That blocking
    // also keeps the captured flag alive while the action runs.
    After(30, [&] {
        shown = true;
        KeyToModalDialog(qv::platform::kKeyEscape);
    });
    ShowPreferencesDialog(application);
    EXPECT_TRUE(shown) << "the dialog ran until Escape closed it";
}

}  // namespace
}  // namespace shelltest
