#include "app/presets/SettingsFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "foundation/FileHelpers.h"
#include "foundation/TextHelpers.h"

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Opens a temporary file beside path that did not exist before (so no other file is ever
// overwritten through it); null when none can be made.
std::FILE* OpenTemporaryBeside(const fs::path& path, fs::path& temporary) {
    static int counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path;
        temporary += ".tmp" + std::to_string(++counter);
        // "x": fail rather than open a file that already exists.
        if (std::FILE* file = std::fopen(temporary.c_str(), "wbx")) {
            return file;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

std::string Quoted(const fs::path& path) {
    std::string text = "\"";
    text += path.string();
    text += '"';
    return text;
}

fs::path ToFilePath(std::u16string_view path) {
    return fs::path(WideToAnsi(path));
}

std::u16string ToPathText(const fs::path& path) {
    return AnsiToWide(path.string());
}

FileStatus ReadSettingsText(const fs::path& path, std::u16string& text) {
    text.clear();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        return FileStatus::Failure("The file " + Quoted(path) + " does not exist.");
    }
    if (!fs::is_regular_file(status)) {
        return FileStatus::Failure(Quoted(path) + " is not a file.");
    }
    const uintmax_t size = fs::file_size(path, error);
    if (error) {
        return FileStatus::Failure("The file " + Quoted(path) + " cannot be read.");
    }
    if (size > static_cast<uintmax_t>(kMaxSettingsFileBytes)) {
        return FileStatus::Failure("The file " + Quoted(path) + " is too large (" +
                                   std::to_string(size) + " bytes) to be a settings file.");
    }
    if (size == 0) {
        return FileStatus::Failure("The file " + Quoted(path) + " is empty.");
    }
    if (size % 2 != 0) {
        return FileStatus::Failure("The file " + Quoted(path) + " is not a UTF-16 text.");
    }
    text = ReadFileText(path, static_cast<int32_t>(kMaxSettingsFileBytes / 2));
    if (text.empty()) {
        return FileStatus::Failure("The file " + Quoted(path) + " cannot be read.");
    }
    return FileStatus::Success();
}

FileStatus WriteSettingsText(const fs::path& path, std::u16string_view text) {
    const std::string failure = "The file " + Quoted(path) + " cannot be written";
    if (path.empty() || !path.has_filename()) {
        return FileStatus::Failure("No file name was given to write.");
    }
    fs::path temporary;
    std::unique_ptr<std::FILE, FileCloser> file(OpenTemporaryBeside(path, temporary));
    if (!file) {
        return FileStatus::Failure(failure + " (no file can be made in its folder).");
    }
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    const bool closed = std::fclose(file.release()) == 0;
    std::error_code error;
    if (!written || !closed) {
        fs::remove(temporary, error);
        return FileStatus::Failure(failure + " (the disk may be full).");
    }
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return FileStatus::Failure(failure + ": " + error.message() + ".");
    }
    return FileStatus::Success();
}
