/*
 * Finds the user's folders from environment variables, with defaults under the home folder that
 * HomeFolder supplies. The settings and cache folders come from XdgFolder and are created when
 * missing. Documents and pictures go through UserDirectory, which looks in user-dirs.dirs first
 * and creates nothing. An empty optional means that no usable folder was found or made.
 */
#include "platform/folders/UserFolders.h"

#include "platform/folders/PrivateFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qv::platform {

namespace {

// An unset, empty or relative value counts as not set, so callers fall back to their default.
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
    // The strings of entry lie in this buffer, so it must live until pw_dir is copied into the
    // path below.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the user has no entry, so both are tested.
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

// The folder a line of the user-directories file gives for `key` (XDG_DOCUMENTS_DIR, say):
// the line reads KEY="$HOME/name" or KEY="/absolute/path", with "\" escaping the character
// after it. Nothing for other lines and other forms.
std::optional<std::filesystem::path> UserDirectoryOf(std::string_view line, std::string_view key,
                                                     const std::filesystem::path& home) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    // Requires =" right after the key, so a longer name that starts with key does not match.
    if (!line.starts_with(key) || line.substr(key.size()).substr(0, 2) != "=\"")
        return std::nullopt;
    line.remove_prefix(key.size() + 2);
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // An escaped quote becomes part of the value and does not end it: a\"b" gives a"b.
        if (line[i] == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            value += line[i];
        }
    }
    if (!closed)
        return std::nullopt;
    constexpr std::string_view kHome = "$HOME";
    // $HOME must end the value or be followed by a slash, so $HOMEWORK/x is not taken for it.
    if (std::string_view(value).starts_with(kHome) &&
        (value.size() == kHome.size() || value[kHome.size()] == '/')) {
        // Skips $HOME and its slash: "$HOME/Docs" leaves "Docs". For plain "$HOME", 5 characters
        // long, min keeps the start at 5; 6 would be past the end, where substr throws.
        const std::string rest = value.substr(std::min(value.size(), kHome.size() + 1));
        return rest.empty() ? home : home / rest;
    }
    if (!value.empty() && value.front() == '/')
        return std::filesystem::path(value);
    return std::nullopt;
}

// A user directory as $XDG_CONFIG_HOME/user-dirs.dirs names it, else ~/homeDefault.
std::optional<std::filesystem::path> UserDirectory(std::string_view key, const char* homeDefault) {
    const auto home = HomeFolder();
    if (!home)
        return std::nullopt;
    if (const auto config = XdgFolder("XDG_CONFIG_HOME", ".config")) {
        // A missing file ends the loop at once, and the default below is used.
        std::ifstream file(*config / "user-dirs.dirs");
        std::optional<std::filesystem::path> found;
        for (std::string line; std::getline(file, line);) {
            if (auto folder = UserDirectoryOf(line, key, *home))
                found = std::move(folder);  // the last line for the key counts
        }
        if (found)
            return found;
    }
    return *home / homeDefault;
}

}  // namespace

std::optional<std::filesystem::path> GetRoamingAppDataFolder() {
    auto folder = XdgFolder("XDG_CONFIG_HOME", ".config");
    std::error_code error;
    // The comma runs create_directories and then tests error, because the return value is also
    // false when the folder already exists.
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
    // Makes the parents with default permissions; the mkdir below gives the last level mode 0700.
    std::filesystem::create_directories(folder->parent_path(), error);
    // With an empty relative path MakePrivateFolder makes nothing and checks that the folder, new
    // or existing, is a real one owned by the user.
    if (error || (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) ||
        !MakePrivateFolder(*folder, {}))
        return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> GetDocumentsFolder() {
    return UserDirectory("XDG_DOCUMENTS_DIR", "Documents");
}

std::optional<std::filesystem::path> GetPicturesFolder() {
    return UserDirectory("XDG_PICTURES_DIR", "Pictures");
}

}  // namespace qv::platform
