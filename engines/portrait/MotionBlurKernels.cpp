/*
 * Blurs 16-bit values and 3-byte pixels with a running sum, whose cost per sample does not grow
 * with the window. Each kernel takes its sizes from LineOf, finds the rows it needs and hands
 * BoxLine two small functions that map a position on the line to memory, so the summing exists
 * once for rows and columns. Calls share no state, but source and destination must be separate
 * storage. A missing or short row ends a call before its first write.
 */
#include "engines/portrait/MotionBlurKernels.h"

#include "compute/KernelSlots.h"
#include "compute/xBuffer.h"

namespace vl {

namespace {

using qv::parallel::KernelArg;

// The arguments of all four kernels, in launch order.
enum class MotionBlurSlot : size_t { kSource, kDestination, kWidth, kHeight, kLength, kCount };
using MotionBlurSlots = qv::filter::KernelSlots<MotionBlurSlot>;
using enum MotionBlurSlot;

// Running-sum box blur of `extent` samples of `Channels` channels: read(i, c) gives sample
// i of channel c, write(i, c, mean) stores output i.
template <int Channels, typename Read, typename Write>
void BoxLine(int32_t extent, int32_t requested, Read read, Write write) {
    // The window is cut to the extent, so the first sum below cannot read past the line.
    const int32_t length = MotionBlurWindow(requested, extent);
    const int32_t r = length / 2;
    // A 32-bit sum would not do: 32769 samples of 65535 already exceed INT32_MAX.
    int64_t sums[Channels] = {};
    for (int32_t i = 0; i < length; ++i) {
        for (int c = 0; c < Channels; ++c) {
            sums[c] += read(i, c);
        }
    }
    for (int32_t i = 0; i < extent; ++i) {
        // The window moves only while it fits around i. With extent 7 and length 3, outputs 0 and
        // 1 both use samples 0 to 2, output 2 adds sample 3 and drops sample 0, and output 6 keeps
        // samples 4 to 6.
        if (i > r && i + r < extent) {
            for (int c = 0; c < Channels; ++c) {
                // Sample i - r - 1 is read after output i - r - 1 was written, so blurring in
                // place would subtract a mean instead of the sample.
                sums[c] += read(i + r, c) - read(i - r - 1, c);
            }
        }
        for (int c = 0; c < Channels; ++c) {
            write(i, c, sums[c] / length);
        }
    }
}

struct Line {
    int32_t width = 0;
    int32_t height = 0;
    int32_t requested = 0;
};

// The arguments of a call, or a zero line when the call has nothing to do.
Line LineOf(const MotionBlurSlots& arg) {
    // A zero line fails the index test of each kernel, so the kernels need no check of their own
    // for bad arguments.
    if (!arg || arg.Int(kWidth) <= 0 || arg.Int(kHeight) <= 0) {
        return {};
    }
    return {arg.Int(kWidth), arg.Int(kHeight), arg.Int(kLength)};
}

// Row y of the buffer when it holds `bytes` bytes, else null.
template <typename T>
T* RowOf(const KernelArg& arg, int32_t y, uint64_t bytes) {
    uint8_t* row = arg.RowPointer(y);
    return row != nullptr && arg.GetChunkInfo(y).rowBytes >= bytes ? reinterpret_cast<T*>(row)
                                                                   : nullptr;
}

// The first value of row y packed in its chunk (element (row in chunk) x width), when the
// chunk holds that row's width values.
uint16_t* PackedRowOf(const KernelArg& arg, int32_t y, int32_t width) {
    if (arg.RowPointer(y) == nullptr) {
        return nullptr;
    }
    const qv::parallel::RowPosition at = arg.LocateRow(y);
    const qv::parallel::ChunkInfo chunk = arg.GetChunkInfo(y);
    const uint64_t bytes = uint64_t{2} * static_cast<uint64_t>(width);
    // Row 3 of a chunk at width 100 starts at element 300 and needs 4 x 200 = 800 bytes in the
    // chunk; padding between rows is not skipped.
    if (at.data == nullptr || (at.rowInChunk + 1) * bytes > chunk.rows * chunk.rowBytes) {
        return nullptr;
    }
    return reinterpret_cast<uint16_t*>(at.data) + at.rowInChunk * static_cast<uint64_t>(width);
}

// The rows of a column call: every row of both buffers, or empty when one is missing.
template <typename T, typename RowFn>
bool ColumnRows(const Line& line, std::vector<T*>& src, std::vector<T*>& dst, RowFn rowOf) {
    src.resize(static_cast<size_t>(line.height));
    dst.resize(static_cast<size_t>(line.height));
    for (int32_t y = 0; y < line.height; ++y) {
        src[y] = rowOf(kSource, y);
        dst[y] = rowOf(kDestination, y);
        // On false the lists stay partly filled, so callers must go by the result.
        if (src[y] == nullptr || dst[y] == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A request of 4 becomes 5, which a line of 4 samples cuts to 3 and a line of 2 to 1. The last
// test also turns the -1 that comes from an extent of 0 into 1, so the result can be used as a
// divisor.
int32_t MotionBlurWindow(int32_t requested, int32_t extent) {
    int32_t length = requested < 3 ? 3 : requested;
    if (length % 2 == 0) {
        length = length == INT32_MAX - 1 ? INT32_MAX - 2 : length + 1;
    }
    if (length > extent) {
        length = extent % 2 == 1 ? extent : extent - 1;
    }
    return length < 1 ? 1 : length;
}

void hMotionBlur(const std::vector<KernelArg>& args, int32_t y) {
    const MotionBlurSlots arg(args);
    const Line line = LineOf(arg);
    if (y < 0 || y >= line.height) {
        return;
    }
    const uint64_t bytes = uint64_t{2} * static_cast<uint64_t>(line.width);
    const auto* src = RowOf<const uint16_t>(arg[kSource], y, bytes);
    auto* dst = RowOf<uint16_t>(arg[kDestination], y, bytes);
    if (src == nullptr || dst == nullptr) {
        return;
    }
    BoxLine<1>(
        line.width, line.requested, [&](int32_t i, int) { return src[i]; },
        [&](int32_t i, int, int64_t mean) { dst[i] = static_cast<uint16_t>(mean); });
}

void vMotionBlur(const std::vector<KernelArg>& args, int32_t x) {
    const MotionBlurSlots arg(args);
    const Line line = LineOf(arg);
    if (x < 0 || x >= line.width) {
        return;
    }
    std::vector<uint16_t*> src, dst;
    if (!ColumnRows(line, src, dst, [&](MotionBlurSlot k, int32_t y) {
            return PackedRowOf(arg[k], y, line.width);
        })) {
        return;
    }
    BoxLine<1>(
        line.height, line.requested, [&](int32_t i, int) { return src[i][x]; },
        [&](int32_t i, int, int64_t mean) { dst[i][x] = static_cast<uint16_t>(mean); });
}

void MotionBlurPixel24H(const std::vector<KernelArg>& args, int32_t y) {
    const MotionBlurSlots arg(args);
    const Line line = LineOf(arg);
    if (y < 0 || y >= line.height) {
        return;
    }
    const uint64_t bytes = uint64_t{3} * static_cast<uint64_t>(line.width);
    const auto* src = RowOf<const uint8_t>(arg[kSource], y, bytes);
    auto* dst = RowOf<uint8_t>(arg[kDestination], y, bytes);
    if (src == nullptr || dst == nullptr) {
        return;
    }
    // Three sums run side by side, one per byte of the pixel. A mean cannot exceed the largest
    // sample, so narrowing it to a byte loses nothing.
    BoxLine<3>(
        line.width, line.requested, [&](int32_t i, int c) { return src[3 * i + c]; },
        [&](int32_t i, int c, int64_t mean) { dst[3 * i + c] = static_cast<uint8_t>(mean); });
}

void MotionBlurPixel24V(const std::vector<KernelArg>& args, int32_t x) {
    const MotionBlurSlots arg(args);
    const Line line = LineOf(arg);
    if (x < 0 || x >= line.width) {
        return;
    }
    const uint64_t bytes = uint64_t{3} * static_cast<uint64_t>(line.width);
    std::vector<uint8_t*> src, dst;
    // Unlike vMotionBlur, this takes each row from its own row pointer, so padded rows work here.
    if (!ColumnRows(line, src, dst, [&](MotionBlurSlot k, int32_t y) {
            return RowOf<uint8_t>(arg[k], y, bytes);
        })) {
        return;
    }
    BoxLine<3>(
        line.height, line.requested, [&](int32_t i, int c) { return src[i][3 * x + c]; },
        [&](int32_t i, int c, int64_t mean) { dst[i][3 * x + c] = static_cast<uint8_t>(mean); });
}

}  // namespace vl
