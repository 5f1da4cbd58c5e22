#pragma once
// Large zero-filled blocks straight from the system's page allocator. Unlike the C
// allocator's, such a block costs no memory for pages that are never written, and a freed
// block goes back to the system at once: the C allocator keeps freed blocks below its
// mapping threshold (which grows with every large block freed) and writes every page of a
// reused block to zero it, so an image that is made and released again and again keeps
// its whole size resident, pages it never touches included.

#include <cstddef>

namespace qv::platform {

// A block of at least bytes bytes, aligned to a page and reading as zeros; null for 0 bytes
// or when the system refuses.
void* AllocatePages(size_t bytes);

// Returns a block from AllocatePages with the same byte count; null does nothing.
void FreePages(void* block, size_t bytes);

// Makes a block from AllocatePages (bytes as allocated) read as zeros again, for its reuse:
// the pages in memory are written with zeros, the others are dropped, so that they come back
// as zeros only when touched. A page the block's last user never wrote thus stays out of
// memory, where writing the whole block would bring every page in.
void ClearPages(void* block, size_t bytes);

}  // namespace qv::platform
