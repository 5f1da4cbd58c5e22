#pragma once
// The steps of a run for a program or plug-in with windows: the filter window runs modally,
// the run message, the licence agreement, the data-collection question and the About dialog
// are dialogs of the control library over the current window. UI thread only.

#include <string>

#include "app/presets/CAboutDialog.h"
#include "app/shell/RunSequence.h"

// The About dialog's settings for the product: its name, version, codes and updates host.
AboutSettings MakeAboutSettings(const ProductInfo& product);

class CWindowRunSteps : public CRunSteps {
public:
    bool AcceptLicenseAgreement(CPhotoApplication& application) override;
    bool RunMainWindow(CPhotoApplication& application, CGenericDialog* window,
                       bool maximised) override;
    void ShowRunMessage(CPhotoApplication& application, const std::u16string& message) override;
    bool AskDataCollection(CPhotoApplication& application, bool& askAgain) override;
    void ShowAbout(CPhotoApplication& application, bool main) override;
};
