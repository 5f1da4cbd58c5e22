/*
 * Keeps a small file as the record of the accepted licence and shows the agreement when that file
 * is missing or holds other text than "1". RunLicenseGate looks at the record first, asks only
 * without one, and stores nothing after a refusal, so the next run asks again.
 */
#include "app/presets/LicenseAcceptance.h"

#include "app/presets/CLicenseAgreementDialog.h"
#include "app/presets/CPreferences.h"
#include "app/presets/SettingsFile.h"

namespace {

constexpr char16_t kAcceptanceFile[] = u"License.status";
constexpr char16_t kAccepted[] = u"1";

}  // namespace

bool IsLicenseAccepted(CPresetOwner& owner) {
    const std::filesystem::path path = GetSettingsFilePath(owner, kAcceptanceFile);
    std::u16string text;
    return !path.empty() && ReadSettingsText(path, text) && text == kAccepted;
}

FileStatus SaveLicenseAcceptance(CPresetOwner& owner) {
    const std::filesystem::path path = GetSettingsFilePath(owner, kAcceptanceFile);
    if (path.empty())
        return FileStatus::Failure(
            "There is no settings folder to keep the licence acceptance in.");
    return WriteSettingsText(path, kAccepted);
}

LicenseGateResult RunLicenseGate(CPresetOwner& owner, CGenericDialog* parent,
                                 CControlApplication* application, const char16_t* caption) {
    LicenseGateResult result;
    if (IsLicenseAccepted(owner)) {
        result.accepted = true;
        return result;
    }
    result.asked = true;
    CLicenseAgreementDialog agreement(application, false);
    result.accepted = agreement.DoModal(parent, caption, false);
    // A failed save leaves accepted true; the caller learns of the failure from saved.
    if (result.accepted)
        result.saved = SaveLicenseAcceptance(owner);
    return result;
}
