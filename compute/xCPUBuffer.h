#pragma once
// The host-memory buffer of the CPU device. Blocks come from the HostMemoryRegistry.
//
// Kinds, by the allocation that made them:
//   AllocateLinear      one owned block, no chunks
//   AllocateChunked     one owned block per chunk
//   AllocateLike        one owned block per chunk, layout copied from a chunk list
//   AllocateContiguous  one owned block, chunks are views into it
//   WrapChunked         caller memory, chunks are views into it
//   WrapHost            caller memory as one chunk of all rows
//   AliasOf             another buffer's memory and chunk layout
// Every allocation first releases what the buffer held, so none of them leaks. An
// allocation that cannot have its memory answers false and leaves the buffer empty;
// nothing is thrown.

#include <cstddef>
#include <vector>

#include "compute/xBuffer.h"

namespace qv::parallel {

class xCPUBuffer final : public xBuffer {
public:
    explicit xCPUBuffer(x_device* device) : xBuffer(device) {}
    ~xCPUBuffer() override;

    bool AllocateLinear(uint64_t size, const void* content, bool access, bool zeroFill) override;
    bool AllocateLike(uint64_t rows, uint64_t rowBytes,
                      const std::vector<ChunkRecord>& chunks) override;
    bool AllocateChunked(uint64_t rows, uint64_t width, uint64_t rowBytes, const void* content,
                         bool access, bool zeroFill, int32_t rowsPerChunk) override;
    bool AllocateContiguous(uint64_t rows, uint64_t width, uint64_t rowBytes, const void* content,
                            bool access, bool secondFlag, int32_t rowsPerChunk) override;
    bool WrapChunked(uint64_t rows, uint64_t width, uint64_t rowBytes, void* memory, bool access,
                     int32_t rowsPerChunk) override;
    bool Write(uint64_t size, const void* source) override;
    // A wrapped buffer copies nothing (the caller holds the bytes) and succeeds; an alias
    // refuses, because its destination would stay unfilled.
    bool Read(uint64_t size, void* destination) const override;
    bool ReadRows(uint64_t rows, uint64_t rowBytes, void* destination) const override;
    // Refuses a source without linear memory (per-chunk buffers and their aliases), whose
    // bytes a linear copy cannot take; this buffer is then left as it was.
    bool CopyFrom(const xBuffer* other) override;
    void SetRowLayout(uint64_t rowBytes, int32_t format) override;
    bool WrapHost(uint64_t rows, uint64_t rowBytes, void* memory, bool access) override;
    bool AliasOf(const xBuffer* source) override;

    uint8_t* GetData() const override { return linear_; }
    const std::vector<ChunkRecord>& GetChunks() const override { return chunks_; }
    uint64_t GetRowBytes() const override;
    RowLayout GetRowLayout(int32_t row) const override;
    RowLayoutFlags GetRowLayoutFlags(int32_t row) const override;
    ChunkInfo GetChunkInfo(int32_t row) const override;
    uint64_t GetChunkIndex(int32_t row) const override;
    uint8_t* RowPointer(int32_t row) const override;
    uint8_t* RowPointerInChunk(int32_t chunk, int32_t row) const override;
    RowLocation LocateRowData(int32_t row) const override;
    RowPosition LocateRow(int32_t row) const override;

private:
    // Frees exactly the memory this buffer owns, forgets every pointer, drops the chunk
    // records and clears the kind flags.
    void Reset();
    // Room for count chunk records; false when it cannot be had.
    bool ReserveChunks(size_t count);
    // Chunk records of rows rows in chunks of rowsPerChunk_ rows; chunk k's data is at
    // block + rowBytes x rowsPerChunk_ x k when block is given. False when the records
    // cannot be had.
    bool BuildLayout(uint64_t rows, uint64_t width, uint64_t rowBytes, uint8_t* block);

    uint8_t* linear_ = nullptr;
    bool alias_ = false;
    std::vector<ChunkRecord> chunks_;
};

}  // namespace qv::parallel
