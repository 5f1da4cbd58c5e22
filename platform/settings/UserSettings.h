#pragma once
// Per-user string values, kept the way the system keeps its values in the current
// user's registry hive: a key path of names separated by "\" (for example
// "Software\Qorvane\KD") holds named values. They live in one INI file,
// $XDG_CONFIG_HOME/Qorvane/Registry.ini, whose groups are the key path's names. Values
// are stored as the exact bytes given, followed by the terminating NUL that the stored
// size counts. Names are compared exactly (case matters here). Any thread may call these.
//
// Every distinct pair of key path and value name is its own entry, whatever bytes the names
// hold: a value name may contain "\" and "/", names need not be UTF-8, and the empty value
// name is the key's own value (the empty key path is the top key). Empty names between the
// key path's separators are dropped, so "A\\B\" is the key "A\B".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// The settings file; nothing when the application-data folder cannot be determined.
std::optional<std::filesystem::path> GetUserSettingsFile();

// The value's text up to its first NUL. Empty when the value is missing or its stored
// size (bytes plus terminator) is 3 bytes or less, i.e. texts of up to two bytes read
// as empty, as the system's readers of these values have always done.
std::string ReadUserString(std::string_view keyPath, std::string_view name);

// Stores the value; true exactly when it then reads back as stored. An empty value writes
// nothing and returns false; false also when the file cannot be written. Lines of the file
// that cannot be parsed are dropped when it is written again, so a file holding such lines is
// copied beside itself as "Registry.ini.unreadable" (or "...unreadable-2" and so on, never
// over an earlier copy) when it is first read or written; without that copy nothing is
// written.
bool WriteUserString(std::string_view keyPath, std::string_view name, std::string_view value);

// Registers the settings file as the process's settings store (platform/services), which
// the headless core's settings go through. The window layer's application calls it.
void UseUserSettingsFile();

}  // namespace qv::platform
