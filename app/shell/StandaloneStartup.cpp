#include "app/shell/StandaloneStartup.h"

#include <fstream>
#include <iterator>
#include <ostream>

#include "app/presets/SettingsFile.h"
#include "app/shell/CAddableStandalonePluginApplication.h"
#include "app/shell/CFilterProgressDialog.h"
#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/RunSequence.h"
#include "foundation/TextHelpers.h"
#include "platform/ipc/InstanceFolder.h"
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
    int32_t saved = 0;
    bool ran = false;
    bool handedOver = false;  // the running program took the paths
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

// The batch run shows its progress window where windows can be shown (a display, or a Qt
// platform named such as the offscreen one); elsewhere it prints its status lines. The widget
// application is made here, before the application object starts any timer; a display that
// cannot be reached leaves the window offscreen rather than ending the run.
bool UseProgressWindow(const CommandLine& line) {
    return line.noUI && qv::platform::CanShowWindows() &&
           qv::platform::EnsureWidgetApplicationOrOffscreen();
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
    void StartLogUpload(const std::vector<std::filesystem::path>&, std::u16string_view) override {}
    void ShowAbout(CPhotoApplication&, bool) override {}

private:
    const StandaloneProduct& product;
    std::ostream& err;
};

void RunApplication(CStandalonePluginApplication& application, const StandaloneProduct& product,
                    bool window, std::ostream& out, std::ostream& err, StartResult& result) {
    ConsoleProgress console(out);
    std::unique_ptr<EchoingProgressDialog> dialog;
    if (window) {
        dialog = std::make_unique<EchoingProgressDialog>(&application, out);
    }
    ConsoleRunSteps steps(product, err);
    application.SetProgressRunner(dialog ? static_cast<CProgressRunner*>(dialog.get()) : &console);
    application.SetFunction(product.makeFunction(&application));
    result.ran = Run(application, steps);
    result.failures.insert(result.failures.end(), application.GetBatchFailures().begin(),
                           application.GetBatchFailures().end());
    result.saved = application.GetSavedCount();
    application.SetProgressRunner(nullptr);
}

// Opens the images and runs the session on them; failures are added to result. With a lock,
// the application serves later starts while its window is open.
void OpenImageFiles(const std::vector<std::u16string>& paths, const CommandLine& line,
                    const StandaloneProduct& product, qv::parallel::x_device* device,
                    qv::platform::InstanceLock* lock, const std::filesystem::path& socket,
                    std::ostream& out, std::ostream& err, StartResult& result) {
    CStandaloneImageList images;
    images.SetDevice(device);
    for (const std::u16string& path : paths) {
        auto image = std::make_unique<CFileStandaloneImage>(path);
        image->SetDevice(device);
        // The session starts on the first image that loads; the ones before it are reported.
        if (images.Size() == 0 && !image->LoadImage()) {
            result.failures.push_back({path, image->GetInfo().lastError});
            continue;
        }
        images.Append(std::move(image));
    }
    if (images.Size() == 0) {
        return;
    }
    const bool window = UseProgressWindow(line);
    if (lock) {
        CAddableStandalonePluginApplication application(product.info, product.kernels, &images,
                                                        line.presetId, line.noUI, lock, socket);
        RunApplication(application, product, window, out, err, result);
    } else {
        CStandalonePluginApplication application(product.info, product.kernels, &images,
                                                 line.presetId, line.noUI);
        RunApplication(application, product, window, out, err, result);
    }
    images.Clear();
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

void PrintUsage(const StandaloneProduct& product, std::ostream& err) {
    err << "usage: " << product.programName << " [-h] [-p PRESET-ID] IMAGE...\n       "
        << product.programName << " [-h] [-p PRESET-ID] -l LIST-FILE\n"
        << "  -h  filter the images and save each over its file, without the filter window\n"
        << "  -p  select the preset with this id\n"
        << "  -l  take the image paths from LIST-FILE (one a line; the text after a TAB)\n";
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
    const size_t total = result.failures.size() + static_cast<size_t>(result.saved);
    if (result.ran || result.saved > 0) {
        out << product.programName << ": " << result.saved << " of " << total << " images saved"
            << std::endl;
    }
    return result.failures.empty() && result.ran ? 0 : 1;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments) {
    CommandLine line;
    size_t at = 1;
    for (; at < arguments.size() && !arguments[at].empty() && arguments[at][0] == u'-'; ++at) {
        const char option = arguments[at].size() > 1 ? static_cast<char>(arguments[at][1]) : 0;
        if (option == 'l' || option == 'p') {
            if (at + 1 >= arguments.size()) {
                return line;  // the operand is missing: nothing to open
            }
            ++at;
            if (option == 'l') {
                line.valid = true;
                line.fromList = true;
                line.listFile = arguments[at];
                return line;
            }
            line.presetId = ParseIntegerPrefix(arguments[at]);
        } else if (option == 'h') {
            line.noUI = true;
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
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (const size_t tab = line.find('\t'); tab != std::string_view::npos) {
            line.remove_prefix(tab + 1);
        }
        paths.push_back(AnsiToWide(line));
        start = next;
    }
    return paths;
}

int RunStandaloneProgram(const std::vector<std::u16string>& arguments,
                         const StandaloneProduct& product, std::ostream& out, std::ostream& err) {
    const CommandLine line = ParseCommandLine(arguments);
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
    for (const std::u16string& path : paths) {
        if (IsSavableImagePath(path)) {
            savable.push_back(path);
        } else {
            result.failures.push_back(
                {path, "only JPEG and TIFF files can be saved over, so it is not opened"});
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
    std::optional<std::filesystem::path> folder;
    if (!line.fromList) {
        folder = qv::platform::GetInstanceFolder();
    }
    if (!folder) {
        // A list file's paths always open here, and without a private runtime folder there is
        // no safe place for the lock and the socket.
        OpenImageFiles(savable, line, product, device, nullptr, {}, out, err, result);
    } else {
        const std::filesystem::path socket =
            qv::platform::InstanceSocketPath(*folder, product.instanceName);
        qv::platform::InstanceLock lock(
            qv::platform::InstanceLockPath(*folder, product.instanceName));
        if (!lock.Acquire(kLockWait)) {
            OpenImageFiles(savable, line, product, device, nullptr, {}, out, err, result);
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
    return ExitCode(result, product, out, err);
}
