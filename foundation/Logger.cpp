#include "foundation/Logger.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

#include "foundation/FileHelpers.h"
#include "foundation/LogText.h"
#include "foundation/SystemSnapshot.h"
#include "platform/folders/PrivateFolder.h"
#include "platform/folders/UserFolders.h"

namespace helper {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMakerFolderName = "Qorvane";

// The logger's process-wide state. The log folder is kept as the temporary folder and
// the part below it, because only the part below is ours to make private.
struct LogState {
    std::mutex mutex;
    std::string fileName;
    fs::path tempFolder;
    fs::path logSubfolder;
    std::vector<LogEntry> pending;

    bool HasFolder() const { return !tempFolder.empty(); }
    fs::path Folder() const { return HasFolder() ? tempFolder / logSubfolder : fs::path(); }
    void TurnOff() {
        tempFolder.clear();
        logSubfolder.clear();
    }
};

LogState& State() {
    static LogState state;
    return state;
}

void make_log_file_name(LogState& state) {
    state.fileName = log_file_name(std::chrono::system_clock::now());
}

// Leaves the folder as it was when there is no usable temporary folder.
void log_folder(LogState& state, const std::string& tag) {
    auto temp = qv::platform::GetUserTempFolder();
    if (!temp)
        return;
    state.tempFolder = *temp;
    state.logSubfolder = fs::path(kMakerFolderName) / "Logs";
    if (!tag.empty())
        state.logSubfolder /= tag;
}

// Appends one line, making the folder first; a folder that cannot be made or a file
// that cannot be written turns logging off.
bool write_line(LogState& state, const std::string& text) {
    if (state.fileName.empty() || !state.HasFolder())
        return false;
    if (!qv::platform::MakePrivateFolder(state.tempFolder, state.logSubfolder) ||
        !WriteFileBytes(state.Folder() / state.fileName, text + '\n', true)) {
        state.TurnOff();
        return false;
    }
    return true;
}

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A log file of another run: "log_*.yaml" in any case, not this run's file.
FileFilter is_other_log_file(const std::string& currentFileName) {
    return [current = Lowered(currentFileName)](const fs::path& path) {
        std::string name = Lowered(path.filename().string());
        return Lowered(path.extension().string()) == ".yaml" && name.size() >= 4 &&
               name.compare(0, 4, "log_") == 0 && name != current;
    };
}

std::vector<LogValue> HeaderItems(const std::vector<std::string>& texts) {
    SystemSnapshot snapshot = collect_system_info();
    std::vector<LogValue> items(texts.begin(), texts.end());
    items.emplace_back(snapshot.osDescription);
    items.emplace_back(snapshot.processorName);
    items.emplace_back(snapshot.logicalProcessors);
    items.emplace_back(snapshot.memoryText);
    items.insert(items.end(), snapshot.videoControllers.begin(), snapshot.videoControllers.end());
    return items;
}

}  // namespace

void Logger::start(const std::string& tag, const std::vector<std::string>& texts) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    make_log_file_name(state);
    log_folder(state, tag);
    write_line(state, "---");
    write_line(state, entry_line({tag, HeaderItems(texts)}));
}

void Logger::write_event(const std::string& message, int32_t kind) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (kind == 1)
        write_line(state, entry_line({message, utc_time_stamp(std::chrono::system_clock::now())}));
    else
        write_line(state, message_line(message));
}

void Logger::append(const std::vector<LogEntry>& entries) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.pending.insert(state.pending.end(), entries.begin(), entries.end());
}

void Logger::flush() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.pending.empty())
        return;
    write_line(state, entries_line(state.pending));
    state.pending.clear();
}

fs::path Logger::get_log_folder() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    return state.Folder();
}

void Logger::clean_log_folder(bool all) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The listing is in name order, so the files taken are the oldest, and the ones
    // removed are older than every one kept.
    std::vector<fs::path> files =
        list_folder_files(state.Folder(), is_other_log_file(state.fileName), all ? 1000 : 200);
    size_t keep = all ? 0 : 50;
    for (size_t i = 0; i + keep < files.size(); ++i)
        fs::remove(files[i]);
}

std::vector<fs::path> Logger::collect_files() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::vector<fs::path> files =
        list_folder_files(state.Folder(), is_other_log_file(state.fileName), 10);
    if (files.size() > 3)
        files.resize(3);
    return files;
}

}  // namespace helper
