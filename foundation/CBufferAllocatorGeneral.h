#pragma once

#include "foundation/CBufferAllocator.h"

// Blocks from the general heap. One process-wide instance serves the tracked buffers.
class CBufferAllocatorGeneral : public CBufferAllocator {
public:
    // The process-wide instance; it exists before any code runs.
    static CBufferAllocatorGeneral& Instance();

    constexpr CBufferAllocatorGeneral() = default;
    // Null for a negative size or when the heap has no room; a size of 0 gives a valid,
    // empty block.
    void* Allocate(int32_t size) override;
    void Free(void* block) override;
};
