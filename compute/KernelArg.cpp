/*
 * Fills the argument record: each constructor sets one value and its kind, while the accessors
 * test the buffer pointer first, so that pointer, not kind, decides where data comes from.
 */
#include "compute/KernelArg.h"

#include <cstring>

#include "compute/NoThrow.h"

namespace qv::parallel {

KernelArg::KernelArg(int32_t value) : intValue(value), kind(kInteger), size(sizeof(value)) {}

KernelArg::KernelArg(float value) : floatValue(value), kind(kFloat), size(sizeof(value)) {}

KernelArg::KernelArg(xBuffer* buffer) : buffer(buffer), kind(buffer ? kBuffer : kNone) {}

KernelArg::KernelArg(const void* data, uint32_t count) {
    if (data == nullptr || count == 0) {
        return;
    }
    // Without memory for the copy the argument stays kNone, as for no bytes.
    if (!TryAllocate([&] { bytes = std::make_shared_for_overwrite<uint8_t[]>(count); })) {
        return;
    }
    std::memcpy(bytes.get(), data, count);
    kind = kBytes;
    size = count;
}

void* KernelArg::Data() const {
    if (buffer != nullptr) {
        return buffer->GetData();
    }
    return bytes.get();
}

RowPosition KernelArg::LocateRow(int32_t y) const {
    if (buffer != nullptr) {
        return buffer->LocateRow(y);
    }
    // Widening through int64_t keeps the sign: y = -1 becomes 2^64 - 1, which converts back to -1
    // as a signed value.
    return {0, static_cast<uint64_t>(static_cast<int64_t>(y)), static_cast<uint8_t*>(Data())};
}

}  // namespace qv::parallel
