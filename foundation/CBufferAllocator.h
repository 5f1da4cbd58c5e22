#pragma once

#include <cstdint>

// A source of memory blocks for tracked buffers.
class CBufferAllocator {
public:
    virtual ~CBufferAllocator() = default;
    // A block of size bytes, or null when none can be had.
    virtual void* Allocate(int32_t size) = 0;
    // Releases a block this allocator made.
    virtual void Free(void* block) = 0;
};
