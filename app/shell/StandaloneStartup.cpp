#include "app/shell/StandaloneStartup.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "app/presets/SettingsFile.h"
#include "app/shell/CAddableStandalonePluginApplication.h"
#include "app/shell/CFilterProgressDialog.h"
#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/CWindowRunSteps.h"
#include "app/shell/HandOverIntake.h"
#include "app/shell/NamedFiles.h"
#include "app/shell/RunSequence.h"
#include "foundation/TextHelpers.h"
#include "platform/ipc/InstanceFolder.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/ipc/InterruptRequest.h"
#include "platform/ui/WidgetApplication.h"

namespace {

using namespace std::chrono_literals;

// A list of thousands of long paths stays far below this.
constexpr std::streamoff kMaxListFileBytes = std::streamoff{64} << 20;
// How long a start waits for another start of the product to finish its hand-over or to get
// its server listening; a program that hangs holding the lock cannot keep others waiting.
constexpr auto kLockWait = 15s;
constexpr auto kHandOverTimeout = 10s;

struct StartResult {
    std::vector<BatchFailure> failures;
    size_t refused = 0;  // files refused before anything was opened
    size_t opened = 0;   // files this program opened, handed-over ones included
    int32_t saved = 0;
    bool ran = false;
    bool cancelled = false;
    bool handedOver = false;  // the running program took the paths
    bool presetMissing = false;
    std::u16string presetFolder;  // where the presets saved by the filter window are
};

// Prints the batch run's status lines; the time lines are for the dialog.
class ConsoleProgress : public CProgressView, public CProgressRunner {
public:
    explicit ConsoleProgress(std::ostream& out) : out(out) {}
    void SetStatusText(const std::u16string& text) override {
        out << WideToAnsi(text) << std::endl;
    }
    void SetElapsedText(const std::u16string&) override {}
    void SetRemainingText(const std::u16string&) override {}
    void SetBarPosition(int32_t) override {}
    void RunProgress(CFilterProgressRun& run) override { RunProgressWithoutWindow(run, this); }

private:
    std::ostream& out;
};

// The progress window of a run, whose status lines also go to the program's output, so that
// a script that started it reads what was done as it does without windows.
class EchoingProgressDialog : public CFilterProgressDialog {
public:
    EchoingProgressDialog(CControlApplication* application, std::ostream& out)
        : CFilterProgressDialog(application), out(out) {}
    void SetStatusText(const std::u16string& text) override {
        CFilterProgressDialog::SetStatusText(text);
        out << WideToAnsi(text) << std::endl;
    }

private:
    std::ostream& out;
};

// A run with the filter window shows the batch run's progress window too (its widget
// application was made at the start). A batch run without it shows its progress window where
// windows can be shown (a display, or a Qt platform named such as the offscreen one);
// elsewhere it prints its status lines. The widget application is made here, before the
// application object starts any timer; a display that cannot be reached leaves the window
// offscreen rather than ending the run.
bool UseProgressWindow(const CommandLine& line) {
    return !line.noUI ||
           (qv::platform::CanShowWindows() && qv::platform::EnsureWidgetApplicationOrOffscreen());
}

// The steps of a run that need windows or the network, for a program without windows.
class ConsoleRunSteps : public CRunSteps {
public:
    ConsoleRunSteps(const StandaloneProduct& product, std::ostream& err)
        : product(product), err(err) {}
    bool RunMainWindow(CPhotoApplication&, CGenericDialog* window, bool) override {
        if (!window) {
            err << product.programName << ": the filter window is not available" << std::endl;
        }
        return false;
    }
    void ShowRunMessage(CPhotoApplication&, const std::u16string& message) override {
        err << product.programName << ": " << WideToAnsi(message) << std::endl;
    }
    // Without windows the filter window never runs, so no image is touched on this path;
    // the agreement is asked where a window can show it.
    bool AcceptLicenseAgreement(CPhotoApplication&) override { return true; }
    // Nothing is shared without the user's answer, which needs the dialog.
    bool AskDataCollection(CPhotoApplication&, bool&) override { return false; }
    void ShowAbout(CPhotoApplication&, bool) override {}

private:
    const StandaloneProduct& product;
    std::ostream& err;
};

// The steps of a run with the filter window: the control library's dialogs. The function
// object's run message (why its window cannot open on the image) also goes to the error
// output, so that whoever started the program from a terminal reads it there too.
class ProgramWindowRunSteps : public CWindowRunSteps {
public:
    ProgramWindowRunSteps(const StandaloneProduct& product, std::ostream& err)
        : product(product), err(err) {}
    void ShowRunMessage(CPhotoApplication& application, const std::u16string& message) override {
        err << product.programName << ": " << WideToAnsi(message) << std::endl;
        refused = true;
        CWindowRunSteps::ShowRunMessage(application, message);
    }
    // The run message was shown: the session ended without the window.
    bool IsRefused() const { return refused; }

private:
    const StandaloneProduct& product;
    std::ostream& err;
    bool refused = false;
};

void RunApplication(CStandalonePluginApplication& application, const StandaloneProduct& product,
                    bool noUI, bool window, std::ostream& out, std::ostream& err,
                    StartResult& result) {
    ConsoleProgress console(out);
    std::unique_ptr<EchoingProgressDialog> dialog;
    if (window) {
        dialog = std::make_unique<EchoingProgressDialog>(&application, out);
    }
    ConsoleRunSteps consoleSteps(product, err);
    ProgramWindowRunSteps windowSteps(product, err);
    CRunSteps& steps = noUI ? static_cast<CRunSteps&>(consoleSteps) : windowSteps;
    application.SetProgressRunner(dialog ? static_cast<CProgressRunner*>(dialog.get()) : &console);
    application.SetStopRequest([] { return qv::platform::IsInterruptRequested(); });
    application.SetFunction(product.makeFunction(&application));
    {
        // Before the session nothing has been written, so an interrupt may end the program.
        const qv::platform::InterruptScope interrupts;
        result.ran = Run(application, steps);
    }
    result.failures.insert(result.failures.end(), application.GetBatchFailures().begin(),
                           application.GetBatchFailures().end());
    result.saved = application.GetSavedCount();
    // A declined licence and the window's Cancel end the session as the user asked: nothing
    // is saved, and the run counts as cancelled.
    result.cancelled =
        application.IsCancelled() || (!noUI && !result.ran && !windowSteps.IsRefused());
    result.presetMissing = application.IsPresetMissing();
    result.presetFolder = application.GetPreferences()->presetFolder;
    application.SetProgressRunner(nullptr);
}

// The session starts on the first image that loads; the ones before it are reported and
// dropped. When none is left, the intake stops, and any image it took meanwhile is tried too.
// A run without windows filters the image as it arrives: its read goes on beside the
// session's start and the filter (CFilterProgressRun), and a failure the read meets after the
// picture was made is reported by the batch run, with the same reason.
bool LoadFirstImage(CStandaloneImageList& images, HandOverIntake& intake,
                    const StandaloneProduct& product, bool noUI, StartResult& result) {
    for (;;) {
        while (CFileStandaloneImage* first = images.At(0)) {
            if (noUI ? first->LoadArrivingImage(MayFilterArriving(product.info))
                     : first->LoadImage()) {
                return true;
            }
            result.failures.push_back({first->GetFilePath(), first->GetInfo().lastError});
            ++result.opened;
            images.RemoveFirst();
        }
        if (!intake.IsTaking()) {
            return false;
        }
        intake.Stop();
    }
}

// Opens the images and runs the session on them; failures are added to result. With the
// product's lock, later starts are served from before the first image is read (the lock is
// released once the server listens) until the run has no image left.
void OpenImageFiles(const std::vector<std::u16string>& paths, const CommandLine& line,
                    const StandaloneProduct& product, qv::parallel::x_device* device,
                    qv::platform::InstanceLock* lock, const std::filesystem::path& socket,
                    std::ostream& out, std::ostream& err, StartResult& result) {
    CStandaloneImageList images;
    images.SetDevice(device);
    for (const std::u16string& path : paths) {
        images.Append(path);
    }
    HandOverIntake intake(images);
    if (lock) {
        // A server that cannot start leaves later starts to open their own program.
        intake.Start(socket);
        lock->Release();
    }
    if (LoadFirstImage(images, intake, product, line.noUI, result)) {
        const bool window = UseProgressWindow(line);
        if (intake.IsTaking()) {
            CAddableStandalonePluginApplication application(product.info, product.kernels, &images,
                                                            line.presetId, line.noUI, &intake);
            RunApplication(application, product, line.noUI, window, out, err, result);
        } else {
            CStandalonePluginApplication application(product.info, product.kernels, &images,
                                                     line.presetId, line.noUI);
            RunApplication(application, product, line.noUI, window, out, err, result);
        }
    }
    intake.Stop();
    result.opened += images.Size();
    images.Clear();
}

// Whether the id names one of the product's presets, built in or saved, as the session will
// find them (the same preferences, the one-time import and the presets); folder receives
// where the saved ones are. Asked before anything is opened or handed over.
bool PresetExists(const StandaloneProduct& product, int32_t id, std::u16string& folder) {
    CStandalonePluginApplication probe(product.info, product.kernels, nullptr, -1, true);
    probe.SetFunction(product.makeFunction(&probe));
    probe.LoadPreferences();
    probe.ImportOldPresets();
    probe.LoadPresets(true);
    folder = probe.GetPreferences()->presetFolder;
    return probe.FindPreset(id) != nullptr;
}

// Each file once, in the order first named (NamedFiles); a later path of a file named before
// is left out, and said so.
std::vector<std::u16string> TakeEachFileOnce(const std::vector<std::u16string>& paths,
                                             const StandaloneProduct& product, std::ostream& out) {
    NamedFiles named;
    std::vector<std::u16string> once;
    for (const std::u16string& path : paths) {
        if (const std::optional<std::u16string> first = named.Add(path)) {
            out << product.programName << ": " << WideToAnsi(path) << " is " << WideToAnsi(*first)
                << " again; it is filtered once" << std::endl;
        } else {
            once.push_back(path);
        }
    }
    return once;
}

// The running program has a working folder of its own: a relative path is sent as the
// absolute path it names here.
std::vector<std::u16string> AbsolutePaths(const std::vector<std::u16string>& paths) {
    std::vector<std::u16string> absolute;
    absolute.reserve(paths.size());
    for (const std::u16string& path : paths) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(ToFilePath(path), error);
        absolute.push_back(error || path.empty() ? path : ToPathText(full.lexically_normal()));
    }
    return absolute;
}

