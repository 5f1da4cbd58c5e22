#include "compute/HostMemoryRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qv::parallel {

namespace {

constexpr std::align_val_t kBlockAlignment{64};

}  // namespace

HostMemoryRegistry& HostMemoryRegistry::Instance() {
    static HostMemoryRegistry* registry = new HostMemoryRegistry;
    return *registry;
}

uint8_t* HostMemoryRegistry::Allocate(uint64_t size, bool zeroFill) {
    auto* block = static_cast<uint8_t*>(::operator new(size, kBlockAlignment));
    if (zeroFill) {
        std::memset(block, 0, size);
    }
    std::lock_guard lock(mutex_);
    blocks_.emplace(block, size);
    bytesInUse_ += size;
    peakBytes_ = std::max(peakBytes_, bytesInUse_);
    return block;
}

void HostMemoryRegistry::Free(uint8_t* block) {
    if (block == nullptr) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        auto found = blocks_.find(block);
        if (found == blocks_.end()) {
            return;
        }
        bytesInUse_ -= found->second;
        blocks_.erase(found);
    }
    ::operator delete(block, kBlockAlignment);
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
