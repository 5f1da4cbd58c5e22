#pragma once
// The root of every application object: one per run of a program or call of a filter
// plug-in. It holds the preferences, knows the product's settings folder, remembers the
// window that is on top (the parent of the dialogs the application opens) and carries the
// About entry of a filter plug-in. It is the owner the presets and preferences reach their
// settings through (CPresetOwner), and the application its dialogs' controls reach for the
// appearance preferences and the main window (CControlApplication). It tells the system report
// its product and host (CSystemInfoSource): a standalone program here, the plug-in application
// answers for its host. UI thread only (the host's thread in a plug-in).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/presets/CPreferences.h"
#include "app/presets/CPresetOwner.h"
#include "app/presets/FileStatus.h"
#include "app/shell/ProductInfo.h"
#include "diagnostics/CSystemInfoSource.h"
#include "diagnostics/LogUploader.h"
#include "foundation/CValue.h"
#include "ui/controls/CControlApplication.h"

class CGenericDialog;

class CApplication : public CPresetOwner, public CControlApplication, public CSystemInfoSource {
public:
    explicit CApplication(const ProductInfo& product);
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    virtual CGenericDialog* GetCurrentWindow() { return currentWindow; }
    // Stores the window; the previous one is not freed.
    virtual void SetCurrentWindow(CGenericDialog* window) { currentWindow = window; }
    CPreferences* GetPreferences() override { return &preferences; }
    // The window on top: the filter window while it runs.
    CGenericDialog* GetMainWindow() override { return currentWindow; }
    // Copies the values (unless other is the embedded preferences), the owner and the
    // preset folder.
    virtual void SetPreferences(const CPreferences& other);
    // Stops and frees the log upload, waiting at most about half a second for it.
    ~CApplication() override;
    // Appends a copy of the value to the preferences.
    virtual void AddPreference(const CValue& value);
    // The About entry of a filter plug-in: preferences, the diagnostic log, the About box.
    virtual void RunAbout();
    // Reads or writes "Preferences.xml" of the settings folder; failures name the file.
    virtual FileStatus LoadPreferences();
    virtual FileStatus SavePreferences();
    void GetSettingsFolder(std::u16string& folder) override;
    virtual void ShowAbout(bool main) = 0;
    virtual void ShowPreferences() = 0;

    // Without a session there are no live values; the photo application has them.
    CValueList* GetLiveValues() override { return nullptr; }

    // Whether the preferences hold 'prDc' with the value 1 (at its current level).
    bool IsDataSharingEnabled();
    // Starts uploading the log files of this run's log folder under the product's upload
    // code on a thread of its own, replacing an upload started before; false when it did not
    // start (diagnostics/LogUploader.h).
    virtual bool StartLogUpload(const std::vector<std::filesystem::path>& files,
                                std::string_view productCode);
    // Stops the upload and waits for it; false when none was started.
    virtual bool StopLogUpload();
    // "{digits}.{letter}{number}": "3155.D131" for version 3.1.5.5, build D131.
    std::string FormatVersionText() const;

    const ProductInfo& GetProduct() const { return product; }

    // The system-information dialog on this application.
    std::unique_ptr<CGenericDialog> CreateSystemInfoDialog() override;
    // The product's name, version digits, build letter and build number.
    ReportProduct GetReportProduct() override;
    ReportHost GetReportHost() override { return ReportHost::kStandalone; }

protected:
    // Where the logs go: the user's settings.
    virtual diagnostics::LogUploadSettings GetLogUploadSettings() {
        return diagnostics::ReadLogUploadSettings();
    }

    ProductInfo product;
    CGenericDialog* currentWindow = nullptr;
    CPreferences preferences;

private:
    std::unique_ptr<diagnostics::LogUploader> logUploader;
};
