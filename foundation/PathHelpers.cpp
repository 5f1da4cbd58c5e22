/*
 * Builds per-version settings paths under the user's roaming application-data folder, making the
 * folders on the way and reporting failure as an empty path.
 */
#include "foundation/PathHelpers.h"

#include <system_error>

#include "foundation/TextHelpers.h"
#include "platform/folders/UserFolders.h"

std::optional<std::filesystem::path> GetAppDataFolder() {
    return qv::platform::GetRoamingAppDataFolder();
}

std::filesystem::path MakeSettingsPath(std::u16string_view subFolder, std::u16string_view name,
                                       std::u16string_view extension, std::u16string_view maker,
                                       std::u16string_view productCode,
                                       std::u16string_view version) {
    if (maker.empty() || productCode.empty() || version.empty())
        return {};
    auto folder = GetAppDataFolder();
    if (!folder)
        return {};
    std::filesystem::path path =
        *folder / WideToAnsi(maker) / WideToAnsi(productCode) / WideToAnsi(version);
    if (!subFolder.empty())
        path /= WideToAnsi(subFolder);
    // The error_code form reports a failure instead of throwing. It runs before the name is
    // appended, so the settings file itself is not made as a folder.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        return {};
    if (!name.empty()) {
        path /= WideToAnsi(name);
        // With the name a.b and the extension c, the path ends in a.c.
        if (!extension.empty())
            path.replace_extension(WideToAnsi(extension));
    }
    return path;
}
