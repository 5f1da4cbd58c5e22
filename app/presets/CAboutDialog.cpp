/*
 * Makes the About dialog's controls and texts, places them and runs what its buttons ask for.
 * CreateControls adds the children and keeps a pointer to each one it must place or style;
 * OnWindowCreated then gives them rectangles, testing each pointer because adding a child can
 * yield null. Each action button carries a pointer to one dialog method and calls it on a click,
 * so the behaviour stays in the dialog. The version text and the updates address are built from
 * the settings by two free functions.
 */
#include "app/presets/CAboutDialog.h"

#include <string>

#include "app/presets/CLicenseAgreementDialog.h"
#include "ui/controls/CStaticBox.h"
#include "ui/declarative/CTextLabel.h"

namespace {

constexpr int32_t kLogoImage = 203;
constexpr int32_t kTitleFont = 6;

// Widens the digits one by one, which is correct because std::to_string yields only ASCII digits
// and a minus sign.
std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

}  // namespace

std::u16string BuildVersionText(const VersionInfo& v) {
    std::u16string text = u"v";
    text += Decimal(v.major);
    text += u'.';
    text += Decimal(v.minor);
    text += u'.';
    text += Decimal(v.patch);
    text += u" (build ";
    text += Decimal(v.build);
    text += u'.';
    // The letter is appended as a character; through Decimal it would come out as its code, 68 for
    // 'D'.
    text += v.buildLetter;
    text += Decimal(v.buildTag);
    text += u"-03)";
    return text;
}

// The settings' strings go in as they are, without percent-encoding, so they must already be valid
// in a URL. Build 3155 with the default codes gives the query v=3155&e=KDLR&p=W.
std::u16string BuildUpdatesUrl(const AboutSettings& s) {
    std::u16string url = u"https://";
    url += s.updatesHost;
    url += u"/updates/index?v=";
    url += Decimal(s.version.build);
    url += u"&e=";
    url += s.productCode;
    url += s.hostCode;
    url += u"&p=";
    url += s.platformLetter;
    return url;
}

// The settings are moved into the dialog, but only the pointer to actions is kept, so a non-null
// object must live as long as the dialog can call it.
CAboutDialog::CAboutDialog(CControlApplication* application, AboutSettings settings,
                           CAboutActions* actions)
    : CGenericDialog(application), settings(std::move(settings)), actions(actions) {}

void CAboutDialog::CreateControls() {
    SetButtonBar(this);
    updatesButton = AddChildOrDelete(new CUpdatesPushButton(this, this));
    licenseButton = AddChildOrDelete(new CLicenseAgreementPushButton(this, this));
    prefButton = AddChildOrDelete(new CPrefPushButton(this, this));
    const std::u16string title = settings.productName + u" Plug-in";
    titleLabel = AddChildOrDelete(new CTextLabel(this, title.c_str()));
    if (titleLabel != nullptr)
        titleLabel->SetFontKind(kTitleFont);
    const std::u16string version = BuildVersionText(settings.version);
    versionLabel = AddChildOrDelete(new CTextLabel(this, version.c_str()));
    // The cast restores the type just created, because SetImageId needs a CStaticBox while the
    // member holds the general control type.
    if (auto* logo = static_cast<CStaticBox*>(
            AddChildOrDelete(new CStaticBox(this, settings.copyright.c_str())))) {
        logo->SetImageId(kLogoImage);
        logoBox = logo;
    }
    noticeLabel = AddChildOrDelete(new CTextLabel(this, settings.copyright.c_str()));
    AddOKButton();
    if (okButton != nullptr)
        okButton->SetHeight(34);
    sysInfoButton = AddSysInfoButton(u"System Info");
    if (sysInfoButton != nullptr) {
        sysInfoButton->SetTooltipText(u"");  // the caption says it all
        sysInfoButton->SetWidth(90);
        sysInfoButton->SetHeight(34);
        leftButtons.push_back(sysInfoButton);
    }
}

void CAboutDialog::OnWindowCreated() {
    // The size comes first: the client rectangle read below depends on it.
    SetSizeAndPlace(kWidth, kHeight, true);
    // The three actions in a column at the left, the name and version beside them.
    int32_t y = 20;
    for (CGenericControl* button : {updatesButton, licenseButton, prefButton}) {
        if (button != nullptr)
            button->SetRect({20, y, 165, y + 34});
        // The step is taken even for a missing button, so the others keep their tops of 20, 64 and
        // 108.
        y += 44;
    }
    if (titleLabel != nullptr)
        titleLabel->SetRect({200, 20, 400, 40});
    if (versionLabel != nullptr)
        versionLabel->SetRect({200, 46, 400, 66});
    // The maker's mark and notice above the button row.
    UiRect client;
    GetClientRect(client);
    // The lowest 53 units stay free for the button row. With a client height of 400 the bottom is
    // 347: the logo spans 315 to 345 and the notice 313 to 347, both centred on 330.
    const int32_t bottom = client.bottom - 53;
    if (logoBox != nullptr)
        logoBox->SetRect({20, bottom - 32, 170, bottom - 2});
    if (noticeLabel != nullptr)
        noticeLabel->SetRect({190, bottom - 34, 420, bottom});
    LayoutButtonBar(nullptr, false);
}

void CAboutDialog::OpenUpdatesPage() {
    OpenUrl(BuildUpdatesUrl(settings).c_str());
}

void CAboutDialog::OpenPreferences() {
    // The members are still read after this call, so ending the dialog must not destroy the
    // object.
    EndDialog(1);
    if (actions != nullptr)
        actions->ShowPreferences();
}

void CAboutDialog::ShowLicenseAgreement() {
    // View-only leaves a single OK button, so there is no answer to examine afterwards.
    CLicenseAgreementDialog agreement(GetApplication(), true);
    agreement.DoModal(this, u"License Agreement", false);
}

CAboutPushButton::CAboutPushButton(CGenericContainer* parent, const char16_t* caption,
                                   const char16_t* tooltip, CAboutDialog* dialog, Action action)
    : CPushButton(parent, caption), dialog(dialog), action(action) {
    SetTooltipText(tooltip != nullptr ? tooltip : u"");
    SetWidth(145);
    SetHeight(34);
}

// Calling through the member pointer still dispatches virtually, so a class derived from the
// dialog can override an action without new buttons.
void CAboutPushButton::OnClick(UiPoint) {
    (dialog->*action)();
}

CUpdatesPushButton::CUpdatesPushButton(CGenericContainer* parent, CAboutDialog* dialog)
    : CAboutPushButton(parent, u"Check for Updates", u"Check for Updates", dialog,
                       &CAboutDialog::OpenUpdatesPage) {}

CLicenseAgreementPushButton::CLicenseAgreementPushButton(CGenericContainer* parent,
                                                         CAboutDialog* dialog)
    : CAboutPushButton(parent, u"License Agreement", u"Open License Agreement", dialog,
                       &CAboutDialog::ShowLicenseAgreement) {}

CPrefPushButton::CPrefPushButton(CGenericContainer* parent, CAboutDialog* dialog)
    : CAboutPushButton(parent, u"Preferences", u"Open Preferences", dialog,
                       &CAboutDialog::OpenPreferences) {}
