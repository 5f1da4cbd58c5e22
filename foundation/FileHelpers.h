#pragma once
// Whole-file reads and writes and a filtered folder listing. Files are opened without
// locking, and no byte-order mark is ever added or removed. Sizes are 64-bit, so files
// beyond 2 GiB are measured correctly. No function raises; failures give an empty
// result or false.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using FileFilter = std::function<bool(const std::filesystem::path&)>;

// The folder's entries that are not folders and that the filter accepts (every one
// without a filter), in ascending order of name, at most limit of them (no limit when
// limit is 0 or less): a limited listing always holds the first names. An error (the
// folder cannot be opened, an entry cannot be examined, the filter raises) ends the
// listing with what was gathered so far.
std::vector<std::filesystem::path> list_folder_files(const std::filesystem::path& folder,
                                                     const FileFilter& filter, int32_t limit);

// The file's first maximum bytes, or all of it when maximum is 0 or less or not below the
// file's length. Empty when the file cannot be opened or fewer bytes arrive.
std::string ReadFileBytes(const std::filesystem::path& path, int32_t maximum);

// The file's first maximum UTF-16 little-endian characters, or all of it (as
// ReadFileBytes with twice the maximum in bytes); empty when the byte count is odd.
std::u16string ReadFileText(const std::filesystem::path& path, int32_t maximum);

// Writes the bytes, replacing the file, or with append adding them at its end (the file
// is made when missing). Appending writes text lines: every line feed goes to the file as
// carriage return and line feed. False for an empty path or no bytes (nothing is
// touched), and when not every byte was written.
bool WriteFileBytes(const std::filesystem::path& path, std::string_view bytes, bool append);

// As WriteFileBytes with the text's UTF-16 code units written as two bytes each,
// little-endian; appending adds them unchanged (a line-feed byte of a UTF-16 text is not
// a line end).
bool WriteFileText(const std::filesystem::path& path, std::u16string_view text, bool append);

// Removes the file; true when a file was removed, false when there was none, it is a
// folder, or it could not be removed.
bool RemoveFileQuietly(const std::filesystem::path& path);
