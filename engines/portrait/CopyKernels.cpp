/*
 * Copies image rows between two buffers on the CPU, once for 16-bit masks and once for 8-byte
 * working pixels. Both kernels unpack the same four slots, loop up to the chunk's end or the
 * height, whichever comes first, and hand each row to a helper that returns null when the buffer
 * cannot hold it; such a row is skipped and the loop goes on. They differ in addressing: the mask
 * copy asks each buffer for its own row pointer, while the pixel copy works out one packed offset
 * for both.
 */
#include "engines/portrait/CopyKernels.h"

#include <cstring>

#include "compute/KernelSlots.h"
#include "compute/xBuffer.h"
#include "engines/portrait/VLRowKernel.h"

namespace vl {

namespace {

using qv::parallel::KernelArg;

// The arguments of both copies, in launch order.
enum class CopySlot : size_t { kSource, kDestination, kWidth, kHeight, kCount };
using CopySlots = qv::filter::KernelSlots<CopySlot>;
using enum CopySlot;
constexpr uint64_t kYccPixelBytes = 8;

// Row y of the argument's buffer when it holds at least `bytes` bytes, else null.
uint8_t* RowOf(const KernelArg& arg, int32_t y, uint64_t bytes) {
    uint8_t* row = arg.RowPointer(y);
    return row != nullptr && arg.GetChunkInfo(y).rowBytes >= bytes ? row : nullptr;
}

// The chunk data of row y and the row's index in it, when the chunk holds that row's
// `bytes` packed bytes at element index r x bytes; null data otherwise.
qv::parallel::RowPosition PackedRowOf(const KernelArg& arg, int32_t y, uint64_t bytes) {
    if (arg.RowPointer(y) == nullptr) {
        return {};
    }
    const qv::parallel::RowPosition position = arg.LocateRow(y);
    const qv::parallel::ChunkInfo chunk = arg.GetChunkInfo(y);
    // Rows are addressed r x bytes apart whatever rowBytes is, so the end of the row is tested
    // against the size of the whole chunk. With bytes 800 and 4 rows of 800, row 3 ends at 3200 of
    // 3200 and passes; with rows of 640 the chunk has only 2560 and the row is refused.
    if (position.data == nullptr || position.rowInChunk >= chunk.rows ||
        (position.rowInChunk + 1) * bytes > chunk.rows * chunk.rowBytes) {
        return {};
    }
    return position;
}

}  // namespace

qv::parallel::KernelRet CopyMask16(const std::vector<KernelArg>& args, int32_t first, int32_t end,
                                   qv::parallel::xcpu_device::KernelInfo info) {
    const CopySlots arg(args);
    if (!arg || SkipsChunk(info.cancel)) {
        return {first, end};
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (width <= 0) {
        return {first, end};
    }
    // Widening before the multiplication keeps a large width from overflowing int32.
    const uint64_t bytes = uint64_t{2} * static_cast<uint64_t>(width);
    for (int32_t y = first; y < end && y < height; ++y) {
        const uint8_t* src = RowOf(arg[kSource], y, bytes);
        uint8_t* dst = RowOf(arg[kDestination], y, bytes);
        if (src != nullptr && dst != nullptr) {
            std::memmove(dst, src, bytes);
        }
    }
    return {first, end};
}

qv::parallel::KernelRet CopyYcc(const std::vector<KernelArg>& args, int32_t first, int32_t end,
                                qv::parallel::xcpu_device::KernelInfo info) {
    const CopySlots arg(args);
    if (!arg || SkipsChunk(info.cancel)) {
        return {first, end};
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (width <= 0) {
        return {first, end};
    }
    const uint64_t bytes = kYccPixelBytes * static_cast<uint64_t>(width);
    for (int32_t y = first; y < end && y < height; ++y) {
        const qv::parallel::RowPosition src = PackedRowOf(arg[kSource], y, bytes);
        const qv::parallel::RowPosition dst = PackedRowOf(arg[kDestination], y, bytes);
        if (src.data == nullptr || dst.data == nullptr || dst.rowInChunk != src.rowInChunk) {
            continue;
        }
        // One offset serves both buffers, which holds only because the test above requires the
        // same row index in both chunks.
        const uint64_t offset = src.rowInChunk * bytes;
        std::memmove(dst.data + offset, src.data + offset, bytes);
    }
    return {first, end};
}

}  // namespace vl
