#pragma once
// One argument of a kernel launch: a buffer, an integer, a float or a block of bytes passed
// by value. Copies are cheap and share the by-value bytes, which live as long as the last
// copy. Kernel bodies only read their arguments; several threads read the same ones at once.

#include <cstdint>
#include <memory>

#include "compute/xBuffer.h"

namespace qv::parallel {

struct KernelArg {
    enum Kind : int32_t { kNone = -1, kBuffer = 0, kFloat = 1, kInteger = 2, kBytes = 4 };

    KernelArg(int32_t value);    // NOLINT(google-explicit-constructor): argument lists read best
    KernelArg(float value);      // NOLINT(google-explicit-constructor)
    KernelArg(xBuffer* buffer);  // NOLINT(google-explicit-constructor); null gives kNone
    // A shared copy of count bytes; a null pointer, a count of 0 or no memory for the copy
    // gives kNone.
    KernelArg(const void* bytes, uint32_t count);

    // The buffer's linear memory for a buffer argument, else the by-value bytes (null for
    // integers and floats, whose values are read from the record). By-value bytes are
    // shared between copies and must not be written.
    void* Data() const;
    // The buffer's row y; null without a buffer.
    uint8_t* RowPointer(int32_t y) const {
        return buffer != nullptr ? buffer->RowPointer(y) : nullptr;
    }
    // The buffer's {format code, rows of the chunk holding y, its row bytes}; {-1, 0, 0}
    // without a buffer.
    ChunkInfo GetChunkInfo(int32_t y) const {
        return buffer != nullptr ? buffer->GetChunkInfo(y) : ChunkInfo{};
    }
    // Where row y lies: for a buffer argument the buffer's {rows of the chunk holding y, y
    // within it, the chunk's data} (null data for a buffer without chunks); for any other
    // argument {0, y, Data()}, the row unchanged in the plain block. Callers test the data.
    RowPosition LocateRow(int32_t y) const;

    std::shared_ptr<uint8_t[]> bytes;
    xBuffer* buffer = nullptr;  // not owned
    int32_t intValue = 0;
    float floatValue = 0.0f;
    int32_t kind = kNone;
    uint32_t size = 0;  // 4 for integers and floats, the count for bytes, else 0
};

}  // namespace qv::parallel
