// The About dialog: its texts, the updates address, and its four actions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/presets/CAboutDialog.h"
#include "app/presets/CLicenseAgreementDialog.h"
#include "app/presets/tests/DialogTestSupport.h"
#include "platform/ui/Canvas.h"
#include "ui/controls/CRichEdit.h"
#include "ui/controls/tests/TextFitCheck.h"
#include "ui/declarative/CTextLabel.h"

namespace {

using namespace dialogtest;
namespace ui = qv::platform;

// The parts all differ, so a text that swaps two of them cannot pass: 3, 1 and 5 form the dotted
// version, 3155 is the build, and D and 131 follow it after the dot.
constexpr VersionInfo kKelvadi{3, 1, 5, 3155, u'D', 131};

// Sets the version alone; the host code and the updates host keep their defaults, which the
// address test relies on.
AboutSettings Kelvadi() {
    AboutSettings settings;
    settings.version = kKelvadi;
    return settings;
}

// Counts the requests for the preferences and notes whether the About dialog's window was already
// gone when one came. The flag can turn true only when the test has set about; with about null it
// becomes false.
class RecordingActions : public CAboutActions {
public:
    void ShowPreferences() override {
        ++preferences;
        aboutGoneFirst = about != nullptr && about->GetDialogWindow() == nullptr;
    }
    CGenericDialog* about = nullptr;
    int preferences = 0;
    bool aboutGoneFirst = false;
};

// What the system-information dialog met: its owner, caption and sizing, and its end.
struct InfoRecord {
    // Set once the dialog's window is created and cleared by the destructor, so null means not yet
    // open or already freed.
    CGenericDialog* open = nullptr;
    qv::platform::NativeWindow* owner = nullptr;
    std::u16string caption;
    // Starts true, so the false that the test expects must have come from the dialog.
    bool resizable = true;
    int destroyed = 0;
};

// Writes what it meets into a record it does not own. The record has to outlive the dialog,
// because the destructor still writes to it; here it is a member of the application that creates
// the dialog.
class RecordingInfoDialog : public CGenericDialog {
public:
    RecordingInfoDialog(CControlApplication* application, InfoRecord* record)
        : CGenericDialog(application), record(record) {}
    ~RecordingInfoDialog() override {
        ++record->destroyed;
        record->open = nullptr;
    }
    void CreateControls() override {}
    // The owner and the caption belong to the window, so they are read here and not in the
    // constructor, where there is no window yet.
    void OnWindowCreated() override {
        record->open = this;
        record->owner = ui::ParentWindow(GetDialogWindow());
        record->caption = ui::GetWindowText(GetDialogWindow());
        record->resizable = resizable;
    }

private:
    InfoRecord* record;
};

// An application with a system-information dialog.
class InfoApplication : public CControlApplication {
public:
    CValueList* GetPreferences() override { return nullptr; }
    std::unique_ptr<CGenericDialog> CreateSystemInfoDialog() override {
        return std::make_unique<RecordingInfoDialog>(this, &record);
    }
    InfoRecord record;
};

// An application without one.
class PlainApplication : public CControlApplication {
public:
    CValueList* GetPreferences() override { return nullptr; }
};

// The build number, not the dotted version, goes into the v parameter of the address. The second
// case shows that zeros are kept and numbers are not padded: 10, 0, 12 gives v10.0.12, and R with
// 0 gives R0.
TEST(AboutTextTest, TheVersionTextAndTheUpdatesAddress) {
    struct Case {
        VersionInfo version;
        const char16_t* text;
    } cases[] = {
        {kKelvadi, u"v3.1.5 (build 3155.D131-03)"},
        {{10, 0, 12, 7, u'R', 0}, u"v10.0.12 (build 7.R0-03)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildVersionText(c.version), c.text);
    EXPECT_EQ(BuildUpdatesUrl(Kelvadi()),
              u"https://www.qorvane.com/updates/index?v=3155&e=KDLR&p=W");
    AboutSettings plugin = Kelvadi();
    // The host code PS turns the e parameter from KDLR into KDPS, and updatesHost replaces only
    // the host; the path and the other parameters stay the same.
    plugin.hostCode = u"PS";
    plugin.updatesHost = u"example.org";
    EXPECT_EQ(BuildUpdatesUrl(plugin), u"https://example.org/updates/index?v=3155&e=KDPS&p=W");
}

class AboutDialogTest : public DialogTest {
protected:
    // GoogleTest builds a new fixture for each test, so the counter starts at zero. As a member it
    // also outlives the dialogs, which are locals of the test bodies.
    RecordingActions actions;
};

TEST_F(AboutDialogTest, ItShowsTheNameVersionAndActionsWithTheirTooltips) {
    CMainAboutDialog about(nullptr, Kelvadi(), &actions);
    // The checks are queued before DoModal, which returns only after the dialog has ended. They
    // run while it is open, when the window and its controls exist, and the last one has to end
    // the dialog so that DoModal can return.
    After(20, [&] {
        EXPECT_NE(FindControl<CTextLabel>(about, u"Kelvadi Plug-in"), nullptr);
        EXPECT_NE(FindControl<CTextLabel>(about, u"v3.1.5 (build 3155.D131-03)"), nullptr);
        struct Button {
            const char16_t* caption;
            const char16_t* tooltip;
            int32_t width;
        } buttons[] = {
            {u"Check for Updates", u"Check for Updates", 145},
            {u"License Agreement", u"Open License Agreement", 145},
            {u"Preferences", u"Open Preferences", 145},
            {u"System Info", u"", 90},
        };
        for (const Button& b : buttons) {
            CGenericControl* button = FindControl<CPushButton>(about, b.caption);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->GetTooltipText(), b.tooltip);
            EXPECT_EQ(button->GetWidth(), b.width);
            EXPECT_EQ(button->GetHeight(), 34);
        }
        EXPECT_EQ(about.GetSysInfoButton(), FindControl<CSysInfoPushButton>(about));
        EXPECT_EQ(about.GetUpdatesButton(), FindControl<CUpdatesPushButton>(about));
        about.EndWithOK();
    });
    EXPECT_TRUE(about.DoModal(nullptr, u"About Kelvadi", false));
}

TEST_F(AboutDialogTest, PreferencesEndsTheDialogFirstThenAsksForThePreferences) {
    CAboutDialog about(nullptr, Kelvadi(), &actions);
    // Lets ShowPreferences see whether the dialog's window is gone by the time the preferences are
    // asked for.
    actions.about = &about;
    After(20, [&] { Click(FindControl<CPrefPushButton>(about)); });
    EXPECT_TRUE(about.DoModal(nullptr, u"About Kelvadi", false));
    EXPECT_EQ(about.GetResult(), 1);
    EXPECT_EQ(actions.preferences, 1);
    EXPECT_TRUE(actions.aboutGoneFirst);
}

TEST_F(AboutDialogTest, SystemInfoOpensTheApplicationsDialogOverItAndFreesIt) {
    InfoApplication application;
    InfoRecord& info = application.record;
    CAboutDialog about(&application, Kelvadi(), &actions);
    After(20, [&] {
        Click(about.GetSysInfoButton());
        // The click is handled by the dialog's loop, so its effect is checked in a further queued
        // step and not straight after Click.
        After(30, [&] {
            ASSERT_NE(info.open, nullptr);
            EXPECT_EQ(info.owner, about.GetDialogWindow());
            EXPECT_EQ(info.caption, u"System Info");
            EXPECT_FALSE(info.resizable);
            info.open->EndWithOK();
            After(30, [&] {
                EXPECT_EQ(info.destroyed, 1);  // freed once its loop returned
                EXPECT_NE(about.GetDialogWindow(), nullptr);
                // Escape ends the About dialog here, and DoModal below returns false for it:
                // closing the system information with OK must not count as OK for the dialog
                // beneath.
                PressEscape(about);
            });
        });
    });
    EXPECT_FALSE(about.DoModal(nullptr, u"About Kelvadi", false));
    EXPECT_EQ(info.destroyed, 1);
    EXPECT_EQ(actions.preferences, 0);
}

TEST_F(AboutDialogTest, SystemInfoDoesNothingWithoutTheApplicationsDialog) {
    PlainApplication plain;
    // Covers both ways to have no such dialog: no application at all, and one that does not
    // override CreateSystemInfoDialog.
    for (CControlApplication* application :
         {static_cast<CControlApplication*>(nullptr), static_cast<CControlApplication*>(&plain)}) {
        CAboutDialog about(application, Kelvadi(), &actions);
        After(20, [&] {
            Click(about.GetSysInfoButton());
            // Escape reaches the About dialog: no dialog runs over it.
            After(30, [&] { PressEscape(about); });
        });
        EXPECT_FALSE(about.DoModal(nullptr, u"About Kelvadi", false));
        DropWaiting();
    }
}

TEST_F(AboutDialogTest, TheLicenseAgreementOpensForReadingAndClosesBackToTheDialog) {
    CAboutDialog about(nullptr, Kelvadi(), &actions);
    // Stays at -1 if the inner step never runs. The 1 expected at the end proves that the
    // agreement was open; without it, the later count of 0 would also hold for an agreement that
    // never opened.
    int32_t viewsWhileOpen = -1;
    After(20, [&] {
        Click(FindControl<CLicenseAgreementPushButton>(about));
        After(40, [&] {
            viewsWhileOpen = CRichEdit::LiveCount();
            KeyToModalDialog(ui::kKeyEscape);  // ends the agreement, not the About dialog
            After(40, [&] {
                EXPECT_EQ(CRichEdit::LiveCount(), 0);  // freed by the button's action
                EXPECT_NE(about.GetDialogWindow(), nullptr);
                // Ending with OK makes DoModal return true, which tells this end apart from one
                // caused by the Escape sent to the agreement.
                about.EndWithOK();
            });
        });
    });
    EXPECT_TRUE(about.DoModal(nullptr, u"About Kelvadi", false));
    EXPECT_EQ(viewsWhileOpen, 1);
}

TEST_F(AboutDialogTest, TheCloseBoxAndEscapeEndItWithoutOk) {
    for (const bool closeBox : {true, false}) {
        CAboutDialog about(nullptr, Kelvadi(), nullptr);
        After(20, [&] {
            if (closeBox)
                CloseBox(about);
            else
                PressEscape(about);
        });
        EXPECT_FALSE(about.DoModal(nullptr, u"About Kelvadi", false));
        DropWaiting();
    }
    // Without actions, "Preferences" still ends the dialog.
    CAboutDialog bare(nullptr, Kelvadi(), nullptr);
    After(20, [&] { Click(FindControl<CPrefPushButton>(bare)); });
    EXPECT_TRUE(bare.DoModal(nullptr, u"About Kelvadi", false));
}

// Set QV_SCREENSHOT_DIR to keep pictures of the About and licence dialogs.
TEST_F(AboutDialogTest, TheDialogsPaint) {
    CAboutDialog about(nullptr, Kelvadi(), &actions);
    // Declared outside the queued step because the picture is checked after DoModal has returned,
    // when the dialog is no longer open to be rendered.
    std::unique_ptr<ui::Canvas> picture;
    After(30, [&] {
        DropWaiting();
        picture = ui::RenderWindow(about.GetDialogWindow());
        about.EndWithOK();
    });
    about.DoModal(nullptr, u"About Kelvadi", false);
    ASSERT_NE(picture, nullptr);
    // At least the dialog's size (placing may add the window frame to it).
    EXPECT_GE(picture->Width(), CAboutDialog::kWidth);
    EXPECT_GE(picture->Height(), CAboutDialog::kHeight);
    // Without the variable nothing is saved, but the dialogs are still rendered and checked.
    const char* dir = std::getenv("QV_SCREENSHOT_DIR");
    if (dir != nullptr)
        picture->SavePng(std::string(dir) + "/about.png");
    for (const bool viewOnly : {true, false}) {
        CLicenseAgreementDialog agreement(nullptr, viewOnly);
        std::unique_ptr<ui::Canvas> shot;
        After(30, [&] {
            DropWaiting();
            shot = ui::RenderWindow(agreement.GetDialogWindow());
            agreement.EndWithOK();
        });
        agreement.DoModal(nullptr, u"License Agreement", false);
        ASSERT_NE(shot, nullptr);
        if (dir != nullptr)
            shot->SavePng(std::string(dir) + (viewOnly ? "/license-reading.png" : "/license.png"));
    }
}

// No text of the About and licence dialogs is cut off by its box, at any display scale.
TEST_F(AboutDialogTest, TheDialogsTextsFitTheirBoxes) {
    qv::controls::test::TextFitCheck fit;
    CAboutDialog about(nullptr, Kelvadi(), &actions);
    After(30, [&] {
        DropWaiting();
        // The returned picture is dropped; the call is there to make the dialog draw its texts
        // while fit exists.
        ui::RenderWindow(about.GetDialogWindow());
        about.EndWithOK();
    });
    about.DoModal(nullptr, u"About Kelvadi", false);
    for (const bool viewOnly : {true, false}) {
        CLicenseAgreementDialog agreement(nullptr, viewOnly);
        After(30, [&] {
            DropWaiting();
            ui::RenderWindow(agreement.GetDialogWindow());
            agreement.EndWithOK();
        });
        agreement.DoModal(nullptr, u"License Agreement", false);
    }
    // Guards the next check: if no text had been measured, the list of clipped texts would be
    // empty as well.
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
