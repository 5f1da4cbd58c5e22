/*
 * Drives one filter session from loading its settings to saving them, with windows and uploads
 * reached through CRunSteps. Run loads everything first, then passes the licence, the status file
 * and the main window before the final run. CheckStatusFile takes over the old status and marks
 * the file with 100; Run overwrites it with 1 or 0 after the window has closed, so a 100 found at
 * the next start means that the run that wrote it did not get that far. PromptDataCollection
 * stands outside this sequence and changes the preferences by itself.
 */
#include "app/shell/RunSequence.h"

#include <memory>

#include "app/shell/StatusFile.h"
#include "foundation/FourCC.h"
#include "foundation/Logger.h"
#include "ui/controls/CGenericDialog.h"

namespace {

constexpr int64_t kMaximised = qv::FourCC("prWz");
constexpr int64_t kAskSharing = qv::FourCC("prDa");
constexpr int64_t kSharing = qv::FourCC("prDc");
constexpr int32_t kRunInProgress = 100;

void LogEvent(const char* event) {
    helper::Logger::write_event(event, 1);
}

// The application's About command uses the run's steps while the run lasts.
class RunStepsScope {
public:
    RunStepsScope(CPhotoApplication& application, CRunSteps& steps)
        : application(application), previous(application.GetRunSteps()) {
        application.SetRunSteps(&steps);
    }
    // Puts the earlier steps back on each way out of Run, early returns and exceptions included,
    // so the application keeps no pointer to steps that may be gone.
    ~RunStepsScope() { application.SetRunSteps(previous); }
    RunStepsScope(const RunStepsScope&) = delete;
    RunStepsScope& operator=(const RunStepsScope&) = delete;

private:
    CPhotoApplication& application;
    CRunSteps* previous;
};

// The preference's value at its current level, or fallback when it is missing.
int32_t PreferenceValue(const CPreferences& preferences, int64_t key, int32_t fallback) {
    const CValue* value = preferences.Find(key);
    return value ? value->GetValue(value->currentLevel) : fallback;
}

bool IsLetterOrDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The key's four bytes, most significant first, when each is a letter or a digit.
std::optional<std::string> FourLetterKey(int64_t key) {
    // A key outside 32 bits has no four-byte form; cutting it down could make it look like another
    // key.
    if (key < 0 || key > 0xFFFFFFFFll) {
        return std::nullopt;
    }
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        // The shifts are 24, 16, 8 and 0: 0x70725761 gives 0x70 'p', 0x72 'r', 0x57 'W' and 0x61
        // 'a'.
        const auto c = static_cast<uint8_t>(key >> (24 - 8 * i));
        if (!IsLetterOrDigit(c)) {
            return std::nullopt;
        }
        text[i] = static_cast<char>(c);
    }
    return text;
}

}  // namespace

bool RunMainDialog(CPhotoApplication& application, CRunSteps& steps) {
    CVLApplicationMeta* function = application.GetFunction();
    // The window is freed once its modal run has ended: the final run shows its progress
    // window without owner, and the window's controls (with the timers some of them hold)
    // must not outlive the session's values they show.
    const std::unique_ptr<CGenericDialog> window(function ? function->CreateFilterWindow()
                                                          : nullptr);
    application.SetCurrentWindow(window.get());
    const CPreferences preferences = *application.GetPreferences();
    // A missing preference counts as 0, so the window is then not maximised.
    const bool maximised = PreferenceValue(preferences, kMaximised, 0) == 1;
    application.BeforeMainDialog();
    // Without a function object the window is null, which the steps report as not confirmed, so
    // the session ends as cancelled.
    const bool confirmed = steps.RunMainWindow(application, window.get(), maximised);
    application.AfterMainDialog();
    // Cleared while the window still exists, so the application is not left with a pointer to a
    // freed one; a different window made current in the meantime stays.
    if (application.GetCurrentWindow() == window.get()) {
        application.SetCurrentWindow(nullptr);
    }
    return confirmed;
}

void CheckStatusFile(CPhotoApplication& application) {
    const std::filesystem::path path = GetStatusFilePath(application.GetProduct());
    const std::optional<int32_t> previous = ReadStatusFile(path);
    if (!previous) {
        application.SetStatus(-1);
        return;
    }
    application.SetStatus(*previous);
    // The old value has already become the status, so overwriting it loses nothing.
    WriteStatusFile(path, kRunInProgress);  // a failed write is ignored
}