void PrintUsage(const StandaloneProduct& product, std::ostream& to) {
    to << "usage: " << product.programName << " [-h] [-p PRESET-ID] [--] IMAGE...\n       "
       << product.programName << " [-h] [-p PRESET-ID] -l LIST-FILE\n"
       << "  -h      filter the images and save each over its file, without the filter window\n"
       << "  -p      select the preset with this id\n"
       << "  -l      take the image paths from LIST-FILE (one a line; the text after a TAB;\n"
       << "          blank lines and lines beginning with # are skipped)\n"
       << "  --      end of the options: every argument after it is an image path\n"
       << "  --help  print this text\n";
}

void PrintPresetMissing(const CommandLine& line, const std::u16string& folder,
                        const StandaloneProduct& product, std::ostream& err) {
    err << product.programName << ": no preset has the id " << WideToAnsi(line.presetText)
        << ", so nothing was filtered. The presets saved with the filter window are the .xml "
           "files in "
        << WideToAnsi(folder) << ", each with its id in its ID element." << std::endl;
}

int ExitCode(const StartResult& result, const StandaloneProduct& product, std::ostream& out,
             std::ostream& err) {
    for (const BatchFailure& failure : result.failures) {
        err << product.programName << ": " << WideToAnsi(failure.path) << ": " << failure.reason
            << std::endl;
    }
    if (result.handedOver) {
        return result.failures.empty() ? 0 : 1;
    }
    out << product.programName << ": " << (result.cancelled ? "the run was cancelled: " : "")
        << result.saved << " of " << result.refused + result.opened << " images saved" << std::endl;
    return result.failures.empty() && result.ran && !result.cancelled ? 0 : 1;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments) {
    CommandLine line;
    size_t at = 1;
    for (; at < arguments.size() && !arguments[at].empty() && arguments[at][0] == u'-'; ++at) {
        // Options are compared whole: a look-alike letter or a longer word is no option.
        const std::u16string& option = arguments[at];
        if (option == u"--") {
            ++at;
            break;
        }
        if (option == u"--help") {
            line.help = true;
            return line;
        }
        if (option == u"-l" || option == u"-p") {
            if (at + 1 >= arguments.size()) {
                line.error = u"option " + option +
                             (option == u"-l" ? u" needs a list file" : u" needs a preset id");
                return line;
            }
            ++at;
            if (option == u"-l") {
                line.valid = true;
                line.fromList = true;
                line.listFile = arguments[at];
                return line;
            }
            line.presetText = arguments[at];
            line.presetId = ParseIntegerPrefix(arguments[at]);
        } else if (option == u"-h") {
            line.noUI = true;
        } else {
            line.error = u"unknown option " + option;
            return line;
        }
    }
    line.paths.assign(
        arguments.begin() + static_cast<std::ptrdiff_t>(std::min(at, arguments.size())),
        arguments.end());
    line.valid = !line.paths.empty();
    return line;
}

