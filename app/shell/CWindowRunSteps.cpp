/*
 * Runs the windows and questions around a filter run, each as a modal step that returns once the
 * user has answered. The application supplies the product's texts and the current window, which
 * serves as parent for most of the dialogs. Results come back as return values, apart from the
 * About dialog's wish for the preferences, which is kept in a flag and acted on afterwards.
 */
#include "app/shell/CWindowRunSteps.h"

#include <memory>

#include "app/presets/CMessageDialog.h"
#include "app/presets/LicenseAcceptance.h"
#include "platform/loop/UiLoop.h"
#include "platform/text/TextConversion.h"
#include "ui/declarative/DataSharingConsent.h"

namespace {

// "Preferences" ends the About dialog; the preferences open once it has closed.
class AboutActions : public CAboutActions {
public:
    void ShowPreferences() override { preferencesWanted = true; }

    bool preferencesWanted = false;
};

void ShowMessage(CPhotoApplication& application, const std::u16string& message, int32_t kind) {
    CMessageDialog dialog(message, std::u16string(application.GetProduct().name), kind,
                          CMessageDialog::kOk, &application, false);
    dialog.DoModal(application.GetCurrentWindow());
}

}  // namespace

AboutSettings MakeAboutSettings(const ProductInfo& product) {
    AboutSettings settings;
    settings.productName = std::u16string(product.name);
    // 3155 stands for version 3.1.5, build 3155.
    settings.version.major = product.versionDigits / 1000;
    // The remainder drops the higher digits: 3155 / 100 is 31, which leaves 1, and 3155 / 10 is
    // 315, which leaves 5.
    settings.version.minor = product.versionDigits / 100 % 10;
    settings.version.patch = product.versionDigits / 10 % 10;
    settings.version.build = product.versionDigits;
    // Only the first character is used; without a letter the setting keeps its default.
    if (!product.buildLetter.empty()) {
        settings.version.buildLetter = static_cast<char16_t>(product.buildLetter.front());
    }
    settings.version.buildTag = product.buildNumber;
    settings.productCode = std::u16string(product.code);
    settings.hostCode = std::u16string(product.hostCode.begin(), product.hostCode.end());
    return settings;
}

// The answer depends on acceptance alone: failing to save it brings a warning but does not stop
// the run.
bool CWindowRunSteps::AcceptLicenseAgreement(CPhotoApplication& application) {
    const LicenseGateResult gate = RunLicenseGate(application, application.GetCurrentWindow(),
                                                  &application, u"License Agreement");
    if (gate.accepted && !gate.saved.ok) {
        // The run goes on; the agreement is asked for again at the next start.
        ShowMessage(application, qv::platform::Utf8ToUtf16(gate.saved.message),
                    CMessageDialog::kWarning);
    }
    return gate.accepted;
}

bool CWindowRunSteps::RunMainWindow(CPhotoApplication& application, CGenericDialog* window,
                                    bool maximised) {
    if (!window) {
        return false;
    }
    // The window exists once its modal loop runs; the work posted now runs inside that loop.
    auto running = std::make_shared<bool>(true);
    // Posted before DoModal, because that call does not return until the window closes. The task
    // shares ownership of the flag, so it can still read it after this function has returned; a
    // task that runs that late finds false and leaves the window pointer alone.
    if (maximised) {
        qv::platform::PostToUiThread([window, running] {
            if (*running) {
                window->Maximize();
            }
        });
    }
    const std::u16string caption(application.GetProduct().name);
    const bool confirmed = window->DoModal(nullptr, caption.c_str(), true);
    *running = false;
    return confirmed;
}

void CWindowRunSteps::ShowRunMessage(CPhotoApplication& application,
                                     const std::u16string& message) {
    ShowMessage(application, message, CMessageDialog::kInformation);
}

// askAgain goes both ways: it sets the question's initial choice and takes the user's answer,
// while the return value says whether to share.
bool CWindowRunSteps::AskDataCollection(CPhotoApplication& application, bool& askAgain) {
    const ux2::ConsentAnswer answer =
        ux2::AskDataSharing(application.GetCurrentWindow(), &application, askAgain ? 1 : 0);
    askAgain = answer.ask != 0;
    return answer.share;
}

void CWindowRunSteps::ShowAbout(CPhotoApplication& application, bool main) {
    const std::u16string caption = u"About " + std::u16string(application.GetProduct().name);
    // Declared outside both branches, so it outlives either dialog and its flag can be read at the
    // end.
    AboutActions actions;
    if (main) {
        CMainAboutDialog dialog(&application, MakeAboutSettings(application.GetProduct()),
                                &actions);
        // The main About dialog has no parent and is itself the current window while it runs. It
        // lives on the stack, so the pointer is cleared before the dialog goes.
        application.SetCurrentWindow(&dialog);
        dialog.DoModal(nullptr, caption.c_str(), false);
        application.SetCurrentWindow(nullptr);
    } else {
        CAboutDialog dialog(&application, MakeAboutSettings(application.GetProduct()), &actions);
        dialog.DoModal(application.GetCurrentWindow(), caption.c_str(), false);
    }
    // By now the dialog has been destroyed, so the preferences do not open on top of it.
    if (actions.preferencesWanted) {
        application.ShowPreferences();
    }
}