void LogRunResult(CPhotoApplication& application, bool confirmed) {
    CVLApplicationMeta* function = application.GetFunction();
    if (!function) {
        return;
    }
    // The image info comes as bits, height, width, so the names here must keep that order although
    // the log lists the width first.
    const auto [bitsPerPixel, height, width] = function->GetImageInfo();
    helper::Logger::append({{"w", width}, {"h", height}, {"bpp", bitsPerPixel}});
    helper::Logger::flush();
    if (!confirmed) {
        return;
    }
    std::vector<helper::LogEntry> values;
    for (const CValue& value : application.GetSession()->values.entries) {
        // Values whose key has any other byte are left out of the log without notice.
        if (std::optional<std::string> key = FourLetterKey(value.key)) {
            values.push_back({*key, value.GetValue(value.currentLevel)});
        }
    }
    helper::Logger::append(values);
    helper::Logger::flush();
}

void CRunSteps::StartLogUpload(CPhotoApplication& application,
                               const std::vector<std::filesystem::path>& files,
                               std::string_view productCode) {
    application.StartLogUpload(files, productCode);
}

bool Run(CPhotoApplication& application, CRunSteps& steps) {
    // Set up before anything else, so the steps are in place for whatever the loading below may
    // call.
    const RunStepsScope scope(application, steps);
    application.LoadPreferences();
    application.ImportOldPresets();
    application.LoadPresets(true);
    application.LoadLastUsed();

    const ProductInfo& product = application.GetProduct();
    helper::Logger::start(std::string(product.logTag),
                          {std::string(product.hostCode), application.FormatVersionText()});
    try {
        helper::Logger::clean_log_folder(false);
    } catch (const std::filesystem::filesystem_error&) {
        // An old log that cannot be removed stays; the run goes on.
    }
    LogEvent("run");
    if (application.IsDataSharingEnabled() && !product.uploadCode.empty()) {
        steps.StartLogUpload(application, helper::Logger::collect_files(), product.uploadCode);
    }
    // A run without windows has no one to ask; it goes on as the user's scripted command.
    if (!application.IsNoUI() && !steps.AcceptLicenseAgreement(application)) {
        LogEvent("cancel");
        application.SetStatus(0);
        // The return below skips the status write near the end of Run, so a decline records its 0
        // here.
        WriteStatusFile(GetStatusFilePath(product), application.GetStatus());
        return false;
    }

    // A run without windows neither reads nor writes the status file, and this function leaves its
    // status at -1.
    application.SetStatus(-1);
    if (!application.IsNoUI()) {
        CheckStatusFile(application);
    }

    // Starts true so that a run without a main window goes on to the final run. A run message is
    // kept apart in failed: it ends the session before the final run although nobody cancelled.
    bool confirmed = true;
    bool failed = false;
    bool windowShown = false;
    CVLApplicationMeta* function = application.GetFunction();
    if (!application.IsNoUI() && !application.IsCancelled()) {
        std::u16string message;
        if (function) {
            function->PrepareRun();
            message = function->GetRunMessage();
        }
        if (!message.empty()) {
            steps.ShowRunMessage(application, message);
            failed = true;
        } else {
            confirmed = RunMainDialog(application, steps);
            windowShown = true;
        }
    }
    if (windowShown) {
        // Done after Cancel as well as OK, whereas the last-used settings are saved only after the
        // final run.
        application.SavePreferences();
    }

    if (application.IsNoUI()) {
        LogEvent("noui");
    } else {
        LogEvent(confirmed ? "ok" : "cancel");
        LogRunResult(application, confirmed);
        application.SetStatus(confirmed ? 1 : 0);
        // Replaces the 100 of a run in progress before the final run starts, so the file tells how
        // the window ended and not how the final run went.
        WriteStatusFile(GetStatusFilePath(product), application.GetStatus());
    }
    if (!confirmed || failed) {
        return false;
    }
    application.RunFinal();
    LogEvent("done");
    // Asked again because the final run may have been cancelled; the last-used settings then stay
    // unsaved, but Run still returns true.
    if (!application.IsCancelled()) {
        application.SaveLastUsed();
    }
    return true;
}

void PromptDataCollection(CPhotoApplication* application, CRunSteps& steps) {
    if (!application) {
        return;
    }
    // The answers go into a copy, and the application's preferences are replaced only after the
    // question has been answered.
    CPreferences copy = *application->GetPreferences();
    CValue* ask = copy.Find(kAskSharing);
    CValue* sharing = copy.Find(kSharing);
    // With sharing at 1 there is nothing left to ask, so a Yes ends the questions even with the
    // box still ticked, while a No with the box ticked is asked again next time.
    if (!ask || ask->GetValue(ask->currentLevel) != 1 || !sharing ||
        sharing->GetValue(sharing->currentLevel) == 1) {
        return;
    }
    bool askAgain = true;
    const bool yes = steps.AskDataCollection(*application, askAgain);
    sharing->SetValue(yes ? 1 : 0);
    ask->SetValue(askAgain ? 1 : 0);
    application->SetPreferences(copy);
    application->SavePreferences();
}
