#pragma once
// The About dialog: the product's name and version, and four actions - the updates page,
// the licence agreement for reading, the preferences and the system information. The
// application shows it modally captioned "About <product>", as a CMainAboutDialog for the
// About entry or as a CAboutDialog over the filter window. UI thread only.

#include <cstdint>
#include <string>

#include "ui/controls/CGenericDialog.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CSysInfoPushButton.h"

// The version as the About dialog tells it: "v3.1.5 (build 3155.D131-03)".
struct VersionInfo {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t build = 0;  // 3155
    char16_t buildLetter = u'D';
    int32_t buildTag = 0;  // 131
};

// What the About dialog shows and opens besides the version.
struct AboutSettings {
    std::u16string productName = u"Kelvadi";
    VersionInfo version;
    std::u16string updatesHost = u"www.qorvane.com";
    std::u16string productCode = u"KD";
    std::u16string hostCode = u"LR";
    std::u16string platformLetter = u"W";
    std::u16string copyright = u"\u00A9 Qorvane.\nAll rights reserved.";
};

// "v", major, ".", minor, ".", patch, " (build ", build, ".", letter, tag, "-03)".
std::u16string BuildVersionText(const VersionInfo& version);
// https://<host>/updates/index?v=<build>&e=<product code><host code>&p=<platform letter>.
std::u16string BuildUpdatesUrl(const AboutSettings& settings);

// What the About dialog's actions ask of the application. (The system information opens
// through the application's system-information dialog, CSysInfoPushButton.)
class CAboutActions {
public:
    virtual ~CAboutActions() = default;
    // Opens the preferences dialog (the About dialog has ended by then).
    virtual void ShowPreferences() = 0;
};

class CAboutDialog : public CGenericDialog {
public:
    static constexpr int32_t kWidth = 450;
    static constexpr int32_t kHeight = 425;

    // actions may be null: "Preferences" then only ends the dialog.
    CAboutDialog(CControlApplication* application, AboutSettings settings, CAboutActions* actions);

    void CreateControls() override;
    void OnWindowCreated() override;
    // Opens the updates page (the desktop's handler for the address).
    virtual void OpenUpdatesPage();
    // Ends the dialog with 1 and asks the application for the preferences.
    virtual void OpenPreferences();
    // Shows the licence agreement for reading over this dialog.
    virtual void ShowLicenseAgreement();

    const AboutSettings& GetSettings() const { return settings; }
    CGenericControl* GetSysInfoButton() const { return sysInfoButton; }
    CGenericControl* GetUpdatesButton() const { return updatesButton; }

protected:
    AboutSettings settings;
    CAboutActions* actions;
    CGenericControl* sysInfoButton = nullptr;
    CGenericControl* updatesButton = nullptr;
    CGenericControl* licenseButton = nullptr;
    CGenericControl* prefButton = nullptr;
    CGenericControl* titleLabel = nullptr;
    CGenericControl* versionLabel = nullptr;
    CGenericControl* logoBox = nullptr;
    CGenericControl* noticeLabel = nullptr;
};

// The About entry's dialog (no owner window); it behaves as CAboutDialog.
class CMainAboutDialog : public CAboutDialog {
public:
    using CAboutDialog::CAboutDialog;
};

// The About dialog's buttons: each calls its dialog's action when clicked.
class CAboutPushButton : public CPushButton {
public:
    using Action = void (CAboutDialog::*)();
    CAboutPushButton(CGenericContainer* parent, const char16_t* caption, const char16_t* tooltip,
                     CAboutDialog* dialog, Action action);
    void OnClick(UiPoint point) override;

private:
    CAboutDialog* dialog;
    Action action;
};

class CUpdatesPushButton : public CAboutPushButton {
public:
    CUpdatesPushButton(CGenericContainer* parent, CAboutDialog* dialog);
};

class CLicenseAgreementPushButton : public CAboutPushButton {
public:
    CLicenseAgreementPushButton(CGenericContainer* parent, CAboutDialog* dialog);
};

class CPrefPushButton : public CAboutPushButton {
public:
    CPrefPushButton(CGenericContainer* parent, CAboutDialog* dialog);
};