std::optional<std::vector<std::u16string>> ReadListFile(const std::u16string& path) {
    std::ifstream file(ToFilePath(path), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kMaxListFileBytes) {
        return std::nullopt;
    }
    file.seekg(0);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file && !file.eof()) {
        return std::nullopt;
    }
    std::vector<std::u16string> paths;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        end = end == std::string::npos ? bytes.size() : end;
        std::string_view line(bytes.data() + start, end - start);
        start = next;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') {
            continue;
        }
        if (const size_t tab = line.find('\t'); tab != std::string_view::npos) {
            line.remove_prefix(tab + 1);
        }
        if (!line.empty()) {
            paths.push_back(AnsiToWide(line));
        }
    }
    return paths;
}

std::vector<std::u16string> ProgramArguments(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(AnsiToWide(argv[i]));
    }
    return arguments;
}

int RunStandaloneProgram(const std::vector<std::u16string>& arguments,
                         const StandaloneProduct& product, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(arguments);
    if (line.help) {
        PrintUsage(product, out);
        return 0;
    }
    if (!line.error.empty()) {
        err << product.programName << ": " << WideToAnsi(line.error) << std::endl;
    }
    if (!line.valid) {
        PrintUsage(product, err);
        return 2;
    }
    if (!product.hasMainWindow && !line.noUI) {
        err << product.programName
            << ": the filter window is not available yet; start with -h to filter the images "
               "and save them over their files without it. Nothing was opened."
            << std::endl;
        return 2;
    }
    // The filter window's widget application comes first, before any application object
    // starts a timer; without a display the window cannot open, which is said before anything
    // is touched.
    if (!line.noUI &&
        !(qv::platform::CanShowWindows() && qv::platform::EnsureWidgetApplicationOnDisplay())) {
        err << product.programName
            << ": no display to show the filter window on; start with -h to filter the images "
               "and save them over their files without it. Nothing was opened."
            << std::endl;
        return 2;
    }
    if (std::u16string folder;
        line.presetId != -1 && !PresetExists(product, line.presetId, folder)) {
        PrintPresetMissing(line, folder, product, err);
        return 2;
    }
    std::vector<std::u16string> paths = line.paths;
    if (line.fromList) {
        std::optional<std::vector<std::u16string>> listed = ReadListFile(line.listFile);
        if (!listed) {
            err << product.programName << ": cannot read the list file "
                << WideToAnsi(line.listFile) << std::endl;
            return 2;
        }
        if (listed->empty()) {
            err << product.programName << ": the list file names no image" << std::endl;
            return 2;
        }
        paths = std::move(*listed);
    }
    // Files that could never be saved over are refused before anything is opened or handed on.
    StartResult result;
    std::vector<std::u16string> savable;
    for (const std::u16string& path : TakeEachFileOnce(paths, product, out)) {
        if (std::string refusal = WhyNotSavable(path); refusal.empty()) {
            savable.push_back(path);
        } else {
            result.failures.push_back({path, std::move(refusal)});
            ++result.refused;
        }
    }
    if (savable.empty()) {
        return ExitCode(result, product, out, err);
    }

    qv::parallel::x_device* device = CreateFilterDevice(u"VLLR", product.kernels);
    if (!device) {
        err << product.programName << ": cannot set up the compute device" << std::endl;
        return 1;
    }
    const std::optional<std::filesystem::path> folder = qv::platform::GetInstanceFolder();
    if (!folder) {
        // Without a private runtime folder there is no safe place for the lock and the socket.
        OpenImageFiles(savable, line, product, device, nullptr, {}, out, err, result);
    } else {
        const std::filesystem::path socket =
            qv::platform::InstanceSocketPath(*folder, product.instanceName);
        qv::platform::InstanceLock lock(
            qv::platform::InstanceLockPath(*folder, product.instanceName));
        if (!lock.Acquire(kLockWait)) {
            OpenImageFiles(savable, line, product, device, nullptr, {}, out, err, result);
        } else if (line.fromList) {
            // A list file's paths always open here; when no program serves later starts yet,
            // this one does.
            if (qv::platform::IsHandOverServerListening(socket)) {
                lock.Release();
                OpenImageFiles(savable, line, product, device, nullptr, {}, out, err, result);
            } else {
                OpenImageFiles(savable, line, product, device, &lock, socket, out, err, result);
            }
        } else {
            switch (qv::platform::SendHandOver(socket, AbsolutePaths(savable), kHandOverTimeout)) {
                case qv::platform::HandOverResult::Delivered:
                    lock.Release();
                    out << product.programName << ": " << savable.size()
                        << " images handed to the running program" << std::endl;
                    result.handedOver = true;
                    break;
                case qv::platform::HandOverResult::NoServer:
                    OpenImageFiles(savable, line, product, device, &lock, socket, out, err, result);
                    break;
                case qv::platform::HandOverResult::Failed:
                    lock.Release();
                    OpenImageFiles(savable, line, product, device, nullptr, {}, out, err, result);
                    break;
            }
        }
    }
    DeleteDevice(device);
    if (result.presetMissing) {  // the preset went away since the start
        PrintPresetMissing(line, result.presetFolder, product, err);
        return 2;
    }
    return ExitCode(result, product, out, err);
}
