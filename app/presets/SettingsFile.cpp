/*
 * Converts between wide path texts and file-system paths, and reads and writes whole settings
 * files as UTF-16 little-endian bytes. Reading checks kind and size first and stops at the first
 * check that fails, with a message naming the path. Writing turns the text into bytes and hands
 * them to SaveFileSafely, whose error text goes into the message.
 */
#include "app/presets/SettingsFile.h"

#include <system_error>

#include "foundation/FileHelpers.h"
#include "foundation/TextHelpers.h"
#include "platform/safesave/SafeSave.h"

namespace fs = std::filesystem;

namespace {

// The text as stored: UTF-16 little-endian.
std::string StoredBytes(std::u16string_view text) {
    // The low byte goes first whatever the byte order of the machine: U+20AC becomes AC 20.
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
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
    // fs::status follows symbolic links, so a link to a regular file passes.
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
    // The limit is halved because two bytes make one unit: 1048576 bytes are 524288 units.
    text = ReadFileText(path, static_cast<int32_t>(kMaxSettingsFileBytes / 2));
    // Empty files were refused above, so an empty text here means that the read failed.
    if (text.empty()) {
        return FileStatus::Failure("The file " + Quoted(path) + " cannot be read.");
    }
    return FileStatus::Success();
}

FileStatus WriteSettingsText(const fs::path& path, std::u16string_view text) {
    const std::string failure = "The file " + Quoted(path) + " cannot be written";
    // A path ending in a separator, such as "presets/", has no file name and is refused before the
    // save.
    if (path.empty() || !path.has_filename()) {
        return FileStatus::Failure("No file name was given to write.");
    }
    const qv::platform::SaveStatus saved =
        qv::platform::SaveFileSafely(path.string(), StoredBytes(text));
    if (!saved.ok()) {
        return FileStatus::Failure(failure + " (" + saved.error + ").");
    }
    return FileStatus::Success();
}
