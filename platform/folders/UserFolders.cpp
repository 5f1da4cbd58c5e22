#include "platform/folders/UserFolders.h"

#include "platform/folders/PrivateFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace qv::platform {

namespace {

std::optional<std::filesystem::path> AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> HomeFolder() {
    if (auto home = AbsoluteVariable("HOME"))
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || entry.pw_dir == nullptr || entry.pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(entry.pw_dir);
}

std::optional<std::filesystem::path> XdgFolder(const char* variable, const char* homeDefault) {
    if (auto folder = AbsoluteVariable(variable))
        return folder;
    if (auto home = HomeFolder())
        return *home / homeDefault;
    return std::nullopt;
}

std::optional<std::filesystem::path> StandardLocation(QStandardPaths::StandardLocation location) {
    QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty())
        return std::nullopt;
    return std::filesystem::path(folder.toStdString());
}

}  // namespace

std::optional<std::filesystem::path> GetRoamingAppDataFolder() {
    auto folder = XdgFolder("XDG_CONFIG_HOME", ".config");
    std::error_code error;
    if (!folder || (std::filesystem::create_directories(*folder, error), error))
        return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> GetUserTempFolder() {
    auto folder = XdgFolder("XDG_CACHE_HOME", ".cache");
    if (!folder)
        return std::nullopt;
    // Only the folder itself is checked: the folders above it are the user's own setup
    // (the home folder, a cache disk), which is not ours to judge.
    std::error_code error;
    std::filesystem::create_directories(folder->parent_path(), error);
    if (error || (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) ||
        !MakePrivateFolder(*folder, {}))
        return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> GetDocumentsFolder() {
    return StandardLocation(QStandardPaths::DocumentsLocation);
}

std::optional<std::filesystem::path> GetPicturesFolder() {
    return StandardLocation(QStandardPaths::PicturesLocation);
}

}  // namespace qv::platform
