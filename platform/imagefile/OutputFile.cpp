/*
 * Puts a stdio stream on top of a safe save. Open lets the safe save create its file and wraps a
 * duplicate of its descriptor in a stream, and Commit closes that stream before the safe save
 * finishes, so no buffered bytes are left behind. When that close reports an error, Commit returns
 * it and the target is not replaced.
 */
#include "platform/imagefile/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/imagefile/ImageFileSupport.h"

namespace qv::platform {

// This body runs before save_ is destroyed, so the stream is closed first. Its result is dropped
// because a stream still open here was never committed.
OutputFile::~OutputFile() {
    if (file_ != nullptr)
        std::fclose(file_);
}

ImageFileStatus OutputFile::Open(const std::string& path,
                                 const std::optional<FileIdentity>& expected) {
    const SaveStatus opened = save_.Open(path, expected);
    if (!opened.ok())
        return Failure("", opened.error);
    // A stream of its own on the file: the safe save keeps its descriptor and lock.
    const int fd = ::fcntl(save_.Descriptor(), F_DUPFD_CLOEXEC, 0);
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        // Saved first, since close may change errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return Failure("cannot open the file for writing: ", ErrnoText(error));
    }
    return {};
}

ImageFileStatus OutputFile::Close() {
    // Cleared so that an older, unrelated error is not reported; the stream must be open here,
    // which Commit checks before it calls.
    errno = 0;
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const int writeError = errno;
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    const int closeError = errno;
    // fclose gives up the stream even when it fails, so the pointer is cleared on both outcomes
    // and the destructor cannot close it twice.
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
    const SaveStatus committed = save_.Commit();
    if (!committed.ok())
        return Failure("", committed.error);
    return {};
}

}  // namespace qv::platform
