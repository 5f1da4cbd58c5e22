#pragma once
// Device buffers: the bytes of one image, table or parameter block for the kernels.
//
// Common rules: buffers are made only through their device (x_device), which deletes a
// buffer again when its allocation answers false. Row indexes are signed 32-bit values,
// widened with their sign and compared as unsigned 64-bit numbers, so a negative row is
// always outside. Row queries only read the chunk list, so any number of kernel threads may
// call them at once; allocations and releases belong to the owner's thread.

#include <cstdint>
#include <vector>

namespace qv::parallel {

class x_device;

// One chunk of rows. Every chunk of a buffer has the buffer's rows per chunk except the
// last, which has the rest.
struct ChunkRecord {
    uint64_t rows = 0;
    uint64_t width = 0;     // pixel width given by the creator; carried, not used
    uint64_t rowBytes = 0;  // distance between two rows of the chunk
    uint64_t firstRow = 0;  // index of the chunk's first row within the buffer
    uint64_t bytes = 0;     // rows x row bytes (0 for a wrapped host block)
    bool notOwned = false;  // the memory is no separate allocation of this buffer
    bool hasMemory = false;
    uint8_t* data = nullptr;  // first byte of the chunk's first row
};

// {format code, rows of the chunk holding a row, row bytes of that chunk}.
struct ChunkInfo {
    int32_t format = -1;
    uint64_t rows = 0;
    uint64_t rowBytes = 0;
};

struct RowLayout {
    bool planar = false;  // bit 0x200 of the format code
    uint64_t rows = 0;
    uint64_t rowBytes = 0;
};

struct RowLayoutFlags {
    bool fourChannel = false;  // bit 0x1000 of the format code
    bool planar = false;       // bit 0x200 of the format code
    uint64_t rows = 0;
    uint64_t rowBytes = 0;
};

struct RowLocation {
    uint64_t rowInChunk = 0;
    uint8_t* data = nullptr;  // the chunk's data
};

struct RowPosition {
    uint64_t chunkRows = 0;
    uint64_t rowInChunk = 0;
    uint8_t* data = nullptr;  // the chunk's data
};

class xBuffer {
public:
    // Memory location of an allocated buffer; -1 until then.
    static constexpr int32_t kHostMemory = 0;

    explicit xBuffer(x_device* device) : device_(device) {}
    xBuffer(const xBuffer&) = delete;
    xBuffer& operator=(const xBuffer&) = delete;
    // Releases the memory the buffer owns; wrapped and aliased memory is left alone.
    virtual ~xBuffer() = default;

    // Allocations answer false for bad arguments. A rows-per-chunk value below 1 means the
    // default of 32 rows.
    virtual bool AllocateLinear(uint64_t size, const void* content, bool access, bool zeroFill) = 0;
    // Per-chunk blocks with the layout of another buffer's chunk list and a copy of its bytes.
    virtual bool AllocateLike(uint64_t rows, uint64_t rowBytes,
                              const std::vector<ChunkRecord>& chunks) = 0;
    // One block per chunk. Content, when given, is read as consecutive rows of rowBytes.
    virtual bool AllocateChunked(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                 const void* content, bool access, bool zeroFill,
                                 int32_t rowsPerChunk) = 0;
    // One block with chunk views into it.
    virtual bool AllocateContiguous(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                    const void* content, bool access, bool secondFlag,
                                    int32_t rowsPerChunk) = 0;
    // Chunk views into caller memory, which must outlive the buffer.
    virtual bool WrapChunked(uint64_t rows, uint64_t width, uint64_t rowBytes, void* memory,
                             bool access, int32_t rowsPerChunk) = 0;
    // Copies exactly the buffer's size into or out of its linear memory.
    virtual bool Write(uint64_t size, const void* source) = 0;
    virtual bool Read(uint64_t size, void* destination) const = 0;
    // Copies every chunk's bytes to destination, chunk k at rowBytes x (rows of chunk 0) x k.
    virtual bool ReadRows(uint64_t rows, uint64_t rowBytes, void* destination) const = 0;
    // Makes this a linear buffer holding a copy of other's linear memory.
    virtual bool CopyFrom(const xBuffer* other) = 0;
    // The image's row bytes (per plane for planar formats) and pixel format code.
    virtual void SetRowLayout(uint64_t rowBytes, int32_t format) = 0;
    // One chunk of all rows over caller memory, which must outlive the buffer.
    virtual bool WrapHost(uint64_t rows, uint64_t rowBytes, void* memory, bool access) = 0;
    // A second buffer object over all of source's memory and chunk layout.
    virtual bool AliasOf(const xBuffer* source) = 0;
    // Whether the bytes live in a device's own memory rather than the host's; host buffers
    // answer false, and nothing relies on the answer.
    virtual bool IsDeviceMemory() const { return false; }

    virtual uint8_t* GetData() const = 0;  // linear memory, null for per-chunk buffers
    virtual const std::vector<ChunkRecord>& GetChunks() const = 0;
    virtual uint64_t GetRowBytes() const = 0;  // of the first chunk, 0 without chunks
    virtual RowLayout GetRowLayout(int32_t row) const = 0;
    virtual RowLayoutFlags GetRowLayoutFlags(int32_t row) const = 0;
    virtual ChunkInfo GetChunkInfo(int32_t row) const = 0;  // {-1, 0, 0} without chunks
    virtual uint64_t GetChunkIndex(int32_t row) const = 0;
    virtual uint8_t* RowPointer(int32_t row) const = 0;  // null outside or without chunks
    virtual uint8_t* RowPointerInChunk(int32_t chunk, int32_t row) const = 0;
    virtual RowLocation LocateRowData(int32_t row) const = 0;
    virtual RowPosition LocateRow(int32_t row) const = 0;

    x_device* GetDevice() const { return device_; }
    uint64_t GetSize() const { return size_; }
    int32_t GetMemoryLocation() const { return location_; }
    bool GetAccessFlag() const { return access_; }
    bool HasForeignMemory() const { return foreign_; }
    bool IsSingleBlock() const { return singleBlock_; }
    bool IsCallerBlock() const { return callerBlock_; }
    int32_t GetRowsPerChunk() const { return rowsPerChunk_; }
    int32_t GetFormat() const { return format_; }

protected:
    x_device* device_ = nullptr;
    uint64_t size_ = 0;
    int32_t location_ = -1;
    bool access_ = false;
    bool foreign_ = false;
    bool singleBlock_ = false;
    bool callerBlock_ = false;  // wrapped caller memory; the contiguous allocation's 2nd flag
    int32_t rowsPerChunk_ = 32;
    int32_t format_ = -1;
};

}  // namespace qv::parallel
