#include "platform/ipc/InstanceFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/folders/PrivateFolder.h"

namespace qv::platform {

namespace {

constexpr const char* kFolderName = "Qorvane";

}  // namespace

std::optional<std::filesystem::path> GetInstanceFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        return std::nullopt;
    }
    const std::filesystem::path base(runtime);
    if (!MakePrivateFolder(base, kFolderName)) {
        return std::nullopt;
    }
    const std::filesystem::path folder = base / kFolderName;
    struct stat status {};
    // MakePrivateFolder checked the owner and that no link leads there; a folder made earlier
    // with a wider mode would let others reach the socket.
    if (lstat(folder.c_str(), &status) != 0 || (status.st_mode & 077) != 0) {
        return std::nullopt;
    }
    return folder;
}

std::filesystem::path InstanceLockPath(const std::filesystem::path& folder, std::string_view name) {
    return folder / (std::string(name) + ".lock");
}

std::filesystem::path InstanceSocketPath(const std::filesystem::path& folder,
                                         std::string_view name) {
    return folder / (std::string(name) + ".sock");
}

}  // namespace qv::platform
