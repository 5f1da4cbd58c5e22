/*
 * Reads a file from a folder of the user's and can later remove that same file. Both functions
 * open the folder first and reach the file by name relative to that descriptor, so another folder
 * put at the path afterwards is not used. ReadPrivateFile records the device and inode, which
 * RemovePrivateFile compares before it unlinks.
 */
#include "platform/folders/PrivateFile.h"

#include <cerrno>

#include "platform/folders/FolderHandle.h"

namespace qv::platform {

namespace {

bool IsPlainFileName(const std::filesystem::path& name) {
    // filename() differs from the whole path when there is a separator: "a/b" gives "b" and "a/"
    // gives an empty name.
    return !name.empty() && name == name.filename() && name != "." && name != "..";
}

// The user's own folder, opened; -1 when it is not that.
int OpenOwnFolder(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), kOpenFolderFlags);
    if (fd >= 0 && !IsOwnFolder(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool IsOwnRegularFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

}  // namespace

std::optional<PrivateFileBytes> ReadPrivateFile(const std::filesystem::path& folder,
                                                const std::filesystem::path& name, size_t maximum) {
    if (!IsPlainFileName(name) || maximum == 0)
        return std::nullopt;
    FolderHandle folderHandle(OpenOwnFolder(folder));
    if (folderHandle.fd() < 0)
        return std::nullopt;
    // O_NONBLOCK: a pipe put in the file's place must not hold the reader.
    FolderHandle file(openat(folderHandle.fd(), name.c_str(),
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // Checks the opened descriptor, not the path, so the answer describes the very file read
    // below.
    if (file.fd() < 0 || fstat(file.fd(), &status) != 0 || !IsOwnRegularFile(status))
        return std::nullopt;
    PrivateFileBytes read;
    read.device = status.st_dev;
    read.inode = status.st_ino;
    read.bytes.resize(maximum);
    size_t filled = 0;
    // A read may return less than asked, so it goes on until maximum is reached or a count of 0
    // marks the end.
    while (filled < maximum) {
        ssize_t count = ::read(file.fd(), read.bytes.data() + filled, maximum - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += static_cast<size_t>(count);
    }
    if (filled == 0)
        return std::nullopt;
    read.bytes.resize(filled);
    return read;
}

bool RemovePrivateFile(const std::filesystem::path& folder, const std::filesystem::path& name,
                       const PrivateFileBytes& read) {
    if (!IsPlainFileName(name))
        return false;
    FolderHandle folderHandle(OpenOwnFolder(folder));
    if (folderHandle.fd() < 0)
        return false;
    struct stat status {};
    // A link is examined itself, not its target, and so fails the regular-file test below.
    if (fstatat(folderHandle.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Another device or inode means the name now stands for a different file, which is kept.
    if (!IsOwnRegularFile(status) || status.st_dev != read.device || status.st_ino != read.inode)
        return false;
    return unlinkat(folderHandle.fd(), name.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace qv::platform
