/*
 * Reduces a file's stat result to device, inode, size and modification time, read by path or from
 * an open descriptor; a failed call gives nullopt.
 */
#include "platform/safesave/FileIdentity.h"

#include <sys/stat.h>

namespace qv::platform {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
    identity.size = static_cast<uint64_t>(status.st_size);
    // Seconds and nanoseconds joined in 64 bits: 5 s and 20 ns give 5000000020.
    identity.modifiedNanoseconds =
        int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
    return identity;
}

}  // namespace

// Follows symbolic links, so a link yields its target's identity.
std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfDescriptor(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

}  // namespace qv::platform
