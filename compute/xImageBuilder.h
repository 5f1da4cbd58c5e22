#pragma once
// Builds an engine image:
//   xImageBuilder().SetDevice(d).SetWidth(w).SetHeight(h).SetFormat(0x501).Build()
// Row bytes 0 let the image compute its own. Content given to a chunked image is copied in
// as consecutive rows of the row bytes. By default the image is row-chunked in chunks of 32
// rows, each its own block; SetContiguous puts all chunks into one block.

#include "compute/IBuilder.h"

namespace qv::filter {

class xImageBuilder final : public IBuilder {
public:
    xImageBuilder& SetWidth(uint64_t width) override;
    xImageBuilder& SetHeight(uint64_t height) override;
    xImageBuilder& SetRowBytes(uint64_t rowBytes) override;
    xImageBuilder& SetFormat(int32_t format) override;
    xImageBuilder& SetData(const void* content) override;
    xImageBuilder& SetAccessFlag(bool access) override;
    xImageBuilder& SetZeroFill(bool zeroFill) override;
    xImageBuilder& SetRowsPerChunk(int32_t rowsPerChunk) override;
    xImageBuilder& SetFirstExtent(int32_t extent) override;
    xImageBuilder& SetChunked(bool chunked) override;
    xImageBuilder& SetSecondExtent(int32_t extent) override;
    xImageBuilder& SetDevice(qv::parallel::x_device* device) override;
    xImageBuilder& SetContiguous(bool contiguous) override;
    xImageBuilder& SetSecondFlag(bool secondFlag) override;
    // xImage::SetWrittenBeforeRead for the image built.
    xImageBuilder& SetWrittenBeforeRead(bool written);
    // Null without a device, when the image refuses the values or when its memory cannot be
    // had.
    xImage* Build() override;

    // The image the last successful Build returned (not owned), null after a failed one.
    xImage* GetLastBuilt() const { return lastBuilt_; }
    int32_t GetFirstExtent() const { return firstExtent_; }
    int32_t GetSecondExtent() const { return secondExtent_; }

private:
    uint64_t width_ = 0;
    uint64_t height_ = 0;
    uint64_t rowBytes_ = 0;
    int32_t format_ = 0;
    const void* content_ = nullptr;
    bool access_ = false;
    bool zeroFill_ = false;
    int32_t rowsPerChunk_ = 32;
    int32_t firstExtent_ = 0;
    int32_t secondExtent_ = 0;
    bool chunked_ = true;
    qv::parallel::x_device* device_ = nullptr;
    bool contiguous_ = false;
    bool writtenBeforeRead_ = false;
    bool secondFlag_ = false;
    xImage* lastBuilt_ = nullptr;
};

}  // namespace qv::filter
