#pragma once
// Tracked buffers: blocks of the general allocator whose records are kept in one
// process-wide list, in order of allocation. No lock: callers use them from one thread.
// Records left in the list at exit are not freed.

#include <cstdint>

#include "foundation/CBufferAllocator.h"

struct BufferRecord {
    CBufferAllocator* allocator = nullptr;  // the allocator that made the block
    uint32_t size = 0;                      // the block's size in bytes
    void* data = nullptr;                   // the block
};

// A new record of a block of size bytes, appended to the list; null, recording nothing,
// when no block can be had. Sizes above 2147483647 bytes cannot be had.
BufferRecord* AllocateBuffer(uint32_t size);
// Frees the block and the record when the record is in the list; does nothing for null or
// for a record the list does not hold (never allocated, or already freed).
void FreeBuffer(BufferRecord* record);
