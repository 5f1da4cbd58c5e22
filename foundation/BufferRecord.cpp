/*
 * Pairs each block from the general allocator with a heap record and keeps the record in a list,
 * which is what lets FreeBuffer tell a live record from any other pointer.
 */
#include "foundation/BufferRecord.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "foundation/CBufferAllocatorGeneral.h"

namespace {

// A function-local static is built on first use, so the list is ready even for calls made while
// other static objects are constructed.
std::vector<BufferRecord*>& LiveRecords() {
    static std::vector<BufferRecord*> records;
    return records;
}

}  // namespace

BufferRecord* AllocateBuffer(uint32_t size) {
    // The allocator takes a signed 32-bit size; larger sizes would turn negative.
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return nullptr;
    }
    CBufferAllocator& allocator = CBufferAllocatorGeneral::Instance();
    void* block = allocator.Allocate(static_cast<int32_t>(size));
    if (!block) {
        return nullptr;
    }
    auto* record = new (std::nothrow) BufferRecord{&allocator, size, block};
    if (!record) {
        allocator.Free(block);
        return nullptr;
    }
    LiveRecords().push_back(record);
    return record;
}

void FreeBuffer(BufferRecord* record) {
    if (!record) {
        return;
    }
    std::vector<BufferRecord*>& records = LiveRecords();
    // Compares addresses only, so a record that was already freed is not read here.
    const auto found = std::find(records.begin(), records.end(), record);
    if (found == records.end()) {
        return;
    }
    if (record->data) {
        record->allocator->Free(record->data);
    }
    delete record;
    records.erase(found);
}
