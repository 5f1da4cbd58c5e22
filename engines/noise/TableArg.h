#pragma once
// A table of four-int32 records passed to a kernel as a buffer (or by value), with the number
// of records it holds, so that a kernel never reads past its end.

#include <cstdint>

#include "compute/KernelArg.h"
#include "engines/noise/DMFilterGlobalData.h"

namespace qv::filter::processor::dm {

struct TableView {
    const TableRecord* records = nullptr;
    int64_t count = 0;

    // The record of half-bin j (limited to 0 .. 22) of table level `level`, or null when the
    // table does not reach that level.
    const TableRecord* At(int32_t level, int32_t luma) const {
        const int64_t j = std::min(std::max(luma, 0) >> 11, kHalfBins - 1);
        const int64_t index = int64_t{level} * kHalfBins + j;
        return records != nullptr && level >= 0 && index < count ? records + index : nullptr;
    }
    bool Covers(int32_t level) const {
        return records != nullptr && level >= 0 && (int64_t{level} + 1) * kHalfBins <= count;
    }
};

inline TableView ViewTable(const qv::parallel::KernelArg& arg) {
    const uint64_t bytes = arg.buffer != nullptr ? arg.buffer->GetSize() : arg.size;
    return {static_cast<const TableRecord*>(arg.Data()),
            static_cast<int64_t>(bytes / sizeof(TableRecord))};
}

}  // namespace qv::filter::processor::dm
