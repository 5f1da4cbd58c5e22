#pragma once
// How the edge, bilateral and recombination kernels reach their arguments: rows of a
// buffer only when they hold the bytes a kernel touches, the threshold and gain tables
// with every index clamped into them, face masks read as 0 wherever they hold no pixel,
// and the face data record. Anything missing reads as absent, so a row does nothing
// instead of reading or writing past a buffer.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "engines/detection/FaceMaskEntry.h"
#include "engines/portrait/FaceDataRefs.h"
#include "engines/portrait/FaceParamTable.h"

namespace vl::smoothing {

// Row y of the argument's buffer as T*, or null when it is missing, y is negative or the
// row holds fewer than `bytes` bytes.
template <typename T>
T* RowOf(const qv::parallel::KernelArg& arg, int64_t y, uint64_t bytes) {
    if (arg.buffer == nullptr || y < 0 || y > INT32_MAX) {
        return nullptr;
    }
    uint8_t* row = arg.buffer->RowPointer(static_cast<int32_t>(y));
    if (row == nullptr || arg.buffer->GetChunkInfo(static_cast<int32_t>(y)).rowBytes < bytes) {
        return nullptr;
    }
    return reinterpret_cast<T*>(row);
}

// Bytes of a row of `width` working pixels or of `width` four-byte edge pixels.
constexpr uint64_t YccRowBytes(int32_t width) {
    return uint64_t{8} * static_cast<uint32_t>(width);
}
constexpr uint64_t EdgeRowBytes(int32_t width) {
    return uint64_t{4} * static_cast<uint32_t>(width);
}

// A table of per-level records (23 luma bins a level) from a buffer argument.
struct LevelTable {
    const ParamRecord* records = nullptr;
    int32_t count = 0;

    bool empty() const { return records == nullptr || count <= 0; }
    // The record of level row `level` and the luma bin of `luma` (luma >> 11), both clamped
    // into the table: negative lumas read bin 0, the last level row serves deeper levels.
    const ParamRecord& At(int32_t level, int32_t luma) const {
        const int32_t levels = std::max(1, count / FaceParamTable::kEntriesPerLevel);
        const int32_t row = std::clamp(level, 0, levels - 1);
        const int32_t bin = std::clamp(luma >> 11, 0, FaceParamTable::kEntriesPerLevel - 1);
        const int32_t index = std::min(row * FaceParamTable::kEntriesPerLevel + bin, count - 1);
        return records[index];
    }
};

inline LevelTable TableOf(const qv::parallel::KernelArg& arg) {
    if (arg.buffer == nullptr || arg.Data() == nullptr) {
        return {};
    }
    const uint64_t count = arg.buffer->GetSize() / sizeof(ParamRecord);
    return {static_cast<const ParamRecord*>(arg.Data()),
            static_cast<int32_t>(std::min<uint64_t>(count, INT32_MAX))};
}

// The face data record of a by-value argument; all pointers null when it is not one.
inline FaceDataRefs FaceDataOf(const qv::parallel::KernelArg& arg) {
    FaceDataRefs refs;
    if (arg.kind == qv::parallel::KernelArg::kBytes && arg.size >= sizeof(refs) &&
        arg.Data() != nullptr) {
        std::memcpy(&refs, arg.Data(), sizeof(refs));
    }
    return refs;
}

// The mask image of id in the face's mask set, or null when the set, the entry, the image
// or its pixels are missing.
inline const qv::filter::xImage* FindMask(const FaceFeatureData* features, int64_t key,
                                          int32_t id) {
    if (features == nullptr) {
        return nullptr;
    }
    const auto set = features->find(key);
    if (set == features->end()) {
        return nullptr;
    }
    const auto entry = set->second.find(id);
    if (entry == set->second.end() || entry->second.image == nullptr ||
        entry->second.image->GetBuffer() == nullptr) {
        return nullptr;
    }
    return entry->second.image.get();
}

// Row y of an 8-bit mask and how many of its bytes are pixels: none for a missing mask, one
// without pixels, or a row outside it. Every reader of a face or person mask goes through
// here; the kernels fetch a mask's row once a row, not once a pixel.
struct MaskRow {
    const uint8_t* bytes = nullptr;
    uint64_t count = 0;

    // The byte at x; 0 outside the row's pixels.
    uint8_t At(int64_t x) const {
        return x >= 0 && static_cast<uint64_t>(x) < count ? bytes[x] : 0;
    }
};

inline MaskRow MaskRowOf(const qv::filter::xImage* mask, int64_t y) {
    if (mask == nullptr || mask->GetBuffer() == nullptr || y < 0 ||
        static_cast<uint64_t>(y) >= mask->GetHeight()) {
        return {};
    }
    const auto row = static_cast<int32_t>(y);
    const uint8_t* bytes = mask->GetBuffer()->RowPointer(row);
    if (bytes == nullptr) {
        return {};
    }
    return {bytes, std::min(mask->GetWidth(), mask->GetBuffer()->GetChunkInfo(row).rowBytes)};
}

// The 8-bit mask value at (column, row); 0 for a null mask or outside its pixels.
inline int32_t MaskAt(const qv::filter::xImage* mask, int64_t column, int64_t row) {
    return MaskRowOf(mask, row).At(column);
}

// A float truncated toward zero into [lo, hi]; NaN gives lo.
constexpr int32_t TruncInto(float v, int32_t lo, int32_t hi) {
    if (!(v > static_cast<float>(lo))) {
        return lo;
    }
    return v >= static_cast<float>(hi) ? hi : static_cast<int32_t>(v);
}

constexpr int32_t SaturateInt16(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

constexpr bool Contains(const FaceRect& r, int64_t x, int64_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The masks of one region as a row of pixels y reads them, in the pixels the region is in:
// the region's columns and each mask's row (y - top) / 2, fetched once for the row, so that
// a pixel reads mask k at column x as MaskAt(masks[k], (x - left) / 2, (y - top) / 2) would.
// A row outside the region holds no column.
template <size_t N>
struct RegionMaskRows {
    int64_t left = 0;
    int64_t right = 0;
    MaskRow rows[N];

    bool Holds(int64_t x) const { return x >= left && x < right; }
    // Mask k at column x of the row; x is one the row holds.
    int32_t At(size_t k, int64_t x) const { return rows[k].At((x - left) >> 1); }
};

template <size_t N>
RegionMaskRows<N> RegionMaskRowsAt(const FaceRect& region,
                                   const qv::filter::xImage* const (&masks)[N], int64_t y) {
    RegionMaskRows<N> row;
    if (y < region.top || y >= region.bottom) {
        return row;
    }
    row.left = region.left;
    row.right = region.right;
    for (size_t k = 0; k < N; ++k) {
        row.rows[k] = MaskRowOf(masks[k], (y - region.top) >> 1);
    }
    return row;
}

}  // namespace vl::smoothing
