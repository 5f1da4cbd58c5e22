/*
 * Carries what one run shares: the product's identity, the preferences, and a log upload. The
 * constructor makes this object the owner of its preferences. Their loading, saving and uploading
 * go to free functions, which get the member they work on passed in.
 */
#include "app/shell/CApplication.h"

#include <fmt/format.h>

#include "diagnostics/CSystemInfoDialog.h"
#include "foundation/FourCC.h"
#include "foundation/Logger.h"
#include "foundation/TextHelpers.h"

CApplication::CApplication(const ProductInfo& info) : product(info) {
    preferences.SetOwner(this);
}

CApplication::~CApplication() {
    diagnostics::DestroyLogUploader(logUploader);
}

void CApplication::SetPreferences(const CPreferences& other) {
    // With the embedded preferences as source there is nothing to copy, and the owner and folder
    // stay as they are.
    if (&other == &preferences) {
        return;
    }
    preferences.entries = other.entries;
    // This replaces the owner set by the constructor, so the preferences answer to the same owner
    // as the source.
    preferences.owner = other.owner;
    preferences.presetFolder = other.presetFolder;
}

void CApplication::AddPreference(const CValue& value) {
    preferences.entries.push_back(value);
}

void CApplication::RunAbout() {
    LoadPreferences();
    helper::Logger::start(std::string(product.logTag),
                          {std::string(product.hostCode), FormatVersionText()});
    ShowAbout(true);
}

FileStatus CApplication::LoadPreferences() {
    // The leading :: reaches the free function, which the member of the same name hides.
    return ::LoadPreferences(preferences);
}

FileStatus CApplication::SavePreferences() {
    return ::SavePreferences(preferences);
}

void CApplication::GetSettingsFolder(std::u16string& folder) {
    folder = BuildSettingsFolder(product.code, product.version);
}

bool CApplication::IsDataSharingEnabled() {
    const CPreferences copy = preferences;
    const CValue* sharing = copy.Find(qv::FourCC("prDc"));
    // A missing entry counts as not enabled, and so does a value other than 1.
    return sharing && sharing->GetValue(sharing->currentLevel) == 1;
}

bool CApplication::StartLogUpload(const std::vector<std::filesystem::path>& files,
                                  std::string_view productCode) {
    return diagnostics::StartLogUpload(logUploader, files, productCode,
                                       helper::Logger::get_log_folder(), GetLogUploadSettings());
}

bool CApplication::StopLogUpload() {
    return diagnostics::StopLogUpload(logUploader);
}

std::string CApplication::FormatVersionText() const {
    return fmt::format("{}.{}{}", product.versionDigits, product.buildLetter, product.buildNumber);
}

std::unique_ptr<CGenericDialog> CApplication::CreateSystemInfoDialog() {
    return std::make_unique<CSystemInfoDialog>(this);
}

ReportProduct CApplication::GetReportProduct() {
    return {std::u16string(product.name), product.versionDigits, AnsiToWide(product.buildLetter),
            product.buildNumber};
}
