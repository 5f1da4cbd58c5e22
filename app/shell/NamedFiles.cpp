/*
 * Looks a path up first by its normalized absolute form and, when that is new, by device and
 * inode, then hands back the path stored under the key it hit.
 */
#include "app/shell/NamedFiles.h"

#include <system_error>

#include "app/presets/SettingsFile.h"
#include "foundation/TextHelpers.h"
#include "platform/safesave/FileIdentity.h"

std::optional<std::u16string> NamedFiles::Add(const std::u16string& path) {
    const std::filesystem::path file = ToFilePath(path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // When no absolute form can be made, the path as given is the key.
    const auto [name, newName] = names.emplace((error ? file : absolute).lexically_normal(), path);
    if (!newName) {
        return name->second;
    }
    if (const auto identity = qv::platform::IdentityOfFile(WideToAnsi(path))) {
        const auto [known, newFile] =
            files.emplace(std::pair(identity->device, identity->inode), path);
        if (!newFile) {
            return known->second;
        }
    }
    return std::nullopt;
}
