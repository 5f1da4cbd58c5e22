/*
 * Checks how the buffers a CPU device creates lay out their rows and who owns the memory behind
 * them. Rows are split into chunks of 32 by default, and the memory is either one allocation per
 * chunk, one block that the chunks view, a plain linear block without rows, or memory the caller
 * supplied. The tests create a buffer through the fixture's device, then compare chunk records,
 * row addresses and bytes with values worked out from the row count and row size. Later tests
 * derive buffers from others by alias, copy or likeness and check which memory is shared, and the
 * last ones cover memory accounting and the default chunk size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "compute/HostMemoryRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xCPUBuffer.h"
#include "compute/xcpu_device.h"

namespace {

using qv::parallel::ChunkRecord;
using qv::parallel::HostMemoryRegistry;
using qv::parallel::xBuffer;
using qv::parallel::xcpu_device;

// Bytes 0, 1, 2, ... (mod 256), so that every row and chunk has its own content.
std::vector<uint8_t> Ramp(size_t size) {
    std::vector<uint8_t> bytes(size);
    // The counter is a uint8_t, so it wraps from 255 to 0 and byte i holds i % 256; byte 300 holds
    // 44.
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

// gtest constructs the fixture anew for each test, so tests share no device; the host memory
// registry is what they have in common.
class BufferTest : public ::testing::Test {
protected:
    // Makes a buffer with these flags, so GetData() is null and the rows are reached through the
    // chunks. The row count is passed twice, but the chunks follow from the first: another test
    // passes 70 and 2 and still gets three.
    std::unique_ptr<xBuffer> Chunked(uint64_t rows, uint64_t rowBytes,
                                     const void* content = nullptr) {
        return std::unique_ptr<xBuffer>(
            device->CreateBuffer(rows, rows, rowBytes, content, false, true, 32, false, false));
    }

    // Buffers are locals of the test bodies, so they are destroyed before this member and never
    // outlive their device.
    std::unique_ptr<xcpu_device> device{qv::parallel::CreateCpuDevice("test")};
};

TEST_F(BufferTest, HundredRowsMakeFourChunks) {
    auto buffer = Chunked(100, 12);
    const auto& chunks = buffer->GetChunks();
    ASSERT_EQ(chunks.size(), 4u);
    // 100 = 3 x 32 + 4, so the last chunk is short and its byte count must shrink with it, to 48.
    const uint64_t rows[] = {32, 32, 32, 4};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(chunks[k].rows, rows[k]);
        EXPECT_EQ(chunks[k].firstRow, 32 * k);
        EXPECT_EQ(chunks[k].bytes, rows[k] * 12);
        EXPECT_FALSE(chunks[k].notOwned);
        EXPECT_TRUE(chunks[k].hasMemory);
    }
    EXPECT_EQ(buffer->GetSize(), 1200u);
    EXPECT_EQ(buffer->GetData(), nullptr);
    // Row 99 is row 3 of chunk 3 (99 - 96), hence 3 x 12 bytes into that chunk's own memory.
    EXPECT_EQ(buffer->RowPointer(99), chunks[3].data + 3 * 12);
    EXPECT_EQ(buffer->RowPointer(33), chunks[1].data + 12);
    EXPECT_EQ(buffer->RowPointer(100), nullptr);
    EXPECT_EQ(buffer->RowPointer(-1), nullptr);
    EXPECT_EQ(buffer->GetChunkIndex(99), 3u);
    // The row is counted from the top of the buffer, not of the chunk: 40 - 32 = 8 rows into chunk
    // 1. Row 64 belongs to chunk 2 and is refused below, as is chunk 4, which does not exist,
    // although row 99 does.
    EXPECT_EQ(buffer->RowPointerInChunk(1, 40), chunks[1].data + 8 * 12);
    EXPECT_EQ(buffer->RowPointerInChunk(1, 64), nullptr);
    EXPECT_EQ(buffer->RowPointerInChunk(4, 99), nullptr);
    const auto position = buffer->LocateRow(97);
    EXPECT_EQ(position.chunkRows, 4u);
    EXPECT_EQ(position.rowInChunk, 1u);
    // The position's data is the start of the chunk; rowInChunk still has to be applied to reach
    // row 97.
    EXPECT_EQ(position.data, chunks[3].data);
}

// An exact multiple of the chunk size must not leave an empty second chunk behind.
TEST_F(BufferTest, ThirtyTwoRowsAreOneChunk) {
    auto buffer = Chunked(32, 8);
    ASSERT_EQ(buffer->GetChunks().size(), 1u);
    uint8_t* data = buffer->GetChunks()[0].data;
    for (int32_t y = 0; y < 32; ++y) {
        EXPECT_EQ(buffer->RowPointer(y), data + y * 8);
    }
    EXPECT_EQ(buffer->RowPointer(32), nullptr);
}

TEST_F(BufferTest, RowLayoutRecordsFollowTheFormat) {
    auto buffer = Chunked(40, 48);
    buffer->SetRowLayout(16, 0x1A10);  // four channels, planar: rows of one plane are 16 bytes
    EXPECT_EQ(buffer->GetFormat(), 0x1A10);
    EXPECT_EQ(buffer->GetRowBytes(), 16u);
    // The argument is a row, not a chunk index: row 35 lies in chunk 1, which holds the remaining
    // 40 - 32 = 8 rows.
    const auto info = buffer->GetChunkInfo(35);
    EXPECT_EQ(info.format, 0x1A10);
    EXPECT_EQ(info.rows, 8u);
    EXPECT_EQ(info.rowBytes, 16u);
    const auto flags = buffer->GetRowLayoutFlags(0);
    EXPECT_TRUE(flags.fourChannel);
    EXPECT_TRUE(flags.planar);
    EXPECT_EQ(flags.rows, 32u);
    EXPECT_TRUE(buffer->GetRowLayout(0).planar);
    // Row bytes of 0 change nothing.
    buffer->SetRowLayout(0, 0x501);
    EXPECT_EQ(buffer->GetFormat(), 0x1A10);
}

TEST_F(BufferTest, LinearBuffersHaveNoRows) {
    std::unique_ptr<xBuffer> buffer(device->CreateLinearBuffer(64, nullptr, true, true));
    ASSERT_NE(buffer->GetData(), nullptr);
    EXPECT_EQ(buffer->RowPointer(0), nullptr);
    const auto info = buffer->GetChunkInfo(0);
    EXPECT_EQ(info.format, -1);
    EXPECT_EQ(info.rows, 0u);
    EXPECT_EQ(info.rowBytes, 0u);
    // Without chunks there is nowhere to keep a layout, so the call leaves the format at -1 and
    // the row bytes at 0.
    buffer->SetRowLayout(16, 0x501);
    EXPECT_EQ(buffer->GetFormat(), -1);
    EXPECT_EQ(buffer->GetRowBytes(), 0u);
    EXPECT_FALSE(buffer->GetAccessFlag());  // the linear allocation does not record it
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(buffer->GetData()[i], 0);
    }
}

TEST_F(BufferTest, WriteAndReadMoveExactlyTheSize) {
    std::unique_ptr<xBuffer> buffer(device->CreateLinearBuffer(16, nullptr, false, false));
    const auto ramp = Ramp(16);
    // The size must match exactly, one byte less being refused as well. The Read of 17 must be
    // refused before it copies, since the destination holds only 16.
    EXPECT_FALSE(buffer->Write(15, ramp.data()));
    EXPECT_TRUE(buffer->Write(16, ramp.data()));
    std::vector<uint8_t> back(16);
    EXPECT_FALSE(buffer->Read(17, back.data()));
    EXPECT_TRUE(buffer->Read(16, back.data()));
    EXPECT_EQ(back, ramp);
    // Per-chunk buffers have no linear memory to write.
    EXPECT_FALSE(Chunked(4, 4)->Write(16, ramp.data()));
}

TEST_F(BufferTest, ChunkedContentIsReadAsConsecutiveRows) {
    const auto content = Ramp(70 * 5);
    auto buffer = Chunked(70, 5, content.data());
    const auto& chunks = buffer->GetChunks();
    ASSERT_EQ(chunks.size(), 3u);
    for (const ChunkRecord& chunk : chunks) {
        // Chunk 2 starts at row 64, byte 320 of the content, and holds 6 rows or 30 bytes.
        EXPECT_EQ(0, std::memcmp(chunk.data, content.data() + chunk.firstRow * 5, chunk.bytes));
    }
    std::vector<uint8_t> rows(70 * 5);
    EXPECT_TRUE(buffer->ReadRows(70, 5, rows.data()));
    EXPECT_EQ(rows, content);
}

TEST_F(BufferTest, ContiguousChunksAreViewsIntoOneBlock) {
    const auto content = Ramp(70 * 6);
    std::unique_ptr<xBuffer> buffer(
        device->CreateBuffer(70, 2, 6, content.data(), true, false, 32, true, true));
    ASSERT_NE(buffer->GetData(), nullptr);
    EXPECT_TRUE(buffer->IsSingleBlock());
    EXPECT_TRUE(buffer->GetAccessFlag());
    EXPECT_TRUE(buffer->IsCallerBlock());  // the second flag is kept there
    EXPECT_FALSE(buffer->HasForeignMemory());
    const auto& chunks = buffer->GetChunks();
    ASSERT_EQ(chunks.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        // The chunks start 192 bytes apart (6 x 32). They are marked notOwned because the buffer
        // owns the block as a whole, and freeing it per chunk would release addresses inside it.
        EXPECT_EQ(chunks[k].data, buffer->GetData() + 6 * 32 * k);
        EXPECT_TRUE(chunks[k].notOwned);
    }
    EXPECT_EQ(0, std::memcmp(buffer->GetData(), content.data(), content.size()));
    EXPECT_EQ(buffer->RowPointer(69), buffer->GetData() + 69 * 6);
}

TEST_F(BufferTest, WrappedMemoryStaysTheCallers) {
    auto memory = Ramp(100 * 4);
    const auto original = memory;
    {
        // Both wrappers end with this scope, so the comparison after it also covers what their
        // destruction does to the caller's bytes.
        std::unique_ptr<xBuffer> chunked(
            device->CreateChunkedBuffer(100, 1, 4, memory.data(), true));
        ASSERT_EQ(chunked->GetChunks().size(), 4u);
        EXPECT_EQ(chunked->GetChunks()[2].data, memory.data() + 4 * 64);
        EXPECT_EQ(chunked->RowPointer(99), memory.data() + 99 * 4);
        EXPECT_TRUE(chunked->HasForeignMemory());

        std::unique_ptr<xBuffer> host(device->CreateBufferFromHost(100, 4, memory.data()));
        ASSERT_EQ(host->GetChunks().size(), 1u);
        // The record holds 0 bytes although 400 are reachable, so code that needs the real size
        // has to derive it from rows and row bytes.
        EXPECT_EQ(host->GetChunks()[0].bytes, 0u);
        EXPECT_EQ(host->RowPointer(50), memory.data() + 200);
        // The caller already holds the bytes: Read copies nothing and succeeds.
        std::vector<uint8_t> untouched(400, 0xEE);
        EXPECT_TRUE(host->Read(400, untouched.data()));
        EXPECT_EQ(untouched, std::vector<uint8_t>(400, 0xEE));
        EXPECT_FALSE(host->Write(399, memory.data()));
    }
    EXPECT_EQ(memory, original);
}

TEST_F(BufferTest, AliasSharesTheSourceMemory) {
    const auto content = Ramp(64 * 3);
    auto source = Chunked(64, 3, content.data());
    {
        // The alias is destroyed first, which must not free the chunks it borrowed; reading the
        // source afterwards would otherwise touch released memory.
        std::unique_ptr<xBuffer> alias(device->CreateSubBuffer(source.get()));
        ASSERT_NE(alias, nullptr);
        ASSERT_EQ(alias->GetChunks().size(), 2u);
        EXPECT_EQ(alias->RowPointer(40), source->RowPointer(40));
        EXPECT_TRUE(alias->GetChunks()[0].notOwned);
        EXPECT_EQ(alias->GetSize(), source->GetSize());
    }
    // The source's chunks survive the alias.
    std::vector<uint8_t> rows(64 * 3);
    EXPECT_TRUE(source->ReadRows(64, 3, rows.data()));
    EXPECT_EQ(rows, content);
}

// Regression: reading an alias copied nothing yet reported success, leaving the destination
// unfilled.
TEST_F(BufferTest, ReadOfAnAliasFails) {
    // The Ramp temporary lives only until the end of this statement, so the buffer has to copy the
    // content while it is created.
    std::unique_ptr<xBuffer> source(device->CreateLinearBuffer(8, Ramp(8).data(), false, false));
    std::unique_ptr<xBuffer> alias(device->CreateSubBuffer(source.get()));
    std::vector<uint8_t> out(8, 0xEE);
    EXPECT_FALSE(alias->Read(8, out.data()));
}

// Regression: copying from a buffer without linear memory (a per-chunk buffer or an alias of
// one) reported success with undefined content.
TEST_F(BufferTest, CopyFromARowChunkedSourceFailsAndKeepsTheTarget) {
    auto chunked = Chunked(40, 4, Ramp(160).data());
    std::unique_ptr<xBuffer> alias(device->CreateSubBuffer(chunked.get()));
    std::unique_ptr<xBuffer> target(device->CreateLinearBuffer(4, Ramp(4).data(), false, false));
    // A refused copy must leave the target's allocation and size alone; copying from itself or
    // from null is refused in the same way.
    uint8_t* before = target->GetData();
    EXPECT_FALSE(target->CopyFrom(alias.get()));
    EXPECT_FALSE(target->CopyFrom(chunked.get()));
    EXPECT_FALSE(target->CopyFrom(target.get()));
    EXPECT_FALSE(target->CopyFrom(nullptr));
    EXPECT_EQ(target->GetData(), before);
    EXPECT_EQ(target->GetSize(), 4u);
}

TEST_F(BufferTest, CopyFromMakesALinearCopy) {
    const auto content = Ramp(40 * 4);
    std::unique_ptr<xBuffer> source(
        device->CreateBuffer(40, 1, 4, content.data(), true, false, 32, true, false));
    // The target starts as 64 bytes in a chunk and ends as 160 linear bytes: the copy replaces its
    // memory, drops its chunk records and brings over the access flag, which was false here.
    auto target = Chunked(8, 8);
    ASSERT_TRUE(target->CopyFrom(source.get()));
    EXPECT_TRUE(target->GetChunks().empty());
    EXPECT_EQ(target->GetSize(), 160u);
    EXPECT_TRUE(target->GetAccessFlag());
    EXPECT_NE(target->GetData(), source->GetData());
    EXPECT_EQ(0, std::memcmp(target->GetData(), content.data(), 160));
}

// Regression: a wrapped host block records 0 bytes in its chunk, so a buffer made like it
// got empty chunks instead of a copy of the rows.
TEST_F(BufferTest, LikeAWrappedHostBlockCopiesTheRealBytes) {
    auto memory = Ramp(10 * 7);
    std::unique_ptr<xBuffer> host(device->CreateBufferFromHost(10, 7, memory.data()));
    std::unique_ptr<xBuffer> like(device->CreateBufferLike(host.get()));
    ASSERT_NE(like, nullptr);
    ASSERT_EQ(like->GetChunks().size(), 1u);
    const ChunkRecord& chunk = like->GetChunks()[0];
    // 10 rows x 7 bytes, and in memory the new buffer owns, unlike the host block it was modelled
    // on.
    EXPECT_EQ(chunk.bytes, 70u);
    EXPECT_NE(chunk.data, memory.data());
    EXPECT_FALSE(chunk.notOwned);
    EXPECT_EQ(0, std::memcmp(chunk.data, memory.data(), 70));
}

TEST_F(BufferTest, LikeAChunkedBufferCopiesItsLayout) {
    const auto content = Ramp(70 * 3);
    auto source = Chunked(70, 3, content.data());
    std::unique_ptr<xBuffer> like(device->CreateBufferLike(source.get()));
    ASSERT_EQ(like->GetChunks().size(), 3u);
    EXPECT_EQ(like->GetChunks()[2].rows, 6u);
    std::vector<uint8_t> rows(70 * 3);
    EXPECT_TRUE(like->ReadRows(70, 3, rows.data()));
    EXPECT_EQ(rows, content);
}

TEST_F(BufferTest, HostMemoryIsAccountedPerBlock) {
    auto& host = HostMemoryRegistry::Instance();
    // The registry outlives a single test, so the counts are compared with this starting value
    // rather than with 0. The peak is only checked from below, because an earlier moment may have
    // set a higher one.
    const uint64_t before = host.GetBytesInUse();
    {
        auto buffer = Chunked(100, 10);
        EXPECT_EQ(host.GetBytesInUse(), before + 1000);
        EXPECT_GE(host.GetPeakBytes(), before + 1000);
        // An alias allocates no row memory, so the total must stay at 1000 bytes above the start.
        std::unique_ptr<xBuffer> alias(device->CreateSubBuffer(buffer.get()));
        EXPECT_EQ(host.GetBytesInUse(), before + 1000);
    }
    EXPECT_EQ(host.GetBytesInUse(), before);
}

TEST_F(BufferTest, RowsPerChunkBelowOneMeansThirtyTwo) {
    std::unique_ptr<xBuffer> buffer(
        device->CreateBuffer(33, 1, 1, nullptr, false, false, 0, false, false));
    // The 0 passed as rows per chunk is replaced by 32, so 33 rows split into 32 + 1.
    EXPECT_EQ(buffer->GetRowsPerChunk(), 32);
    EXPECT_EQ(buffer->GetChunks().size(), 2u);
}

}  // namespace
