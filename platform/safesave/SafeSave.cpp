#include "platform/safesave/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/safesave/FileAttributes.h"

namespace qv::platform {

namespace {

// Temporary files are named ".<target's name>.qvsave-XXXXXX" so that they are hidden, sort
// beside their target and can be told from anything else.
constexpr std::string_view kTemporaryTag = ".qvsave-";
constexpr size_t kUniqueLetters = 6;

constexpr char kChangedText[] =
    "the file was replaced, moved or deleted after it was read, so nothing is saved over it";

// When this program started: temporary files older than that are left by an earlier one.
const timespec kRunStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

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

bool IsTemporaryName(std::string_view name) {
    const size_t tagged = kTemporaryTag.size() + kUniqueLetters;
    return name.size() > tagged + 1 && name.front() == '.' &&
           name.substr(name.size() - tagged, kTemporaryTag.size()) == kTemporaryTag;
}

bool IsOlderThanTheRun(const struct stat& status) {
    const timespec& modified = status.st_mtim;
    return modified.tv_sec < kRunStart.tv_sec ||
           (modified.tv_sec == kRunStart.tv_sec && modified.tv_nsec < kRunStart.tv_nsec);
}

SaveStatus Failure(std::string_view prefix, int error) {
    SaveStatus status;
    status.error = std::string(prefix) + std::error_code(error, std::generic_category()).message();
    return status;
}

SaveStatus Failure(std::string text) {
    SaveStatus status;
    status.error = std::move(text);
    return status;
}

SaveStatus TargetChanged() {
    SaveStatus status = Failure(kChangedText);
    status.targetChanged = true;
    return status;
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

// Removes the temporary files in the target's folder that no running save holds (each save
// keeps its file locked until it ends, and a killed process's lock is gone with it): those of
// the target, and those of other files that this user owns and that an earlier run left.
void RemoveStaleTemporaries(const PathParts& target) {
    DIR* folder = ::opendir(target.folder.c_str());
    if (folder == nullptr)
        return;
    const std::string prefix = TemporaryPrefix(target.name);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!IsTemporaryName(name))
            continue;
        const int fd = ::openat(::dirfd(folder), entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        const bool ours = name.starts_with(prefix) && name.size() == prefix.size() + kUniqueLetters;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            (ours || (status.st_uid == ::geteuid() && IsOlderThanTheRun(status))) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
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

// The target as it is now: fails when it is not a regular file, or not the expected one.
SaveStatus CheckTarget(const std::string& target, const std::optional<FileIdentity>& expected,
                       struct stat& existing, bool& exists) {
    exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return Failure("cannot open the file for writing: ", errno);
    if (expected && (!exists || IdentityOfFile(target) != expected))
        return TargetChanged();
    if (exists && !S_ISREG(existing.st_mode))
        return Failure("cannot open the file for writing: it is not a regular file");
    return {};
}

}  // namespace

SafeSaveFile::~SafeSaveFile() {
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

SaveStatus SafeSaveFile::Open(const std::string& path,
                              const std::optional<FileIdentity>& expected) {
    // Only regular files are replaced: a pipe or a device keeps its place and its content.
    target_ = ResolvedTarget(path);
    expected_ = expected;
    struct stat existing;
    bool exists = false;
    if (SaveStatus status = CheckTarget(target_, expected_, existing, exists); !status.ok())
        return status;
    const PathParts parts = SplitPath(target_);
    RemoveStaleTemporaries(parts);
    descriptor_ = CreateLockedTemporary(parts, temporary_);
    if (descriptor_ < 0)
        return Failure("cannot open the file for writing: ", errno);
    return {};
}

SaveStatus SafeSaveFile::Commit() {
    // Opened anew: a writer may have replaced the file it was given (the lock is taken again
    // on what the name now holds).
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure("cannot write the file: ", errno);
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct stat existing;
    bool exists = false;
    SaveStatus status = CheckTarget(target_, expected_, existing, exists);
    if (status.ok()) {
        status.error =
            CopyFileAttributes(fd, exists ? target_ : std::string(), exists ? &existing : nullptr);
    }
    if (status.ok() && ::fsync(fd) != 0)
        status = Failure("cannot write the file: ", errno);
    // The target's identity is checked once more just before it is replaced.
    if (status.ok() && expected_ && IdentityOfFile(target_) != expected_)
        status = TargetChanged();
    if (status.ok() && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        status = Failure("cannot replace the file: ", errno);
    ::close(fd);
    if (!status.ok())
        return status;
    temporary_.clear();
    ::close(descriptor_);
    descriptor_ = -1;
    // The rename is only durable once the folder is; the new file is complete either way.
    if (!SyncFolder(SplitPath(target_).folder))
        return Failure("cannot write the folder of the file: ", errno);
    return {};
}

SaveStatus SaveFileSafely(const std::string& path, std::string_view bytes) {
    SafeSaveFile file;
    SaveStatus status = file.Open(path);
    for (size_t written = 0; status.ok() && written < bytes.size();) {
        const ssize_t count =
            ::write(file.Descriptor(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno != EINTR)
            status = Failure("cannot write the file: ", errno);
        else if (count > 0)
            written += static_cast<size_t>(count);
    }
    return status.ok() ? file.Commit() : status;
}

}  // namespace qv::platform
