// The run with windows: the licence agreement at first start, the About dialogs and the
// data-collection question after the filter window's About command, driven by keys.

#include <gtest/gtest.h>

#include <memory>

#include "app/presets/CAboutDialog.h"
#include "app/presets/LicenseAcceptance.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/CWindowRunSteps.h"
#include "app/shell/StatusFile.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/VirtualKeys.h"

namespace {

using namespace dialogtest;
using shelltest::TestPhotoApplication;

// The real dialogs, but the filter window (the product's own) only counts its runs.
class CountingWindowSteps : public CWindowRunSteps {
public:
    bool RunMainWindow(CPhotoApplication&, CGenericDialog*, bool) override {
        // Returning true lets the run go on to the final rendering, as the acceptance test shows
        // with one final run for each window.
        ++windows;
        return true;
    }
    int windows = 0;
};

class CountingApplication : public TestPhotoApplication {
public:
    // The final run is counted and still carried out by the base class, whereas ShowPreferences
    // below is replaced outright and opens nothing.
    bool RunFinal() override {
        ++finalRuns;
        return TestPhotoApplication::RunFinal();
    }
    void ShowPreferences() override { ++preferenceDialogs; }
    int finalRuns = 0;
    int preferenceDialogs = 0;
};

// Presses the key in the modal dialog that runs after the delay, if the flag still holds.
void PressLater(int32_t milliseconds, int32_t key, const std::shared_ptr<bool>& armed) {
    // The callback holds its own share of the flag, so it may still fire after the test has ended.
    // Clearing the flag once the run returns keeps a late key from reaching some other dialog.
    After(milliseconds, [key, armed] {
        if (*armed) {
            KeyToModalDialog(key);
        }
    });
}

class WindowRunStepsTest : public DialogTest {
protected:
    // Reads what the run left on disk, not what the application holds in memory. An empty optional
    // equals no number, so comparing with 0 also proves that a status was there to read.
    std::optional<int32_t> Status(CPhotoApplication& application) {
        return ReadStatusFile(GetStatusFilePath(application.GetProduct()));
    }

