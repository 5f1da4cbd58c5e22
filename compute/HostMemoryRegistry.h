#pragma once
// The process-wide bookkeeping of the host memory that CPU buffers allocate: every block
// with its size, the bytes in use and the peak. One mutex guards it; it is taken once per
// block, never per row.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace qv::parallel {

class HostMemoryRegistry {
public:
    // The single registry. It is never destroyed, so buffers that outlive static
    // destruction (named images released at exit) can still free their blocks.
    static HostMemoryRegistry& Instance();

    // A new block of size bytes, aligned to a cache line, zero-filled when asked; null when
    // the memory cannot be had (nothing is thrown). Blocks of 256 KiB and more come from
    // the system's pages (zero, and resident only where written; given back when freed),
    // smaller ones from calloc or malloc.
    uint8_t* Allocate(uint64_t size, bool zeroFill);
    // Frees a block this registry handed out; null and unknown pointers are ignored.
    void Free(uint8_t* block);

    uint64_t GetBytesInUse() const;
    uint64_t GetPeakBytes() const;

private:
    HostMemoryRegistry() = default;

    mutable std::mutex mutex_;
    struct Block {
        uint64_t size;
        void* base;        // what the allocator returned, before alignment
        size_t pageBytes;  // the length of a block of pages; 0 for the C allocator's
    };
    static void Release(const Block& block);

    std::unordered_map<const void*, Block> blocks_;
    uint64_t bytesInUse_ = 0;
    uint64_t peakBytes_ = 0;
};

}  // namespace qv::parallel
