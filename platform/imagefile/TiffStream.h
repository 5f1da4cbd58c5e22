#pragma once
// The file a TIFF image is read from or written to, as the TIFF library's client procedures
// use it. The library reads and writes a strip at a time and seeks before each one; through a
// stdio stream every seek flushes the stream and costs system calls of its own, and every
// strip write is a write call that dirties the file's inode again. Here the position is kept
// in memory, reads go straight to the descriptor at that position, and writes that follow one
// another are gathered and sent to the file in large vectored writes. Writes from memory the
// caller declared stable (the rows being encoded) are sent from there without a copy; other
// data is copied, since the library reuses its buffers.
//
// A failed write can show only when the gathered data is sent: at a seek elsewhere, a read,
// Flush or when enough has gathered. The first failure's errno is kept (Error) and every
// later call fails.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qv::platform {

class TiffStream {
public:
    // file: an open stream whose descriptor is used from now on; nothing may be waiting in its
    // buffer to be written. Its read buffer is ignored (reads name their position).
    explicit TiffStream(FILE* file);

    // Memory that stays unchanged until the last Flush: writes from inside it are sent from
    // there.
    void SetStableMemory(const uint8_t* begin, size_t size);

    // As read(2) and write(2) at the stream's position, which they move on; -1 on failure.
    int64_t Read(void* buffer, int64_t size);
    int64_t Write(const void* buffer, int64_t size);
    // As lseek(2); -1 on failure (a negative position, or gathered data that cannot be sent).
    int64_t Seek(int64_t offset, int whence);
    // The file's size, counting data gathered but not yet sent.
    int64_t Size();
    // Sends every gathered write; false on failure.
    bool Flush();
    // errno of the first call that failed, 0 while none has.
    int Error() const { return error_; }

private:
    struct Piece {
        const uint8_t* stable = nullptr;  // the data, in stable memory; null: in copies_
        size_t copyAt = 0;
        size_t size = 0;
    };

    bool Fail(int error);
    bool SendPending();

    int fd_ = -1;
    int error_ = 0;
    int64_t position_ = 0;
    int64_t size_ = 0;
    const uint8_t* stableBegin_ = nullptr;
    size_t stableSize_ = 0;
    // Writes gathered from pendingAt_ on, in file order.
    int64_t pendingAt_ = 0;
    size_t pendingBytes_ = 0;
    std::vector<Piece> pieces_;
    std::vector<uint8_t> copies_;
};

}  // namespace qv::platform
