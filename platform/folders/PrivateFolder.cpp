#include "platform/folders/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv::platform {

namespace {

// Owns one open folder descriptor.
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

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A descriptor opened with kOpenFolderFlags is a real folder; it must also be the user's.
bool IsOwnFolder(int fd) {
    struct stat status {};
    return fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid();
}

bool IsPlainName(const std::filesystem::path& part) {
    return !part.empty() && part != "." && part != ".." && !part.has_root_path();
}

}  // namespace

bool MakePrivateFolder(const std::filesystem::path& base, const std::filesystem::path& relative) {
    FolderHandle folder(open(base.c_str(), kOpenFolderFlags));
    if (!IsOwnFolder(folder.fd()))
        return false;
    for (const auto& part : relative) {
        if (!IsPlainName(part))
            return false;
        if (mkdirat(folder.fd(), part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        folder.Reset(openat(folder.fd(), part.c_str(), kOpenFolderFlags));
        if (!IsOwnFolder(folder.fd()))
            return false;
    }
    return true;
}

}  // namespace qv::platform
