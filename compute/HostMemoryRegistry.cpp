#include "compute/HostMemoryRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/memory/PageMemory.h"

namespace qv::parallel {

namespace {

constexpr uint64_t kBlockAlignment = 64;
// Blocks from this size on come from the page allocator (image chunks, whole images): what
// a stage never writes costs nothing, and what a run frees is given back at once. Under the
// address sanitizer every block comes from the C allocator, whose blocks it guards.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kPageBlockSize = std::numeric_limits<uint64_t>::max();
#else
constexpr uint64_t kPageBlockSize = 256 * 1024;
#endif

}  // namespace

HostMemoryRegistry& HostMemoryRegistry::Instance() {
    static HostMemoryRegistry* registry = new HostMemoryRegistry;
    return *registry;
}

uint8_t* HostMemoryRegistry::Allocate(uint64_t size, bool zeroFill) {
    if (size > (std::numeric_limits<size_t>::max() - kBlockAlignment) / 2) {
        return nullptr;
    }
    if (size >= kKeptBlockBytes) {
        KeptBlocks stale;
        uint8_t* kept = nullptr;
        Block record{};
        {
            std::lock_guard lock(mutex_);
            kept = TakeKept(size, stale, record);
        }
        ReleaseAll(stale);
        if (kept != nullptr) {
            if (zeroFill) {
                Clear(kept, record);
            }
            return kept;
        }
    }
    uint8_t* block = nullptr;
    const uint64_t capacity = CapacityFor(size);
    Block record{size, capacity, nullptr, 0};
    if (size >= kPageBlockSize) {
        // Page-aligned and zero whatever was asked; the pages of the slack are never touched
        // unless a later, slightly larger user of the block writes them.
        record.base = platform::AllocatePages(static_cast<size_t>(capacity));
        record.pageBytes = static_cast<size_t>(capacity);
        block = static_cast<uint8_t*>(record.base);
    } else {
        // Room to move the block up to the next cache line.
        const size_t bytes = static_cast<size_t>(capacity) + kBlockAlignment;
        record.base = zeroFill ? std::calloc(bytes, 1) : std::malloc(bytes);
        const auto address = reinterpret_cast<uintptr_t>(record.base);
        block = reinterpret_cast<uint8_t*>((address + kBlockAlignment) & ~(kBlockAlignment - 1));
    }
    if (record.base == nullptr) {
        return nullptr;
    }
    try {
        std::lock_guard lock(mutex_);
        blocks_.emplace(block, record);
        bytesInUse_ += size;
        peakBytes_ = std::max(peakBytes_, bytesInUse_);
        if (size >= kKeptBlockBytes) {
            newLargeBytes_ += size;
        }
    } catch (const std::bad_alloc&) {
        Release(record);
        return nullptr;
    }
    return block;
}

void HostMemoryRegistry::Release(const Block& block) {
    if (block.pageBytes != 0) {
        platform::FreePages(block.base, block.pageBytes);
    } else {
        std::free(block.base);
    }
}

void HostMemoryRegistry::Free(uint8_t* block) {
    if (block == nullptr) {
        return;
    }
    Block record{};
    {
        std::lock_guard lock(mutex_);
        auto found = blocks_.find(block);
        if (found == blocks_.end()) {
            return;
        }
        record = found->second;
        bytesInUse_ -= record.size;
        blocks_.erase(found);
        if (keepers_ > 0 && record.size >= kKeptBlockBytes) {
            try {
                kept_.emplace(record.capacity, KeptBlock{block, record});
                keptBytes_ += record.size;
                return;
            } catch (const std::bad_alloc&) {
                // Not kept: released below.
            }
        }
    }
    Release(record);
}

uint64_t HostMemoryRegistry::CapacityFor(uint64_t size) {
    return size >= kKeptBlockBytes ? size + size / kKeptSlackDivisor : size;
}

uint8_t* HostMemoryRegistry::TakeKept(uint64_t size, KeptBlocks& stale, Block& record) {
    // The smallest kept block that holds size bytes, unless it is larger than twice the
    // slack of a new one (then it was made for another image size).
    auto found = kept_.lower_bound(size);
    if (found == kept_.end() || found->first - size > 2 * (size / kKeptSlackDivisor)) {
        stale.swap(kept_);
        keptBytes_ = 0;
        return nullptr;
    }
    const KeptBlock kept = found->second;
    Block taken = kept.record;
    taken.size = size;
    try {
        blocks_.emplace(kept.block, taken);
    } catch (const std::bad_alloc&) {
        return nullptr;  // stays kept; the caller makes a new block
    }
    record = taken;
    kept_.erase(found);
    keptBytes_ -= kept.record.size;
    bytesInUse_ += size;
    peakBytes_ = std::max(peakBytes_, bytesInUse_);
    return kept.block;
}

void HostMemoryRegistry::Clear(uint8_t* block, const Block& record) {
    if (record.pageBytes != 0) {
        platform::ClearPages(block, record.pageBytes);
    } else {
        std::memset(block, 0, static_cast<size_t>(record.size));
    }
}

void HostMemoryRegistry::ReleaseAll(KeptBlocks& blocks) {
    for (const auto& [size, kept] : blocks) {
        Release(kept.record);
    }
    blocks.clear();
}

void HostMemoryRegistry::BeginKeeping() {
    std::lock_guard lock(mutex_);
    ++keepers_;
}

void HostMemoryRegistry::EndKeeping() {
    KeptBlocks stale;
    {
        std::lock_guard lock(mutex_);
        if (--keepers_ > 0) {
            return;
        }
        stale.swap(kept_);
        keptBytes_ = 0;
    }
    ReleaseAll(stale);
}

uint64_t HostMemoryRegistry::GetBytesInUse() const {
    std::lock_guard lock(mutex_);
    return bytesInUse_;
}

uint64_t HostMemoryRegistry::GetPeakBytes() const {
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

uint64_t HostMemoryRegistry::GetKeptBytes() const {
    std::lock_guard lock(mutex_);
    return keptBytes_;
}

uint64_t HostMemoryRegistry::GetNewLargeBytes() const {
    std::lock_guard lock(mutex_);
    return newLargeBytes_;
}

KeptHostBlocks::KeptHostBlocks() {
    HostMemoryRegistry::Instance().BeginKeeping();
}

KeptHostBlocks::~KeptHostBlocks() {
    HostMemoryRegistry::Instance().EndKeeping();
}

}  // namespace qv::parallel
