#include "platform/memory/PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace qv::platform {

void* AllocatePages(size_t bytes) {
    if (bytes == 0) {
        return nullptr;
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreePages(void* block, size_t bytes) {
    if (block != nullptr) {
        munmap(block, bytes);
    }
}

void ClearPages(void* block, size_t bytes) {
    if (block == nullptr || bytes == 0) {
        return;
    }
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = (bytes + page - 1) / page;
    auto* base = static_cast<uint8_t*>(block);
    std::vector<unsigned char> resident;
    try {
        resident.resize(pages);
    } catch (const std::bad_alloc&) {
        std::memset(block, 0, bytes);
        return;
    }
    if (mincore(block, pages * page, resident.data()) != 0) {
        std::memset(block, 0, bytes);
        return;
    }
    // Runs of pages alike. Those not in memory (never touched, or swapped out with what they
    // held) are dropped: anonymous private pages read as zeros after that. Those in memory,
    // and any the system will not drop, are written.
    for (size_t first = 0; first < pages;) {
        const bool inMemory = (resident[first] & 1) != 0;
        size_t end = first + 1;
        while (end < pages && ((resident[end] & 1) != 0) == inMemory) {
            ++end;
        }
        uint8_t* at = base + first * page;
        const size_t length = std::min(end * page, bytes) - first * page;
        if (inMemory || madvise(at, (end - first) * page, MADV_DONTNEED) != 0) {
            std::memset(at, 0, length);
        }
        first = end;
    }
}

}  // namespace qv::platform
