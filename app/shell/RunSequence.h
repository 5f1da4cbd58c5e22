#pragma once
// The whole life of one filter session, from loading the settings to the final run after
// OK (Run), the main window's modal run, the status file that tells the next start how the
// last run ended, the diagnostic-log events of a run ("run", then "noui", "ok" or "cancel",
// then "done" after the final run) and the data-collection question of the About command.
//
// What needs windows or the network comes through CRunSteps, so that a run without windows
// (-h) runs the same sequence with none of it. UI thread only.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/CPhotoApplication.h"

class CRunSteps {
public:
    virtual ~CRunSteps() = default;
    // The licence agreement until it has been accepted once, with "Accept" and "Decline";
    // false when the user declined, which ends the run before any image is touched. Runs
    // without windows (no-UI) are never asked.
    virtual bool AcceptLicenseAgreement(CPhotoApplication& application) = 0;
    // Runs the filter window modally without owner, captioned with the product's name and
    // maximised when asked; true when it ended with OK. A missing window is never confirmed.
    virtual bool RunMainWindow(CPhotoApplication& application, CGenericDialog* window,
                               bool maximised) = 0;
    // The function object's run message, in a message box with the information icon
    // captioned with the product's name, over the current window.
    virtual void ShowRunMessage(CPhotoApplication& application, const std::u16string& message) = 0;
    // The data-collection question over the current window: true for Yes; askAgain holds the
    // "Ask about sharing data." check box before and after.
    virtual bool AskDataCollection(CPhotoApplication& application, bool& askAgain) = 0;
    // Sends the log files to the diagnostics service on a thread of its own: the
    // application's upload.
    virtual void StartLogUpload(CPhotoApplication& application,
                                const std::vector<std::filesystem::path>& files,
                                std::string_view productCode);
    // The About dialog captioned "About <product>": with main (the About entry) without owner
    // as the current window, else over the current window.
    virtual void ShowAbout(CPhotoApplication& application, bool main) = 0;
};

// Preferences, presets and last-used settings; the log; the upload when sharing is on; the
// licence agreement (a decline ends the run as cancelled, status "0", before any image is
// touched; no-UI runs are not asked); the status; the main window (none with no-UI or cancelled,
// which count as confirmed); the status file; and after a confirmed session the final run and the
// last-used settings (unless cancelled). True when the session was confirmed and the final run was
// made.
bool Run(CPhotoApplication& application, CRunSteps& steps);

// The function object's filter window as the current window, run modally between
// BeforeMainDialog and AfterMainDialog, maximised when 'prWz' is 1; true for OK. The window
// is freed, and is no longer the current window, when it returns.
bool RunMainDialog(CPhotoApplication& application, CRunSteps& steps);

// Reads the status file: a value found becomes the status and "100" is written (a run is in
// progress); without one the status is -1 and the file stays as it is.
void CheckStatusFile(CPhotoApplication& application);

// Logs the current image's "w", "h" and "bpp"; when confirmed, also every session value whose
// key is four letters or digits, with its value at its current level.
void LogRunResult(CPhotoApplication& application, bool confirmed);

// After the About command: when 'prDa' is 1 and 'prDc' is present and not 1, asks whether
// data may be shared; 'prDc' becomes the answer (1 Yes, 0 No) and 'prDa' the check box,
// and the preferences are saved.
void PromptDataCollection(CPhotoApplication* application, CRunSteps& steps);
