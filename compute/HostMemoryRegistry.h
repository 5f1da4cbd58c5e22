#pragma once
// The process-wide bookkeeping of the host memory that CPU buffers allocate: every block
// with its size, the bytes in use and the peak. One mutex guards it; it is taken once per
// block, never per row.
//
// A batch of images of one size makes and frees the same working images for every image;
// fresh pages cost the system's first touch of each of them (about a second of system time
// for the 700 MiB of a 24-megapixel photo). So while freed blocks are kept (KeptHostBlocks),
// a freed block of at least kKeptBlockBytes stays with the registry, and the next allocation
// of the same size takes it back (cleared first when zero fill is asked, writing only the
// pages in memory) instead of new pages. An allocation of a size none is kept for, while some are
// kept, means the images changed size: every kept block goes back to the system first. When keeping
// ends they all do.
//
// Such blocks are made 1/kKeptSlackDivisor larger than asked (address space only: pages no
// user writes never come into memory), and a kept block serves any allocation it holds whose
// size is within twice that slack of its capacity. So the working images of one photo whose
// sizes differ by a few bytes a row (a scratch of w x 8 bytes a row, another of (w / 2 + 1)
// x 16) take turns in one block instead of keeping two.

#include <cstddef>
#include <cstdint>
#include <map>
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
    // Bytes of the freed blocks kept for reuse; they are not in use.
    uint64_t GetKeptBytes() const;
    // Bytes of the new blocks of at least kKeptBlockBytes made so far (kept blocks taken back
    // are not new).
    uint64_t GetNewLargeBytes() const;

    // The smallest block kept when freed: the working images' chunks and whole images, not
    // the small records the C allocator recycles well itself.
    static constexpr uint64_t kKeptBlockBytes = uint64_t{256} << 10;
    // The slack of a block that may be kept: 1/128 of its size.
    static constexpr uint64_t kKeptSlackDivisor = 128;

private:
    friend class KeptHostBlocks;
    HostMemoryRegistry() = default;

    struct Block {
        uint64_t size;      // as asked by the block's present user
        uint64_t capacity;  // as made: size and, for a block that may be kept, its slack
        void* base;         // what the allocator returned, before alignment
        size_t pageBytes;   // the length of a block of pages; 0 for the C allocator's
    };
    struct KeptBlock {
        uint8_t* block;  // the aligned address handed out
        Block record;
    };
    using KeptBlocks = std::multimap<uint64_t, KeptBlock>;  // by capacity

    // The capacity of a new block of size bytes.
    static uint64_t CapacityFor(uint64_t size);

    static void Release(const Block& block);
    // Keeping freed blocks starts with the first holder and ends with the last.
    void BeginKeeping();
    void EndKeeping();
    // Under the lock: a kept block that holds size bytes, registered as in use, with its record;
    // null when none is kept, and then every kept block is moved to stale for the caller to
    // release outside the lock.
    uint8_t* TakeKept(uint64_t size, KeptBlocks& stale, Block& record);
    // Zeros a kept block for its reuse: a block of pages only where its pages are in memory
    // (the others are dropped and come back as zeros), so that pages no user writes stay out.
    static void Clear(uint8_t* block, const Block& record);
    static void ReleaseAll(KeptBlocks& blocks);

    mutable std::mutex mutex_;
    std::unordered_map<const void*, Block> blocks_;
    KeptBlocks kept_;
    int32_t keepers_ = 0;
    uint64_t bytesInUse_ = 0;
    uint64_t peakBytes_ = 0;
    uint64_t keptBytes_ = 0;
    uint64_t newLargeBytes_ = 0;
};

// While one of these lives, freed blocks are kept for reuse (see above); when the last one
// ends, the kept blocks go back to the system. A batch holds one from its first image to its
// end.
class KeptHostBlocks {
public:
    KeptHostBlocks();
    ~KeptHostBlocks();
    KeptHostBlocks(const KeptHostBlocks&) = delete;
    KeptHostBlocks& operator=(const KeptHostBlocks&) = delete;
};

}  // namespace qv::parallel
