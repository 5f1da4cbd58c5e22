/*
 * Checks how a kernel argument turns a row number into a position: the start of the chunk that
 * holds the row, the rows in that chunk and the row's index within it. Chunked buffers give all
 * three, while plain bytes, integers and linear buffers have no chunks and report zero chunk rows.
 */
#include "compute/KernelArg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "compute/xBuffer.h"
#include "compute/xcpu_device.h"

namespace {

using qv::parallel::KernelArg;
using qv::parallel::RowPosition;
using qv::parallel::xBuffer;

class LocateRowTest : public ::testing::Test {
protected:
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("test")};
};

// 100 rows of 24 bytes in chunks of 32: 32, 32, 32 and 4 rows.
TEST_F(LocateRowTest, BufferRowsLieInTheirChunks) {
    // Rows are tightly packed at 24 bytes, the step used for the address check below.
    std::unique_ptr<xBuffer> buffer(
        device->CreateBuffer(100, 8, 24, nullptr, false, true, 32, false, false));
    ASSERT_NE(buffer, nullptr);
    const auto& chunks = buffer->GetChunks();
    const KernelArg arg(buffer.get());
    struct Case {
        int32_t row;
        uint64_t chunkRows;
        uint64_t rowInChunk;
        size_t chunk;
    };
    const Case cases[] = {
        {0, 32, 0, 0},    // first row of the first chunk
        {31, 32, 31, 0},  // last row of the first chunk
        {32, 32, 0, 1},   // the second chunk starts at index 0
        {97, 4, 1, 3},    // the short last chunk
        {99, 4, 3, 3},
    };
    for (const Case& c : cases) {
        const RowPosition position = arg.LocateRow(c.row);
        EXPECT_EQ(position.chunkRows, c.chunkRows) << c.row;
        EXPECT_EQ(position.rowInChunk, c.rowInChunk) << c.row;
        EXPECT_EQ(position.data, chunks[c.chunk].data) << c.row;
        // The position gives the start of the chunk, not of the row: row 97 is the start of chunk
        // 3 plus 1 x 24 bytes, which has to match the direct row lookup.
        EXPECT_EQ(position.data + position.rowInChunk * 24, arg.RowPointer(c.row)) << c.row;
    }
}

// Zero chunk rows tell the caller that there is no chunk to stay within; the row number then
// passes through as it is.
TEST_F(LocateRowTest, APlainBlockGivesTheRowUnchanged) {
    const uint8_t bytes[24] = {7};
    const KernelArg arg(bytes, sizeof bytes);
    const RowPosition position = arg.LocateRow(5);
    EXPECT_EQ(position.chunkRows, 0u);
    EXPECT_EQ(position.rowInChunk, 5u);
    EXPECT_EQ(position.data, arg.Data());
    EXPECT_EQ(position.data[0], 7);

    // Integers carry no bytes: the caller sees a null data pointer.
    const RowPosition integer = KernelArg(int32_t{3}).LocateRow(2);
    EXPECT_EQ(integer.chunkRows, 0u);
    EXPECT_EQ(integer.rowInChunk, 2u);
    EXPECT_EQ(integer.data, nullptr);
}

// A linear buffer has bytes but no row layout, so the data pointer is null here, unlike for a
// plain block.
TEST_F(LocateRowTest, ALinearBufferHasNoRowsToLocate) {
    std::unique_ptr<xBuffer> buffer(device->CreateLinearBuffer(64, nullptr, false, true));
    ASSERT_NE(buffer, nullptr);
    const RowPosition position = KernelArg(buffer.get()).LocateRow(1);
    EXPECT_EQ(position.chunkRows, 0u);
    EXPECT_EQ(position.data, nullptr);
}

}  // namespace
