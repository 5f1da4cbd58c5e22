#include "compute/HostMemoryRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
    if (size > std::numeric_limits<size_t>::max() - kBlockAlignment) {
        return nullptr;
    }
    uint8_t* block = nullptr;
    Block record{size, nullptr, 0};
    if (size >= kPageBlockSize) {
        // Page-aligned and zero whatever was asked.
        record.base = platform::AllocatePages(static_cast<size_t>(size));
        record.pageBytes = static_cast<size_t>(size);
        block = static_cast<uint8_t*>(record.base);
    } else {
        // Room to move the block up to the next cache line.
        const size_t bytes = static_cast<size_t>(size) + kBlockAlignment;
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
        bytesInUse_ -= found->second.size;
        record = found->second;
        blocks_.erase(found);
    }
    Release(record);
}

uint64_t HostMemoryRegistry::GetBytesInUse() const {
    std::lock_guard lock(mutex_);
    return bytesInUse_;
}

uint64_t HostMemoryRegistry::GetPeakBytes() const {
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

}  // namespace qv::parallel
