#pragma once
// A compute device makes buffers (xBuffer) and kernel objects (xKernel); the one kind that
// exists is the CPU device (xcpu_device).
//
// Common rules: every Create operation returns a new object owned by the caller, or null
// for bad arguments; none throws or logs. What a device makes keeps a plain pointer to it,
// so the device must outlive every buffer, kernel object and image made on it.

#include <cstdint>
#include <string>

namespace qv::parallel {

class xBuffer;
class xKernel;

class x_device {
public:
    // Kernel launches, runs and the kernel registry refuse a device of another type.
    static constexpr int32_t kCpuDeviceType = 3;

    x_device() = default;
    x_device(const x_device&) = delete;
    x_device& operator=(const x_device&) = delete;
    virtual ~x_device() = default;

    // A row-chunked buffer. No content and not contiguous: one block per chunk (zero-filled
    // when asked). Contiguous: one block with chunk views, zero-filled without content (the
    // second flag is recorded).
    // Content without contiguous: one block per chunk filled from content read as
    // consecutive rows. Refused for 0 rows or 0 row bytes.
    virtual xBuffer* CreateBuffer(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                  const void* content, bool access, bool zeroFill,
                                  int32_t rowsPerChunk, bool contiguous, bool secondFlag) = 0;
    // A per-chunk buffer with source's chunk layout and a copy of its bytes.
    virtual xBuffer* CreateBufferLike(const xBuffer* source) = 0;
    // A linear block of size bytes; refused for size 0.
    virtual xBuffer* CreateLinearBuffer(uint64_t size, const void* content, bool access,
                                        bool zeroFill) = 0;
    // Caller memory as one chunk of all rows; the caller keeps it alive as long as the buffer.
    virtual xBuffer* CreateBufferFromHost(uint64_t rows, uint64_t rowBytes, void* memory) = 0;
    // A second buffer object over all of source's memory; refused unless source lies in host
    // memory.
    virtual xBuffer* CreateSubBuffer(const xBuffer* source) = 0;
    // Caller memory in chunks of 32 rows.
    virtual xBuffer* CreateChunkedBuffer(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                         void* memory, bool access) = 0;
    // Kernel objects carry a copy of the name, which is not looked up before a run; an empty
    // name is normal (the name is set before each launch). The extents are stored unused.
    virtual xKernel* CreateKernel(const std::string& name, int32_t firstExtent,
                                  int32_t secondExtent) = 0;
    virtual xKernel* CreateKernel(const std::string& name, int32_t rows) = 0;
    virtual xKernel* CreateKernel(const std::string& name) = 0;

    uint64_t GetTotalMemory() const { return totalMemory_; }  // bytes of physical memory
    int32_t GetDeviceType() const { return deviceType_; }
    const std::u16string& GetName() const { return name_; }  // the processor's name
    const std::u16string& GetDescription() const { return description_; }
    uint32_t GetWorkerCount() const { return workerCount_; }

protected:
    uint64_t totalMemory_ = 0;
    int32_t deviceType_ = -1;
    std::u16string name_;
    std::u16string description_;
    uint32_t workerCount_ = 0;
};

}  // namespace qv::parallel
