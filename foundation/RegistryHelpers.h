#pragma once
// String values of the current user's settings, addressed like registry values: a key
// path of names separated by "\" (for example "Software\Qorvane\KD") and a value name.
// Texts are narrow (ANSI code page). Neither function raises. Every distinct pair of key path
// and value name is a distinct value (see platform/settings/UserSettings.h). They go through
// the program's registered settings store (platform/services/UserSettingsStore.h); without
// one, reads give empty texts and writes fail.

#include <string>
#include <string_view>

// The value's text up to its first NUL; empty when the key or value is missing, or when
// the stored value is 3 bytes or less with its terminator (a text of up to two bytes).
std::string ReadRegistryString(std::string_view keyPath, std::string_view valueName);

// Stores the value with its terminator. An empty value writes nothing and returns false;
// false also when the value cannot be stored.
bool WriteRegistryString(std::string_view keyPath, std::string_view valueName,
                         std::string_view value);
