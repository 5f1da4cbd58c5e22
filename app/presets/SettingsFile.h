#pragma once
// Whole-file reads and safe replacing writes of the settings and preset texts (UTF-16
// little-endian without byte-order mark). Paths are wide texts, as the settings keep them.
//
// A read refuses what no settings text can be: a missing file, something that is not a
// regular file (a folder, a pipe that would block), a file larger than kMaxSettingsFileBytes
// and an odd byte count. The size is checked before anything is read, so a huge file costs
// neither time nor memory.
//
// A write never leaves a half-written file where the old one was: it is a safe save
// (platform/safesave): the text goes to a new temporary file beside the target, which is
// flushed to the disk, given the old file's mode and attributes and renamed over it only once
// every byte has reached it; a symbolic link stays a link to the file it names. On failure
// the temporary file is removed and the old file is untouched.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/presets/FileStatus.h"

// Far beyond any preset or preferences text (a preset of 90 values with a dozen levels each
// stays below 100 KB), small enough to be read and searched at once.
inline constexpr int64_t kMaxSettingsFileBytes = 1 << 20;

// Conversions between the wide path texts and file-system paths (UTF-8 on this platform).
std::filesystem::path ToFilePath(std::u16string_view path);
std::u16string ToPathText(const std::filesystem::path& path);
// The path in double quotes, for messages.
std::string Quoted(const std::filesystem::path& path);

// Reads the whole file into text; text is left empty on failure.
FileStatus ReadSettingsText(const std::filesystem::path& path, std::u16string& text);
// Replaces (or creates) the file with the text, through a safe save.
FileStatus WriteSettingsText(const std::filesystem::path& path, std::u16string_view text);

// What writes a settings text to its file: WriteSettingsText, or a caller's own that writes
// it later (the plug-in writes its last-used settings after the host's call has answered).
using SettingsWriter =
    std::function<FileStatus(const std::filesystem::path& path, std::u16string_view text)>;
