/*
 * Keeps host memory as one linear block, as chunks of rows, or as both views of the same bytes,
 * and finds rows in it. An allocation checks its arguments, calls Reset to drop the earlier
 * content, then fills the pointers, chunk records and kind flags; those flags later tell Reset
 * what to free. Lookups by row number divide by the first chunk's row count, which holds as long
 * as only the last chunk is shorter. SetRowLayout must follow an allocation, because it edits
 * existing chunk records.
 */
#include "compute/xCPUBuffer.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "compute/HostMemoryRegistry.h"

namespace qv::parallel {

namespace {

constexpr int32_t kDefaultRowsPerChunk = 32;
constexpr int32_t kPlanarBit = 0x200;
constexpr int32_t kFourChannelBit = 0x1000;

// BuildLayout divides by this value as an unsigned number: 0 would divide by zero, and a negative
// value would turn into a huge chunk size.
int32_t ValidRowsPerChunk(int32_t rowsPerChunk) {
    return rowsPerChunk < 1 ? kDefaultRowsPerChunk : rowsPerChunk;
}

// A row index widened with its sign, so that negative rows compare as outside.
uint64_t Widen(int32_t row) {
    // Row -1 becomes 2^64 - 1, so the upper bound test in RowPointer also rejects negative rows,
    // and GetChunkIndex clamps them to the last chunk.
    return static_cast<uint64_t>(static_cast<int64_t>(row));
}

HostMemoryRegistry& Host() {
    return HostMemoryRegistry::Instance();
}

}  // namespace

xCPUBuffer::~xCPUBuffer() {
    Reset();
}

// The ownership flags are read before they are cleared. A contiguous buffer's chunks are marked
// notOwned, so its block is freed once, through linear_. Free is also handed null, for example for
// linear_ of a per-chunk buffer or for chunks an aborted AllocateChunked never reached. The
// device, format_ and rowsPerChunk_ stay as they are.
void xCPUBuffer::Reset() {
    if (!foreign_) {
        for (ChunkRecord& chunk : chunks_) {
            if (!chunk.notOwned) {
                Host().Free(chunk.data);
            }
        }
        Host().Free(linear_);
    }
    linear_ = nullptr;
    chunks_.clear();
    size_ = 0;
    location_ = -1;
    access_ = false;
    foreign_ = false;
    singleBlock_ = false;
    callerBlock_ = false;
    alias_ = false;
}

// Reserving first confines a failed record allocation to this place: the later push_back calls and
// the copy in AliasOf then fit the capacity and cannot throw.
bool xCPUBuffer::ReserveChunks(size_t count) {
    try {
        chunks_.reserve(count);
    } catch (const std::exception&) {  // bad_alloc, or length_error for absurd counts
        return false;
    }
    return true;
}

// Appends to chunks_ and reads rowsPerChunk_, so the caller must have run Reset and set that field
// first. Example: 70 rows of 100 bytes in chunks of 32 give (70 + 31) / 32 = 3 records, with first
// rows 0, 32, 64, row counts 32, 32, 6 and data at block, block + 3200 and block + 6400. Without a
// block the records count as owned and have null data until the caller fills them.
bool xCPUBuffer::BuildLayout(uint64_t rows, uint64_t width, uint64_t rowBytes, uint8_t* block) {
    const auto perChunk = static_cast<uint64_t>(rowsPerChunk_);
    if (!ReserveChunks((rows + perChunk - 1) / perChunk)) {
        return false;
    }
    for (uint64_t first = 0; first < rows; first += perChunk) {
        ChunkRecord chunk;
        chunk.rows = std::min(perChunk, rows - first);
        chunk.width = width;
        chunk.rowBytes = rowBytes;
        chunk.firstRow = first;
        chunk.bytes = chunk.rows * rowBytes;
        if (block != nullptr) {
            chunk.notOwned = true;
            chunk.hasMemory = true;
            chunk.data = block + first * rowBytes;
        }
        chunks_.push_back(chunk);  // fits the reserved room: no allocation
    }
    return true;
}

bool xCPUBuffer::AllocateLinear(uint64_t size, const void* content, bool access, bool zeroFill) {
    if (size == 0 || device_ == nullptr) {
        return false;
    }
    Reset();
    // Zeroing is skipped when content follows, since the copy overwrites all size bytes.
    linear_ = Host().Allocate(size, zeroFill && content == nullptr);
    if (linear_ == nullptr) {
        return false;
    }
    location_ = kHostMemory;
    size_ = size;
    if (content != nullptr) {
        std::memcpy(linear_, content, size);
    }
    return true;
}

// The rows and rowBytes arguments only set the total size; each block's size comes from its source
// record. The result has no linear memory, so Write, Read and CopyFrom do not work with it.
bool xCPUBuffer::AllocateLike(uint64_t rows, uint64_t rowBytes,
                              const std::vector<ChunkRecord>& chunks) {
    if (rows == 0 || rowBytes == 0 || device_ == nullptr) {
        return false;
    }
    Reset();
    if (!ReserveChunks(chunks.size())) {
        return false;
    }
    size_ = rows * rowBytes;
    location_ = kHostMemory;
    for (const ChunkRecord& source : chunks) {
        ChunkRecord chunk = source;
        // A wrapped host block records 0 bytes; its rows still hold rows x row bytes.
        chunk.bytes = source.rows * source.rowBytes;
        // The source may be a view into another block; the copy has its own block, and Reset frees
        // it only with this flag false.
        chunk.notOwned = false;
        // A source chunk without data has nothing to copy, so its counterpart starts as zeros.
        chunk.data = Host().Allocate(chunk.bytes, source.data == nullptr);
        if (chunk.data == nullptr) {
            // The failed chunk is not in the list yet; Reset frees the ones added before it.
            Reset();
            return false;
        }
        chunk.hasMemory = true;
        if (source.data != nullptr) {
            std::memcpy(chunk.data, source.data, chunk.bytes);
        }
        chunks_.push_back(chunk);
    }
    return true;
}

bool xCPUBuffer::AllocateChunked(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                 const void* content, bool access, bool zeroFill,
                                 int32_t rowsPerChunk) {
    if (rows == 0 || rowBytes == 0 || device_ == nullptr) {
        return false;
    }
    Reset();
    size_ = rows * rowBytes;
    location_ = kHostMemory;
    rowsPerChunk_ = ValidRowsPerChunk(rowsPerChunk);
    // The records are built without memory first, so the loop below can allocate into them and a
    // failure midway finds the finished blocks in chunks_.
    if (!BuildLayout(rows, width, rowBytes, nullptr)) {
        Reset();
        return false;
    }
    const auto* next = static_cast<const uint8_t*>(content);
    for (ChunkRecord& chunk : chunks_) {
        chunk.data = Host().Allocate(chunk.bytes, zeroFill && next == nullptr);
        if (chunk.data == nullptr) {
            Reset();  // frees the chunks allocated so far
            return false;
        }
        chunk.hasMemory = true;
        if (next != nullptr) {
            std::memcpy(chunk.data, next, chunk.bytes);
            // Content is packed without gaps between chunks: with 32 rows of 100 bytes, chunk 1 is
            // read from byte 3200.
            next += chunk.bytes;
        }
    }
    return true;
}

bool xCPUBuffer::AllocateContiguous(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                    const void* content, bool access, bool secondFlag,
                                    int32_t rowsPerChunk) {
    if (rows == 0 || rowBytes == 0 || device_ == nullptr) {
        return false;
    }
    Reset();
    access_ = access;
    callerBlock_ = secondFlag;
    size_ = rows * rowBytes;
    location_ = kHostMemory;
    rowsPerChunk_ = ValidRowsPerChunk(rowsPerChunk);
    singleBlock_ = true;
    // Zero-filled without content, as every new image starts.
    linear_ = Host().Allocate(size_, content == nullptr);
    // When only the records fail, foreign_ is still false, so Reset gives the new block back.
    if (linear_ == nullptr || !BuildLayout(rows, width, rowBytes, linear_)) {
        Reset();
        return false;
    }
    if (content != nullptr) {
        // One copy fills every chunk, because the chunks are views into this block in row order.
        std::memcpy(linear_, content, size_);
    }
    return true;
}

bool xCPUBuffer::WrapChunked(uint64_t rows, uint64_t width, uint64_t rowBytes, void* memory,
                             bool access, int32_t rowsPerChunk) {
    if (rows == 0 || rowBytes == 0 || memory == nullptr || device_ == nullptr) {
        return false;
    }
    Reset();
    access_ = access;
    size_ = rows * rowBytes;
    location_ = kHostMemory;
    linear_ = static_cast<uint8_t*>(memory);
    rowsPerChunk_ = ValidRowsPerChunk(rowsPerChunk);
    // Must be set before BuildLayout: if that fails, Reset would otherwise free the caller's
    // memory.
    foreign_ = true;
    singleBlock_ = true;
    callerBlock_ = true;
    if (!BuildLayout(rows, width, rowBytes, linear_)) {
        Reset();
        return false;
    }
    return true;
}

// Unlike the other row allocations, this one accepts zero row bytes and needs no device.
// SetRowLayout can supply the row bytes later.
bool xCPUBuffer::WrapHost(uint64_t rows, uint64_t rowBytes, void* memory, bool access) {
    if (memory == nullptr || rows == 0) {
        return false;
    }
    Reset();
    if (!ReserveChunks(1)) {
        return false;
    }
    foreign_ = true;
    singleBlock_ = true;
    callerBlock_ = true;
    location_ = kHostMemory;
    linear_ = static_cast<uint8_t*>(memory);
    access_ = access;
    size_ = rows * rowBytes;
    // bytes, notOwned and hasMemory keep their defaults. With bytes at 0, ReadRows skips this
    // chunk, and AllocateLike works out the size from rows and row bytes. Only foreign_ keeps
    // Reset from freeing the memory.
    ChunkRecord chunk;
    chunk.rows = rows;
    chunk.rowBytes = rowBytes;
    chunk.data = linear_;
    chunks_.push_back(chunk);
    return true;
}

// The alias shares the bytes and takes over the source's device, while foreign_ keeps it from
// freeing them. The source's memory must therefore outlive the alias, and a later allocation in
// the source leaves these pointers stale.
bool xCPUBuffer::AliasOf(const xBuffer* source) {
    if (source == nullptr || source == this || source->GetSize() == 0) {
        return false;
    }
    Reset();
    if (!ReserveChunks(source->GetChunks().size())) {
        return false;
    }
    foreign_ = true;
    alias_ = true;
    location_ = source->GetMemoryLocation();
    linear_ = source->GetData();
    chunks_ = source->GetChunks();  // fits the reserved room: no allocation
    for (ChunkRecord& chunk : chunks_) {
        chunk.notOwned = true;
    }
    access_ = source->GetAccessFlag();
    size_ = source->GetSize();
    device_ = source->GetDevice();
    return true;
}

// Needs linear memory and the exact size, so per-chunk buffers refuse. On a wrapped buffer or an
// alias, the bytes go straight into the memory it shares.
bool xCPUBuffer::Write(uint64_t size, const void* source) {
    if (size == 0 || source == nullptr || device_ == nullptr || linear_ == nullptr ||
        size != size_) {
        return false;
    }
    std::memcpy(linear_, source, size);
    return true;
}

bool xCPUBuffer::Read(uint64_t size, void* destination) const {
    if (size == 0 || destination == nullptr || device_ == nullptr || linear_ == nullptr ||
        size != size_ || alias_) {
        return false;
    }
    if (!foreign_) {
        std::memcpy(destination, linear_, size);
    }
    return true;
}

bool xCPUBuffer::ReadRows(uint64_t rows, uint64_t rowBytes, void* destination) const {
    if (rows == 0 || rowBytes == 0 || destination == nullptr || device_ == nullptr) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(destination);
    // Taken from the first chunk because the last may be shorter: with 70 rows of 100 bytes, chunk
    // 2 goes to 3200 x 2 = 6400 although it holds only 600 bytes.
    const uint64_t chunkStride = chunks_.empty() ? 0 : rowBytes * chunks_.front().rows;
    for (size_t k = 0; k < chunks_.size(); ++k) {
        const ChunkRecord& chunk = chunks_[k];
        // Chunks without data or with 0 bytes are passed over and the answer is still true, so a
        // wrapped host block or a linear buffer leaves the destination untouched.
        if (chunk.data != nullptr && chunk.bytes != 0) {
            std::memcpy(out + chunkStride * k, chunk.data, chunk.bytes);
        }
    }
    return true;
}

bool xCPUBuffer::CopyFrom(const xBuffer* other) {
    if (other == nullptr || other == this || other->GetData() == nullptr || other->GetSize() == 0) {
        return false;
    }
    // Copy before releasing: the source may be an alias of this buffer's own memory.
    const uint64_t size = other->GetSize();
    uint8_t* copy = Host().Allocate(size, false);
    if (copy == nullptr) {
        return false;  // this buffer is left as it was
    }
    std::memcpy(copy, other->GetData(), size);
    // From here on only the source's fields are read, not its bytes, which this call may have
    // freed.
    Reset();
    device_ = other->GetDevice();
    location_ = kHostMemory;
    size_ = size;
    access_ = other->GetAccessFlag();
    linear_ = copy;
    return true;
}

// Changes only the step between rows inside a chunk; chunk starts, chunk bytes and the total size
// stay. Example: chunks of 32 rows allocated with 300 row bytes and then set to 100 still start
// 9600 bytes apart, and row 33 lies 100 bytes into chunk 1.
void xCPUBuffer::SetRowLayout(uint64_t rowBytes, int32_t format) {
    if (rowBytes == 0 || chunks_.empty()) {
        return;
    }
    format_ = format;
    for (ChunkRecord& chunk : chunks_) {
        chunk.rowBytes = rowBytes;
    }
}

uint64_t xCPUBuffer::GetRowBytes() const {
    return chunks_.empty() ? 0 : chunks_.front().rowBytes;
}

// With 70 rows in chunks of 32, row 40 gives 1, and row 500 gives 15, clamped to 2. Without chunks
// the answer is 0, which is no valid index, so callers check for an empty list first.
uint64_t xCPUBuffer::GetChunkIndex(int32_t row) const {
    if (chunks_.empty() || chunks_.front().rows == 0) {
        return 0;
    }
    return std::min<uint64_t>(chunks_.size() - 1, Widen(row) / chunks_.front().rows);
}

RowLayout xCPUBuffer::GetRowLayout(int32_t row) const {
    if (chunks_.empty()) {
        return {};
    }
    const ChunkRecord& chunk = chunks_[GetChunkIndex(row)];
    // Until SetRowLayout is called, format_ is -1 with every bit set, so the format flags carry
    // meaning only after that call.
    return {(format_ & kPlanarBit) != 0, chunk.rows, chunk.rowBytes};
}

RowLayoutFlags xCPUBuffer::GetRowLayoutFlags(int32_t row) const {
    if (chunks_.empty()) {
        return {};
    }
    const ChunkRecord& chunk = chunks_[GetChunkIndex(row)];
    return {(format_ & kFourChannelBit) != 0, (format_ & kPlanarBit) != 0, chunk.rows,
            chunk.rowBytes};
}

ChunkInfo xCPUBuffer::GetChunkInfo(int32_t row) const {
    if (chunks_.empty()) {
        return {};
    }
    const ChunkRecord& chunk = chunks_[GetChunkIndex(row)];
    return {format_, chunk.rows, chunk.rowBytes};
}

// The last record gives the row count: 64 + 6 = 70 in a buffer of 70 rows in chunks of 32. At 100
// row bytes, row 40 is in chunk 1, at (40 - 32) x 100 = 800 bytes from its data.
uint8_t* xCPUBuffer::RowPointer(int32_t row) const {
    if (chunks_.empty()) {
        return nullptr;
    }
    const uint64_t y = Widen(row);
    const ChunkRecord& last = chunks_.back();
    if (y >= last.firstRow + last.rows) {
        return nullptr;
    }
    // Every chunk but the last has the first chunk's row count: one division locates the row.
    const ChunkRecord& chunk =
        chunks_.size() == 1
            ? last
            : chunks_[std::min<uint64_t>(chunks_.size() - 1, y / chunks_.front().rows)];
    if (chunk.data == nullptr) {
        return nullptr;
    }
    return chunk.data + (y - chunk.firstRow) * chunk.rowBytes;
}

// The row is counted from the start of the buffer, not of the chunk. With chunks of 32 rows, row
// 40 in chunk 1 is its ninth row, while row 31 there gives null.
uint8_t* xCPUBuffer::RowPointerInChunk(int32_t chunkIndex, int32_t row) const {
    if (chunkIndex < 0 || static_cast<size_t>(chunkIndex) >= chunks_.size()) {
        return nullptr;
    }
    const ChunkRecord& chunk = chunks_[chunkIndex];
    const uint64_t y = Widen(row);
    if (y < chunk.firstRow || y >= chunk.firstRow + chunk.rows || chunk.data == nullptr) {
        return nullptr;
    }
    return chunk.data + (y - chunk.firstRow) * chunk.rowBytes;
}

// The remainder is the row within the chunk because each chunk starts at a multiple of the first
// chunk's row count. The range is not checked, so the caller must pass a row of the buffer.
RowLocation xCPUBuffer::LocateRowData(int32_t row) const {
    if (chunks_.empty() || chunks_.front().rows == 0) {
        return {};
    }
    return {Widen(row) % chunks_.front().rows, chunks_[GetChunkIndex(row)].data};
}

// Adds the chunk's own row count, which differs in a short last chunk: row 69 of 70 in chunks of
// 32 gives 6 rows and row 5 within them.
RowPosition xCPUBuffer::LocateRow(int32_t row) const {
    if (chunks_.empty() || chunks_.front().rows == 0) {
        return {};
    }
    const ChunkRecord& chunk = chunks_[GetChunkIndex(row)];
    return {chunk.rows, Widen(row) % chunks_.front().rows, chunk.data};
}

}  // namespace qv::parallel
