/*
 * Collects the values of an image through chained setters, which check nothing, and turns them
 * into a heap-allocated image in Build. Refusing bad values is left to the image's Allocate. Build
 * leaves the values in place, so another Build on the same builder makes a further image from
 * them.
 */
#include "compute/xImageBuilder.h"

#include <memory>

#include "compute/NoThrow.h"
#include "compute/xImage.h"

namespace qv::filter {

xImageBuilder& xImageBuilder::SetWidth(uint64_t width) {
    width_ = width;
    return *this;
}

xImageBuilder& xImageBuilder::SetHeight(uint64_t height) {
    height_ = height;
    return *this;
}

// For planar formats this is the sum over all planes; Allocate divides it by the channel count
// afterwards.
xImageBuilder& xImageBuilder::SetRowBytes(uint64_t rowBytes) {
    rowBytes_ = rowBytes;
    return *this;
}

xImageBuilder& xImageBuilder::SetFormat(int32_t format) {
    format_ = format;
    return *this;
}

xImageBuilder& xImageBuilder::SetData(const void* content) {
    content_ = content;
    return *this;
}

xImageBuilder& xImageBuilder::SetAccessFlag(bool access) {
    access_ = access;
    return *this;
}

// Turning this off matters only with content: without any, Allocate asks for zeros anyway unless
// the image is marked written before read.
xImageBuilder& xImageBuilder::SetZeroFill(bool zeroFill) {
    zeroFill_ = zeroFill;
    return *this;
}

xImageBuilder& xImageBuilder::SetRowsPerChunk(int32_t rowsPerChunk) {
    rowsPerChunk_ = rowsPerChunk;
    return *this;
}

xImageBuilder& xImageBuilder::SetFirstExtent(int32_t extent) {
    firstExtent_ = extent;
    return *this;
}

xImageBuilder& xImageBuilder::SetSecondExtent(int32_t extent) {
    secondExtent_ = extent;
    return *this;
}

xImageBuilder& xImageBuilder::SetChunked(bool chunked) {
    chunked_ = chunked;
    return *this;
}

xImageBuilder& xImageBuilder::SetDevice(qv::parallel::x_device* device) {
    device_ = device;
    return *this;
}

xImageBuilder& xImageBuilder::SetContiguous(bool contiguous) {
    contiguous_ = contiguous;
    return *this;
}

xImageBuilder& xImageBuilder::SetWrittenBeforeRead(bool written) {
    writtenBeforeRead_ = written;
    return *this;
}

xImageBuilder& xImageBuilder::SetSecondFlag(bool secondFlag) {
    secondFlag_ = secondFlag;
    return *this;
}

xImage* xImageBuilder::Build() {
    lastBuilt_ = nullptr;
    std::unique_ptr<xImage> image = qv::parallel::MakeUniqueOrNull<xImage>(device_);
    if (image == nullptr) {
        return nullptr;
    }
    // Both flags must be set before Allocate, which reads them when it asks for the buffer.
    image->SetContiguous(contiguous_);
    image->SetWrittenBeforeRead(writtenBeforeRead_);
    if (!image->Allocate(width_, height_, format_, rowBytes_, content_, access_, zeroFill_,
                         rowsPerChunk_, chunked_, secondFlag_)) {
        return nullptr;
    }
    // The caller now owns the image; the pointer kept here dangles once the caller deletes it.
    lastBuilt_ = image.release();
    return lastBuilt_;
}

}  // namespace qv::filter
