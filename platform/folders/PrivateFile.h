#pragma once
// Files of a private folder (PrivateFolder.h), read and removed only when they are what they
// seem: the folder is a real folder of the user's (not a link), and the file a regular file of
// the user's, reached by its plain name without following a link. Neither function raises.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qv::platform {

struct PrivateFileBytes {
    std::string bytes;
    // Which file was read, so that a removal later takes that file and no other.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The file's first maximum bytes (all of it when it is shorter). Nothing when the folder or
// the file is not as above, the file cannot be read, or it is empty.
std::optional<PrivateFileBytes> ReadPrivateFile(const std::filesystem::path& folder,
                                                const std::filesystem::path& name, size_t maximum);

// Removes the file read as read, when the name still names it. True when it was removed or
// no file has the name any more.
bool RemovePrivateFile(const std::filesystem::path& folder, const std::filesystem::path& name,
                       const PrivateFileBytes& read);

}  // namespace qv::platform
