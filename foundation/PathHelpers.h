#pragma once
// The user's application-data folder and the settings paths built on it. Neither
// function raises.

#include <filesystem>
#include <optional>
#include <string_view>

// The roaming application-data folder (created when missing); nothing when it cannot be
// determined.
std::optional<std::filesystem::path> GetAppDataFolder();

// application data / maker / product code / version [/ subFolder], created with every
// missing parent, then [/ name[.extension]] when name is not empty (the extension
// replaces any the name has; a "." is put in front when it has none). Empty when maker,
// product code or version is empty, or the folder cannot be made. For example "Settings",
// "status", "status", "Qorvane", "KD", "3.0" give .../Qorvane/KD/3.0/Settings/status.status.
std::filesystem::path MakeSettingsPath(std::u16string_view subFolder, std::u16string_view name,
                                       std::u16string_view extension, std::u16string_view maker,
                                       std::u16string_view productCode,
                                       std::u16string_view version);
