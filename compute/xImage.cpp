/*
 * Keeps an image's pixel layout beside one device buffer and decides who frees that buffer.
 * Allocate looks the format up, settles the row bytes, has the device make the memory and then
 * writes the layout into the buffer. ShareFrom copies another image's layout and buffer pointer
 * instead. Both drop the old buffer through ReleaseBuffer before taking a new one, and the
 * destructor uses it too.
 */
#include "compute/xImage.h"

#include "compute/PixelFormat.h"
#include "compute/xBuffer.h"
#include "compute/x_device.h"

namespace qv::filter {

namespace {

constexpr uint64_t kRowAlignment = 16;

}  // namespace

xImage::xImage(qv::parallel::x_device* device) : device_(device) {}

xImage::~xImage() {
    ReleaseBuffer();
}

void xImage::ReleaseBuffer() {
    // The shared flag must be read before it is cleared below; clearing it makes the next buffer
    // from Allocate owned again.
    if (buffer_ != nullptr && !shared_ && !buffer_->HasForeignMemory()) {
        delete buffer_;
    }
    buffer_ = nullptr;
    shared_ = false;
}

bool xImage::Allocate(uint64_t width, uint64_t height, int32_t format, uint64_t rowBytes,
                      const void* content, bool access, bool zeroFill, int32_t rowsPerChunk,
                      bool chunked, bool secondFlag) {
    chunked_ = chunked;
    if (width == 0 || height == 0 || format == 0 || device_ == nullptr) {
        return false;
    }
    ReleaseBuffer();
    const PixelFormatInfo info = GetPixelFormatInfo(format);
    if (info.channels == 0 || info.bytesPerChannel == 0 || info.bitsPerPixel == 0) {
        return false;
    }
    channels_ = info.channels;
    bytesPerChannel_ = info.bytesPerChannel;
    bitsPerPixel_ = info.bitsPerPixel;
    // A pitch that cannot hold a row of pixels would overlap the rows.
    if (rowBytes < width * (info.bitsPerPixel / 8)) {
        // Each channel's row is rounded up on its own: width 100 with 4 channels of 1 byte gives
        // 100, rounded to 112, times 4 = 448 bytes.
        const uint64_t channelBytes = width * info.bytesPerChannel;
        rowBytes =
            info.channels * ((channelBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
    }
    width_ = width;
    height_ = height;
    initialContent_ = content;
    format_ = format;
    // New images start as zeros whatever the zero-fill request: the engines' stages rely on
    // an image they have not written yet reading as zeros. An image its user writes whole
    // first is spared the clearing of kept blocks.
    const bool zero = (zeroFill || content == nullptr) && !writtenBeforeRead_;
    buffer_ = chunked ? device_->CreateBuffer(height, width, rowBytes, content, access, zero,
                                              rowsPerChunk, contiguous_, secondFlag)
                      : device_->CreateLinearBuffer(height * rowBytes, content, access, zero);
    if (buffer_ == nullptr) {
        return false;
    }
    // The buffer was made with the rows of all planes together; from here on the row bytes mean
    // one plane, so 3 planes of 112 bytes turn 336 into 112.
    if (info.planar) {
        rowBytes /= info.channels;
    }
    rowBytes_ = rowBytes;
    buffer_->SetRowLayout(rowBytes, format);
    return true;
}

uint8_t* xImage::Data() const {
    if (buffer_ == nullptr) {
        return nullptr;
    }
    if (buffer_->GetData() != nullptr) {
        return buffer_->GetData();
    }
    const auto& chunks = buffer_->GetChunks();
    return chunks.size() == 1 ? chunks.front().data : nullptr;
}

bool xImage::ShareFrom(const xImage* other) {
    // Sharing with itself is refused because ReleaseBuffer could free the very buffer to be
    // shared.
    if (device_ == nullptr || other == nullptr || other == this) {
        return false;
    }
    ReleaseBuffer();
    rowBytes_ = other->rowBytes_;
    channels_ = other->channels_;
    format_ = other->format_;
    bitsPerPixel_ = other->bitsPerPixel_;
    bytesPerChannel_ = other->bytesPerChannel_;
    if (channels_ == 0 || bitsPerPixel_ == 0 || bytesPerChannel_ == 0) {
        return false;
    }
    width_ = other->width_;
    height_ = other->height_;
    initialContent_ = other->initialContent_;
    // Only the pointer is copied, so the buffer's owner must keep it as long as this header uses
    // it.
    buffer_ = other->buffer_;
    chunked_ = other->chunked_;
    contiguous_ = other->contiguous_;
    shared_ = true;
    return true;
}

}  // namespace qv::filter
