#pragma once
// The image the engines compute on: a header (size, pixel format, channel layout, row
// bytes) over one device buffer.
//
// Ownership: an image owns its buffer unless it is shared (ShareFrom) or the buffer holds
// foreign memory (wrapped caller memory, or an alias of another buffer), which is left to
// whoever made it. Allocate and ShareFrom release the current buffer by this rule first.
// Refusals answer false and leave no buffer behind; nothing logs or throws.

#include <cstdint>

#include "compute/xObject.h"

namespace qv::parallel {
class x_device;
class xBuffer;
}  // namespace qv::parallel

namespace qv::filter {

namespace common {
class CVLPyramid;
}

class xImage : public xObject {
public:
    // An empty image on the device: no buffer, level index -1, all sizes 0, flags clear.
    explicit xImage(qv::parallel::x_device* device);
    ~xImage() override;

    // Allocates a zero-filled buffer of height rows for the format (or one holding a copy of
    // content, read as consecutive rows of the row bytes). Row bytes below width x bytes per
    // pixel (0 included) are replaced by channels x (width x bytes per channel rounded up
    // to a multiple of 16). Chunked images get a row-chunked buffer (contiguous when the
    // image's contiguous flag is set), others a linear one. Planar formats store the row
    // bytes of one plane. Refused for a zero width, height or format code, an unlisted code
    // or a missing device.
    bool Allocate(uint64_t width, uint64_t height, int32_t format, uint64_t rowBytes,
                  const void* content, bool access, bool zeroFill, int32_t rowsPerChunk,
                  bool chunked, bool secondFlag);
    // Makes this image a second header over other's buffer, which it then does not own.
    // This image keeps its own device.
    bool ShareFrom(const xImage* other);

    qv::parallel::x_device* GetDevice() const { return device_; }
    qv::parallel::xBuffer* GetBuffer() const { return buffer_; }
    // The first byte of the pixels when every row follows the one before at row bytes steps
    // (a linear or one-block buffer, or a single chunk), so the image can be read as one
    // array; null without a buffer or for pixels spread over separate chunk blocks.
    uint8_t* Data() const;
    common::CVLPyramid* GetOwnerPyramid() const { return ownerPyramid_; }
    void SetOwnerPyramid(common::CVLPyramid* pyramid) { ownerPyramid_ = pyramid; }
    int32_t GetLevelIndex() const { return levelIndex_; }
    void SetLevelIndex(int32_t level) { levelIndex_ = level; }
    bool IsShared() const { return shared_; }
    const void* GetInitialContent() const { return initialContent_; }
    int32_t GetFormat() const { return format_; }
    uint64_t GetChannels() const { return channels_; }
    uint64_t GetBytesPerChannel() const { return bytesPerChannel_; }
    uint64_t GetBitsPerPixel() const { return bitsPerPixel_; }
    uint64_t GetWidth() const { return width_; }
    uint64_t GetHeight() const { return height_; }
    uint64_t GetRowBytes() const { return rowBytes_; }
    bool IsChunked() const { return chunked_; }
    bool IsContiguous() const { return contiguous_; }
    // Asks the next Allocate of a chunked image for one block with chunk views.
    void SetContiguous(bool contiguous) { contiguous_ = contiguous; }
    bool IsWrittenBeforeRead() const { return writtenBeforeRead_; }
    // For an image whose every byte its first user writes before anything reads it: the next
    // Allocate of a chunked image without content asks for no zero fill, so blocks that a
    // batch kept from an earlier image come as they are instead of cleared (and its memory
    // may hold anything until written).
    void SetWrittenBeforeRead(bool written) { writtenBeforeRead_ = written; }

private:
    void ReleaseBuffer();

    qv::parallel::x_device* device_ = nullptr;
    qv::parallel::xBuffer* buffer_ = nullptr;
    common::CVLPyramid* ownerPyramid_ = nullptr;
    int32_t levelIndex_ = -1;
    bool shared_ = false;
    const void* initialContent_ = nullptr;
    int32_t format_ = 0;
    uint64_t channels_ = 0;
    uint64_t bytesPerChannel_ = 0;
    uint64_t bitsPerPixel_ = 0;
    uint64_t width_ = 0;
    uint64_t height_ = 0;
    uint64_t rowBytes_ = 0;
    bool chunked_ = false;
    bool contiguous_ = false;
    bool writtenBeforeRead_ = false;
};

}  // namespace qv::filter
