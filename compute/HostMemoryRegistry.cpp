#include "compute/HostMemoryRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace qv::parallel {

namespace {

constexpr uint64_t kBlockAlignment = 64;

}  // namespace

HostMemoryRegistry& HostMemoryRegistry::Instance() {
    static HostMemoryRegistry* registry = new HostMemoryRegistry;
    return *registry;
}

uint8_t* HostMemoryRegistry::Allocate(uint64_t size, bool zeroFill) {
    if (size > std::numeric_limits<size_t>::max() - kBlockAlignment) {
        return nullptr;
    }
    // Room to move the block up to the next cache line.
    const size_t bytes = static_cast<size_t>(size) + kBlockAlignment;
    void* base = zeroFill ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (base == nullptr) {
        return nullptr;
    }
    const auto address = reinterpret_cast<uintptr_t>(base);
    auto* block = reinterpret_cast<uint8_t*>((address + kBlockAlignment) & ~(kBlockAlignment - 1));
    try {
        std::lock_guard lock(mutex_);
        blocks_.emplace(block, Block{size, base});
        bytesInUse_ += size;
        peakBytes_ = std::max(peakBytes_, bytesInUse_);
    } catch (const std::bad_alloc&) {
        std::free(base);
        return nullptr;
    }
    return block;
}

void HostMemoryRegistry::Free(uint8_t* block) {
    if (block == nullptr) {
        return;
    }
    void* base = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto found = blocks_.find(block);
        if (found == blocks_.end()) {
            return;
        }
        bytesInUse_ -= found->second.size;
        base = found->second.base;
        blocks_.erase(found);
    }
    std::free(base);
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
