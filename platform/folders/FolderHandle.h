#pragma once
// One open folder descriptor, and the test that it is a folder of the user's own. Folders
// are opened without following a symbolic link, so what is read or made in them cannot be
// redirected.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {

inline constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Owns one open descriptor (of a folder or a file).
class FolderHandle {
public:
    explicit FolderHandle(int fd) : fd_(fd) {}
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() {
        if (fd_ >= 0)
            close(fd_);
    }
    int fd() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A descriptor opened with kOpenFolderFlags is a real folder; it must also be the user's.
inline bool IsOwnFolder(int fd) {
    struct stat status {};
    return fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid();
}

}  // namespace qv::platform
