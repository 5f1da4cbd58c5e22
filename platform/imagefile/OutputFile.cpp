#include "platform/imagefile/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/imagefile/ImageFileSupport.h"

namespace qv::platform {

namespace {

// Temporary files are named ".<target's name>.qvsave-XXXXXX" so that they are hidden, sort
// beside their target and can be told from anything else.
constexpr std::string_view kTemporaryTag = ".qvsave-";

struct PathParts {
    std::string folder;  // "." for a bare name
    std::string name;
};

PathParts SplitPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string TemporaryPrefix(const std::string& name) {
    return "." + name + std::string(kTemporaryTag);
}

// A symbolic link is resolved, so that the link stays and the file it names is replaced.
std::string ResolvedTarget(const std::string& path) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;  // a dangling link: written as a new file in the link's place
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// Removes the temporary files of target that no running save holds: each save keeps its file
// locked until it ends, and a killed process's lock is gone with it.
void RemoveStaleTemporaries(const PathParts& target) {
    DIR* folder = ::opendir(target.folder.c_str());
    if (folder == nullptr)
        return;
    const std::string prefix = TemporaryPrefix(target.name);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6)
            continue;
        const int fd = ::openat(::dirfd(folder), entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

// The mode a new file gets: 0666 less the process's umask, which can only be read by setting it.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the temporary file the mode, owner and group of the file it replaces. Owner and group
// are kept where the process may set them (its own files, or any as the superuser); a group
// it belongs to is kept even where the owner cannot be.
void CopyAttributes(int fd, const struct stat* original) {
    if (original == nullptr) {
        ::fchmod(fd, NewFileMode());
        return;
    }
    if (::fchown(fd, original->st_uid, original->st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), original->st_gid);
    ::fchmod(fd, original->st_mode & 07777);
}

// Creates a temporary file beside the target and locks it; the lock is held until the file is
// renamed or removed, so no other save takes it for stale. A file removed by another save
// in the moment between its creation and its lock is made anew. -1 with errno on failure.
int CreateLockedTemporary(const PathParts& target, std::string& path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string temporary = target.folder + "/" + TemporaryPrefix(target.name) + "XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat status;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &status) == 0 && status.st_nlink > 0) {
            path = temporary;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

OutputFile::~OutputFile() {
    if (file_ != nullptr)
        std::fclose(file_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    if (lock_ >= 0)
        ::close(lock_);
}

ImageFileStatus OutputFile::Open(const std::string& path) {
    // Only regular files are replaced: a pipe or a device keeps its place and its content.
    target_ = ResolvedTarget(path);
    struct stat existing;
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return Failure("cannot open the file for writing: ", "it is not a regular file");
    if (!exists && errno != ENOENT)
        return Failure("cannot open the file for writing: ", ErrnoText(errno));
    const PathParts parts = SplitPath(target_);
    RemoveStaleTemporaries(parts);
    const int fd = CreateLockedTemporary(parts, temporary_);
    if (fd < 0)
        return Failure("cannot open the file for writing: ", ErrnoText(errno));
    CopyAttributes(fd, exists ? &existing : nullptr);
    lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        return Failure("cannot open the file for writing: ", ErrnoText(error));
    }
    return {};
}

ImageFileStatus OutputFile::Close() {
    errno = 0;
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const int writeError = errno;
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    const int closeError = errno;
    file_ = nullptr;
    if (!written)
        return Failure("cannot write the file: ", ErrnoText(writeError));
    if (!closed)
        return Failure("cannot write the file: ", ErrnoText(closeError));
    return {};
}

ImageFileStatus OutputFile::Commit() {
    if (file_ != nullptr) {
        ImageFileStatus status = Close();
        if (!status.ok())
            return status;
    }
    // Opened anew: the metadata writer may have replaced the file it was given.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure("cannot write the file: ", ErrnoText(errno));
    errno = 0;
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool renamed = synced && ::rename(temporary_.c_str(), target_.c_str()) == 0;
    const int renameError = errno;
    ::close(fd);
    if (!synced)
        return Failure("cannot write the file: ", ErrnoText(syncError));
    if (!renamed)
        return Failure("cannot replace the file: ", ErrnoText(renameError));
    temporary_.clear();
    // The rename is only durable once the folder is; the new file is complete either way.
    if (!SyncFolder(SplitPath(target_).folder))
        return Failure("cannot write the folder of the file: ", ErrnoText(errno));
    return {};
}

}  // namespace qv::platform
