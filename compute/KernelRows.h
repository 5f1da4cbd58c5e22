#pragma once
// How the generic row bodies reach the rows and records of their arguments.
//
// A row the body writes is handed out only when it exists and holds the bytes the body is
// about to write, so that a wrongly sized buffer leaves its rows alone instead of being
// written past its end; rows that are only read come straight from RowPointer.

#include <cstdint>

#include "compute/KernelArg.h"
#include "compute/xBuffer.h"

namespace qv::filter::generic {

// Row y of a source image with its layout (null data for a missing buffer or row): planes of planar
// layouts lie planeBytes (the rows x row bytes of y's chunk) apart.
struct SourceRow {
    const uint8_t* data;
    int64_t planeBytes;
    int32_t format;
};

inline SourceRow SourceRowOf(const qv::parallel::xBuffer* buffer, int32_t y) {
    if (buffer == nullptr) {
        return {nullptr, 0, -1};
    }
    const qv::parallel::ChunkInfo info = buffer->GetChunkInfo(y);
    return {buffer->RowPointer(y), static_cast<int64_t>(info.rows * info.rowBytes), info.format};
}

// Row y of an image the body writes, as T*, or null when the row is missing or shorter than bytes.
template <typename T>
T* WritableRow(const qv::parallel::xBuffer* buffer, int32_t y, int64_t bytes) {
    uint8_t* row = buffer != nullptr ? buffer->RowPointer(y) : nullptr;
    if (row == nullptr || bytes < 0 ||
        static_cast<uint64_t>(bytes) > buffer->GetChunkInfo(y).rowBytes) {
        return nullptr;
    }
    return reinterpret_cast<T*>(row);
}

// The record an argument carries (by-value bytes or a buffer's linear memory), or null when
// it holds fewer than `bytes` bytes.
inline const void* RecordOf(const qv::parallel::KernelArg& arg, uint64_t bytes) {
    const uint64_t held = arg.buffer != nullptr ? arg.buffer->GetSize() : arg.size;
    return held >= bytes ? arg.Data() : nullptr;
}

}  // namespace qv::filter::generic
