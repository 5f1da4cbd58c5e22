#include "platform/imagefile/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/imagefile/ImageFileSupport.h"

namespace qv::platform {

OutputFile::~OutputFile() {
    if (file_ != nullptr)
        std::fclose(file_);
    if (created_ && !committed_)
        ::unlink(path_.c_str());
}

ImageFileStatus OutputFile::Open(const std::string& path) {
    constexpr mode_t kMode = 0666;  // narrowed by the process's umask, as any new file
    // Only regular files are written: a pipe without reader would block the open for ever (and
    // O_NONBLOCK makes it fail instead), a device would take the bytes or refuse them. Creating
    // exclusively tells whether this call made the file, and so may remove it.
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return Failure("cannot open the file for writing: ", "it is not a regular file");
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kMode);
    created_ = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), kFlags | O_TRUNC);
    if (fd < 0)
        return Failure("cannot open the file for writing: ", ErrnoText(errno));
    struct stat opened;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Failure("cannot open the file for writing: ", "it is not a regular file");
    }
    path_ = path;
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        return Failure("cannot open the file for writing: ", ErrnoText(error));
    }
    return {};
}

ImageFileStatus OutputFile::Commit() {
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
    committed_ = true;
    return {};
}

}  // namespace qv::platform