    // Lives as long as the fixture, so a second application in the same test finds the settings
    // the first one saved.
    qv::testing::ScopedUserFolders folders;
    CountingWindowSteps steps;
};

TEST_F(WindowRunStepsTest, DecliningTheLicenceEndsTheRunBeforeTheImageIsTouched) {
    CountingApplication application;
    auto armed = std::make_shared<bool>(true);
    // The key has to be scheduled first, because the run does not return while the agreement is
    // open.
    PressLater(50, qv::platform::kKeyEscape, armed);
    // The leading colons are needed: inside a test body a plain Run would find the member of
    // testing::Test.
    EXPECT_FALSE(::Run(application, steps));
    *armed = false;
    EXPECT_EQ(steps.windows, 0);
    EXPECT_EQ(application.finalRuns, 0);
    EXPECT_EQ(application.GetStatus(), 0);
    EXPECT_EQ(Status(application), 0);
    EXPECT_FALSE(IsLicenseAccepted(application));
}

TEST_F(WindowRunStepsTest, AcceptanceIsKeptAcrossARestartAndNotAskedAgain) {
    {
        // The block destroys this application before the next is made, so the acceptance can reach
        // the second one only through what was saved.
        CountingApplication application;
        auto armed = std::make_shared<bool>(true);
        PressLater(50, qv::platform::kKeyEnter, armed);
        EXPECT_TRUE(::Run(application, steps));
        *armed = false;
        EXPECT_EQ(steps.windows, 1);
        EXPECT_EQ(application.finalRuns, 1);
        EXPECT_EQ(Status(application), 1);
    }
    // A new application reads the settings afresh; an agreement shown now would be declined.
    CountingApplication restarted;
    EXPECT_TRUE(IsLicenseAccepted(restarted));
    auto armed = std::make_shared<bool>(true);
    PressLater(50, qv::platform::kKeyEscape, armed);
    EXPECT_TRUE(::Run(restarted, steps));
    *armed = false;
    // Both runs share the fixture's steps, so the count is a total: one window for each run.
    EXPECT_EQ(steps.windows, 2);
    EXPECT_EQ(restarted.finalRuns, 1);
}

TEST_F(WindowRunStepsTest, AboutEntryShowsTheMainAboutDialogAsTheCurrentWindow) {
    CountingApplication application;
    // ShowAbout takes no steps as an argument, unlike the run function, so they are set on the
    // application beforehand.
    application.SetRunSteps(&steps);
    std::u16string caption;
    bool mainDialog = false;
    After(50, [&] {
        auto* dialog = dynamic_cast<CMainAboutDialog*>(application.GetCurrentWindow());
        // A wrong window is noted and not asserted on, so that the Escape below is still sent and
        // the dialog can close.
        mainDialog = dialog != nullptr;
        if (dialog) {
            caption = dialog->GetSettings().productName;
            EXPECT_EQ(application.GetMainWindow(), dialog);
        }
        KeyToModalDialog(qv::platform::kKeyEscape);
    });
    application.ShowAbout(true);
    EXPECT_TRUE(mainDialog);
    EXPECT_EQ(caption, u"Kelvadi");
    EXPECT_EQ(application.GetCurrentWindow(), nullptr);
    application.SetRunSteps(nullptr);
}

TEST_F(WindowRunStepsTest, AboutSettingsCarryTheProductsVersionAndCodes) {
    const AboutSettings settings = MakeAboutSettings(shelltest::kTestProduct);
    // The product's 3155, "D" and 131 return in the build part; its version strings 3.0 and 2.1
    // appear in neither text.
    EXPECT_EQ(BuildVersionText(settings.version), u"v3.1.5 (build 3155.D131-03)");
    EXPECT_EQ(BuildUpdatesUrl(settings),
              u"https://www.qorvane.com/updates/index?v=3155&e=KDLR&p=W");
}

TEST_F(WindowRunStepsTest, PreferencesButtonOpensThePreferencesAfterTheAboutDialogCloses) {
    CountingApplication application;
    application.SetRunSteps(&steps);
    // Starts at -1 so that a callback that never ran fails the comparison with 0 below.
    int shownDuringAbout = -1;
    After(50, [&] {
        auto* about = dynamic_cast<CAboutDialog*>(application.GetCurrentWindow());
        ASSERT_NE(about, nullptr);
        shownDuringAbout = application.preferenceDialogs;
        Click(FindControl<CPrefPushButton>(*about));
    });
    application.ShowAbout(true);
    EXPECT_EQ(shownDuringAbout, 0);
    EXPECT_EQ(application.preferenceDialogs, 1);
    application.SetRunSteps(nullptr);
}

TEST_F(WindowRunStepsTest, FilterWindowsAboutCommandAsksAboutDataSharingAfterwards) {
    CountingApplication application;
    auto preference = [](int64_t key, int32_t value) {
        return CValue(key, u"p", u"p", u"p", -1, 1, value, 1, 100, 0, 0, -1, -1, u"", false);
    };
    application.AddPreference(preference(qv::FourCC("prDa"), 1));
    // Starts at 0, so the 1 found afterwards must come from the answer to the question.
    application.AddPreference(preference(qv::FourCC("prDc"), 0));
    application.SetRunSteps(&steps);
    int dialogs = 0;
    After(50, [&] {
        ++dialogs;  // the About dialog
        KeyToModalDialog(qv::platform::kKeyEscape);
        // Scheduled only once the About dialog has been sent its Escape, so that Enter meets the
        // question that follows and not the About dialog.
        After(50, [&] {
            ++dialogs;  // the data-collection question: Yes
            KeyToModalDialog(qv::platform::kKeyEnter);
        });
    });
    application.ShowAbout(false);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(application.GetPreferences()->Find(qv::FourCC("prDc"))->GetValue(-1), 1);
    // Saved: a restart reads the answer back.
    CountingApplication restarted;
    // Added with 0 before loading, so only the saved answer can turn sharing on.
    restarted.AddPreference(preference(qv::FourCC("prDc"), 0));
    restarted.LoadPreferences();
    EXPECT_TRUE(restarted.IsDataSharingEnabled());
    application.SetRunSteps(nullptr);
}

}  // namespace
