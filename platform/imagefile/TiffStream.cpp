/*
 * Keeps a file position in memory and turns runs of adjoining writes into vectored writes at
 * explicit offsets. Write adds pieces to the pending run, and SendPending empties it when a write
 * lands elsewhere, a limit is reached, or Read or Flush asks for it. Seek moves just the position.
 * Failures go through Fail, which keeps the first error and drops the pending run, so callers need
 * a last Flush to learn whether the data went out.
 */
#include "platform/imagefile/TiffStream.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <new>

namespace qv::platform {

namespace {

// Gathered writes are sent once this much has gathered, or this much of it is copies.
constexpr size_t kSendBytes = size_t{64} << 20;
// Bounds the memory held in copies_; stable data costs just a Piece for each write.
constexpr size_t kSendCopiedBytes = size_t{4} << 20;

}  // namespace

// A failure here is kept as the stream's error rather than thrown, so it shows in the first call
// made.
TiffStream::TiffStream(FILE* file) : fd_(::fileno(file)) {
    struct stat status;
    if (fd_ < 0 || ::fstat(fd_, &status) != 0)
        Fail(errno != 0 ? errno : EBADF);
    else
        size_ = status.st_size;
}

void TiffStream::SetStableMemory(const uint8_t* begin, size_t size) {
    stableBegin_ = begin;
    stableSize_ = size;
}

// Returns false so that callers can fail in one statement.
bool TiffStream::Fail(int error) {
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    pieces_.clear();
    copies_.clear();
    pendingBytes_ = 0;
    return false;
}

bool TiffStream::SendPending() {
    std::vector<iovec> pieces;
    try {
        pieces.reserve(pieces_.size());
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM);
    }
    for (const Piece& piece : pieces_) {
        // Addresses in copies_ are taken only now, because the vector may have moved as it grew;
        // until then a piece holds an index.
        const uint8_t* data =
            piece.stable != nullptr ? piece.stable : copies_.data() + piece.copyAt;
        pieces.push_back({const_cast<uint8_t*>(data), piece.size});
    }
    int64_t at = pendingAt_;
    size_t first = 0;
    while (first < pieces.size()) {
        const int count = static_cast<int>(std::min<size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t sent = ::pwritev(fd_, pieces.data() + first, count, at);
        if (sent < 0 && errno == EINTR)
            continue;
        // Nothing sent counts as an error, or the loop might never end.
        if (sent <= 0)
            return Fail(sent < 0 ? errno : EIO);
        at += sent;
        // Steps over the pieces sent whole, and into the one sent in part.
        auto left = static_cast<size_t>(sent);
        // With pieces of 10 and 20 bytes and 15 sent, the first is passed over and the second goes
        // on 5 bytes in with 15 left.
        while (left > 0 && left >= pieces[first].iov_len)
            left -= pieces[first++].iov_len;
        if (left > 0) {
            pieces[first].iov_base = static_cast<uint8_t*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
    pieces_.clear();
    copies_.clear();
    pendingBytes_ = 0;
    return true;
}

bool TiffStream::Flush() {
    if (error_ != 0)
        return false;
    return pendingBytes_ == 0 || SendPending();
}

int64_t TiffStream::Read(void* buffer, int64_t size) {
    // Pending data goes out first, so that a read sees what was just written.
    if (size < 0 || !Flush())
        return -1;
    auto* target = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < size) {
        const ssize_t read =
            ::pread(fd_, target + done, static_cast<size_t>(size - done), position_ + done);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            Fail(errno);
            return -1;
        }
        if (read == 0)
            break;  // the end of the file
        done += read;
    }
    position_ += done;
    return done;
}

int64_t TiffStream::Write(const void* buffer, int64_t size) {
    if (error_ != 0 || size < 0)
        return -1;
    // A run of 50 bytes from 100 is continued by a write at 150; one at any other position sends
    // it first.
    if (pendingBytes_ > 0 && position_ != pendingAt_ + static_cast<int64_t>(pendingBytes_) &&
        !SendPending())
        return -1;
    // An empty piece must not be queued: SendPending would see nothing sent and report an error.
    if (size == 0)
        return 0;
    if (pendingBytes_ == 0)
        pendingAt_ = position_;
    const auto* data = static_cast<const uint8_t*>(buffer);
    const auto count = static_cast<size_t>(size);
    // Comparing pointers into different blocks with <= is unspecified; less_equal gives a total
    // order.
    const std::less_equal<const uint8_t*> notAfter;
    const bool stable = stableBegin_ != nullptr && notAfter(stableBegin_, data) &&
                        count <= stableSize_ &&
                        notAfter(data, stableBegin_ + (stableSize_ - count));
    try {
        if (stable) {
            pieces_.push_back({data, 0, count});
        } else {
            pieces_.push_back({nullptr, copies_.size(), count});
            copies_.insert(copies_.end(), data, data + count);
        }
    } catch (const std::bad_alloc&) {
        Fail(ENOMEM);  // the library's C code above must not see an exception
        return -1;
    }
    pendingBytes_ += count;
    position_ += size;
    size_ = std::max(size_, position_);
    if ((pendingBytes_ >= kSendBytes || copies_.size() >= kSendCopiedBytes) && !SendPending())
        return -1;
    return size;
}

int64_t TiffStream::Seek(int64_t offset, int whence) {
    if (error_ != 0)
        return -1;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
    // The base is not negative, so neither check can overflow. From position 10, an offset of -10
    // gives 0 and -11 is refused; going past the end is allowed.
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || offset < -base ||
        offset > INT64_MAX - base)
        return -1;
    position_ = base + offset;
    return position_;
}

int64_t TiffStream::Size() {
    return error_ != 0 ? 0 : size_;
}

}  // namespace qv::platform
