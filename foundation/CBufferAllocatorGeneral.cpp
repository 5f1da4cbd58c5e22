#include "foundation/CBufferAllocatorGeneral.h"

#include <cstddef>
#include <new>

namespace {

// Constant-initialised, so it is usable from any other object's construction.
constinit CBufferAllocatorGeneral generalAllocator;

}  // namespace

CBufferAllocatorGeneral& CBufferAllocatorGeneral::Instance() {
    return generalAllocator;
}

void* CBufferAllocatorGeneral::Allocate(int32_t size) {
    if (size < 0) {
        return nullptr;
    }
    return new (std::nothrow) unsigned char[static_cast<size_t>(size)];
}

void CBufferAllocatorGeneral::Free(void* block) {
    delete[] static_cast<unsigned char*>(block);
}
