#pragma once
// The current user's standard folders, following the XDG base-directory rules: a
// variable that is unset, empty or not an absolute path is ignored and the default below
// the home folder is used. The home folder is $HOME, or the account's entry when that is
// unset. Every function returns nothing when the folder cannot be determined or made.

#include <filesystem>
#include <optional>

namespace qv::platform {

// Roaming application data: $XDG_CONFIG_HOME, default ~/.config; created when missing.
std::optional<std::filesystem::path> GetRoamingAppDataFolder();

// The per-user temporary folder: $XDG_CACHE_HOME, default ~/.cache. It is created with
// mode 0700 when missing, and it must be a real folder owned by the user: a symbolic link
// is never followed, because what lands here (logs) must not be redirected elsewhere.
std::optional<std::filesystem::path> GetUserTempFolder();

// The user's documents and pictures folders: the XDG user directories that
// $XDG_CONFIG_HOME/user-dirs.dirs names (XDG_DOCUMENTS_DIR="$HOME/Documents", or an absolute
// path; the last line for a folder counts), else ~/Documents and ~/Pictures. Not created.
std::optional<std::filesystem::path> GetDocumentsFolder();
std::optional<std::filesystem::path> GetPicturesFolder();

}  // namespace qv::platform
