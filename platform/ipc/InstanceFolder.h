#pragma once
// The folder that holds the programs' single-instance locks and hand-over sockets:
// $XDG_RUNTIME_DIR/Qorvane. The runtime folder is the user's own (mode 0700, on a file
// system of its own), unlike /tmp; the Qorvane folder in it is made with mode 0700, never
// reached through a symbolic link, and refused when another user owns it or others may enter
// it. Without a usable runtime folder there is none, and each start works on its own.

#include <filesystem>
#include <optional>
#include <string_view>

namespace qv::platform {

std::optional<std::filesystem::path> GetInstanceFolder();

// The lock file and socket of one product in that folder: "<name>.lock" and "<name>.sock".
std::filesystem::path InstanceLockPath(const std::filesystem::path& folder, std::string_view name);
std::filesystem::path InstanceSocketPath(const std::filesystem::path& folder,
                                         std::string_view name);

}  // namespace qv::platform
