#pragma once
// Which file a path names, as far as a save must know: a file is the same one while its
// device, inode, size and modification time are. A save over a file read earlier compares
// the identity it had when read with the one the path names now, so that a file replaced,
// moved or deleted in the meantime is not overwritten with what was made of the old one.

#include <cstdint>
#include <optional>
#include <string>

namespace qv::platform {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0;  // since the epoch

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file path names (a symbolic link followed); none when there is no
// such file or it cannot be looked at.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

// The identity of the file open on descriptor; none when it cannot be looked at.
std::optional<FileIdentity> IdentityOfDescriptor(int descriptor);

}  // namespace qv::platform
