#pragma once
// The fluent interface of the image builder: every setter stores its value and returns the
// builder, and Build makes the image.

#include <cstdint>

namespace qv::parallel {
class x_device;
}

namespace qv::filter {

class xImage;

class IBuilder {
public:
    virtual ~IBuilder() = default;

    virtual IBuilder& SetWidth(uint64_t width) = 0;
    virtual IBuilder& SetHeight(uint64_t height) = 0;
    virtual IBuilder& SetRowBytes(uint64_t rowBytes) = 0;
    virtual IBuilder& SetFormat(int32_t format) = 0;
    virtual IBuilder& SetData(const void* content) = 0;
    virtual IBuilder& SetAccessFlag(bool access) = 0;
    virtual IBuilder& SetZeroFill(bool zeroFill) = 0;
    virtual IBuilder& SetRowsPerChunk(int32_t rowsPerChunk) = 0;
    // Two extents stored for device kinds that take them, as kernel objects store theirs;
    // Build does not use them.
    virtual IBuilder& SetFirstExtent(int32_t extent) = 0;
    virtual IBuilder& SetChunked(bool chunked) = 0;
    virtual IBuilder& SetSecondExtent(int32_t extent) = 0;
    virtual IBuilder& SetDevice(qv::parallel::x_device* device) = 0;
    virtual IBuilder& SetContiguous(bool contiguous) = 0;
    virtual IBuilder& SetSecondFlag(bool secondFlag) = 0;
    // A new image owned by the caller, or null.
    virtual xImage* Build() = 0;
};

}  // namespace qv::filter
