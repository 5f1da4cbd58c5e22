/*
 * Checks how images get their row step, storage and initial content on a CPU device, from the
 * format codes that are accepted to where each row ends up in memory. Most tests make an image
 * through the builder, then compare what the image reports with what its buffer and chunks hold; a
 * few call Allocate directly because they need an image object that exists before it has storage.
 * Chunk counts follow from 32-row chunks unless a test sets another number. The tests on sharing
 * and on reused blocks also read process-wide host memory state, so the order in which they make
 * and free images matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "compute/HostMemoryRegistry.h"
#include "compute/PixelFormat.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace {

using qv::filter::xImage;
using qv::filter::xImageBuilder;

// GoogleTest makes a new fixture object for each test, so no device state carries over from one
// test to the next.
class ImageTest : public ::testing::Test {
protected:
    // Row bytes of 0 ask for the computed step, and everything not set here stays at the builder's
    // defaults. A refused request comes back as null, which the test of unlisted codes relies on;
    // the other callers use formats that are expected to succeed.
    std::unique_ptr<xImage> Build(uint64_t width, uint64_t height, int32_t format,
                                  uint64_t rowBytes = 0) {
        return std::unique_ptr<xImage>(xImageBuilder()
                                           .SetDevice(device.get())
                                           .SetWidth(width)
                                           .SetHeight(height)
                                           .SetRowBytes(rowBytes)
                                           .SetFormat(format)
                                           .Build());
    }

    // A fixture member outlives the locals of a test body, so images made there are destroyed
    // while their device still exists.
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("test")};
};

// Width 100 is not a multiple of 16, so the padding of each 8-bit and 16-bit channel shows in the
// results. The two row sizes differ only for planar codes: 0x603 takes 3 x 112 = 336 bytes for a
// row over all planes, while its row step within one plane is 112.
TEST_F(ImageTest, RowBytesOfEveryFormatCode) {
    struct Case {
        int32_t format;
        uint64_t channels, bytesPerChannel, bitsPerPixel;
        uint64_t bufferRowBytes;  // channels x (100 x bytes per channel rounded up to 16)
        uint64_t rowBytes;        // per plane for planar codes
    };
    // Width 100: 8-bit channels round 100 up to 112, 16-bit 200 to 208, 32-bit keep 400.
    const Case cases[] = {
        {0x412, 4, 1, 32, 448, 448},     {0x413, 1, 1, 8, 112, 112},
        {0x501, 3, 1, 24, 336, 336},     {0x502, 3, 1, 24, 336, 336},
        {0x603, 3, 1, 24, 336, 112},     {0x814, 1, 2, 16, 208, 208},
        {0x818, 1, 2, 16, 208, 208},     {0x909, 3, 2, 48, 624, 624},
        {0x90A, 3, 2, 48, 624, 624},     {0xA0B, 3, 2, 48, 624, 208},
        {0x1504, 4, 1, 32, 448, 448},    {0x1505, 4, 1, 32, 448, 448},
        {0x1506, 4, 1, 32, 448, 448},    {0x1507, 4, 1, 32, 448, 448},
        {0x1608, 4, 1, 32, 448, 112},    {0x190C, 4, 2, 64, 832, 832},
        {0x190D, 4, 2, 64, 832, 832},    {0x190E, 4, 2, 64, 832, 832},
        {0x190F, 4, 2, 64, 832, 832},    {0x1A10, 4, 2, 64, 832, 208},
        {0x3811, 4, 2, 64, 832, 832},    {0x4015, 4, 4, 128, 1600, 1600},
        {0x4016, 4, 4, 128, 1600, 1600}, {0x4017, 1, 4, 32, 400, 400},
    };
    for (const Case& c : cases) {
        auto image = Build(100, 40, c.format);
        ASSERT_NE(image, nullptr) << std::hex << c.format;
        EXPECT_EQ(image->GetChannels(), c.channels) << std::hex << c.format;
        EXPECT_EQ(image->GetBytesPerChannel(), c.bytesPerChannel) << std::hex << c.format;
        EXPECT_EQ(image->GetBitsPerPixel(), c.bitsPerPixel) << std::hex << c.format;
        EXPECT_EQ(image->GetRowBytes(), c.rowBytes) << std::hex << c.format;
        const auto& chunks = image->GetBuffer()->GetChunks();
        // 40 rows make one chunk of 32 and one of 8. The test stops here on another count because
        // the next line indexes the list.
        ASSERT_EQ(chunks.size(), 2u);
        // The first chunk is full, so its size shows the bytes of a row over all planes: 32 x 336
        // = 10752 for 0x603, although GetRowBytes answers 112 for it.
        EXPECT_EQ(chunks[0].bytes, 32 * c.bufferRowBytes) << std::hex << c.format;
        EXPECT_EQ(image->GetBuffer()->GetRowBytes(), c.rowBytes) << std::hex << c.format;
        EXPECT_EQ(image->GetBuffer()->GetFormat(), c.format);
    }
}

// Several of these sit right beside listed codes, such as 0x411 below 0x412, 0x503 above 0x502 and
// 0x4018 above 0x4017, so a lookup by range instead of by exact code would be caught. Zero
// channels is how the format table says that it does not know a code, and Build has to agree by
// giving null.
TEST_F(ImageTest, UnlistedCodesAreRefused) {
    for (int32_t format : {0, 1, 0x411, 0x500, 0x503, 0x1503, 0x1508, 0x3810, 0x4018, -1}) {
        EXPECT_EQ(qv::filter::GetPixelFormatInfo(format).channels, 0u) << std::hex << format;
        EXPECT_EQ(Build(10, 10, format), nullptr) << std::hex << format;
    }
}

// The two kinds of bad code leave the image in different states: after format 0 it still has its
// old buffer, after an unlisted code it has none. A caller that goes on after a failed Allocate
// has to fetch the buffer again.
TEST_F(ImageTest, FormatZeroFailsBeforeTouchingTheImage) {
    xImage image(device.get());
    ASSERT_TRUE(image.Allocate(8, 8, 0x501, 0, nullptr, false, false, 32, true, false));
    // Kept only to compare addresses; after the last Allocate below it no longer points to a
    // buffer of this image.
    qv::parallel::xBuffer* buffer = image.GetBuffer();
    EXPECT_FALSE(image.Allocate(8, 8, 0, 0, nullptr, false, false, 32, true, false));
    EXPECT_EQ(image.GetBuffer(), buffer);
    // An unlisted non-zero code fails after releasing the old buffer.
    EXPECT_FALSE(image.Allocate(8, 8, 0x500, 0, nullptr, false, false, 32, true, false));
    EXPECT_EQ(image.GetBuffer(), nullptr);
}

// 300 is exactly 100 pixels of 3 bytes, the smallest step that holds a row. It is kept without
// rounding, although the computed step would be 336.
TEST_F(ImageTest, RequestedRowBytesAreKeptWhenTheyHoldARow) {
    EXPECT_EQ(Build(100, 4, 0x501, 300)->GetRowBytes(), 300u);
    EXPECT_EQ(Build(100, 4, 0x501, 512)->GetRowBytes(), 512u);
}

// Regression: row bytes at least the width but below width x bytes per pixel were kept, so
// the rows overlapped.
TEST_F(ImageTest, RowBytesTooShortForARowAreComputed) {
    // 299 is one byte short of a row, and 150 is above the width but only half a row, so both fall
    // back to 3 x 112 = 336.
    EXPECT_EQ(Build(100, 4, 0x501, 299)->GetRowBytes(), 336u);
    EXPECT_EQ(Build(100, 4, 0x501, 150)->GetRowBytes(), 336u);
    // 100 pixels of 8 bytes need 800 bytes; a request of 100 is replaced by 4 x 208 = 832.
    EXPECT_EQ(Build(100, 4, 0x3811, 100)->GetRowBytes(), 832u);
}

// Each channel is rounded up by itself, 1001 to 1008. Rounding the whole row of 3003 bytes would
// give 3008 instead of 3024.
TEST_F(ImageTest, RowBytesOfAnOddWidth) {
    EXPECT_EQ(Build(1001, 2, 0x501)->GetRowBytes(), 3024u);  // 3 x 1008
}

// Ten one-byte pixels round up to a 16-byte row, and three rows give 48 bytes. The chunk list
// stays empty, so code that walks the chunks sees nothing of a linear image.
TEST_F(ImageTest, LinearImagesHaveOneBlock) {
    xImage image(device.get());
    ASSERT_TRUE(image.Allocate(10, 3, 0x413, 0, nullptr, false, true, 32, false, false));
    EXPECT_FALSE(image.IsChunked());
    EXPECT_EQ(image.GetBuffer()->GetSize(), 3u * 16);
    EXPECT_TRUE(image.GetBuffer()->GetChunks().empty());
}

TEST_F(ImageTest, ShareFromMakesASecondHeader) {
    auto owner = Build(20, 50, 0x90A);
    // Taken while the owner is the only image of this test, so it already includes the owner's
    // blocks and can show both that the shared header frees nothing and that the owner does.
    const uint64_t inUse = qv::parallel::HostMemoryRegistry::Instance().GetBytesInUse();
    {
        xImage shared(device.get());
        ASSERT_TRUE(shared.ShareFrom(owner.get()));
        EXPECT_TRUE(shared.IsShared());
        EXPECT_EQ(shared.GetBuffer(), owner->GetBuffer());
        EXPECT_EQ(shared.GetWidth(), 20u);
        EXPECT_EQ(shared.GetHeight(), 50u);
        EXPECT_EQ(shared.GetRowBytes(), owner->GetRowBytes());
        EXPECT_EQ(shared.GetFormat(), 0x90A);
    }
    // Destroying the shared header left the buffer intact.
    EXPECT_EQ(qv::parallel::HostMemoryRegistry::Instance().GetBytesInUse(), inUse);
    // Row 49 is the last row and lies in the second chunk, so this reaches past the first block.
    ASSERT_NE(owner->GetBuffer()->RowPointer(49), nullptr);
    // The buffer goes with the image that allocated it, so the count may drop only now. A shared
    // header must not be used after its owner is gone.
    owner.reset();
    EXPECT_LT(qv::parallel::HostMemoryRegistry::Instance().GetBytesInUse(), inUse);
}

// A source is refused when it has no buffer, is null or is the target itself. The last case turns
// it round: the source is good, but the target has no device.
TEST_F(ImageTest, ShareFromRefusesAnEmptyImage) {
    xImage empty(device.get());
    xImage shared(device.get());
    EXPECT_FALSE(shared.ShareFrom(&empty));
    EXPECT_FALSE(shared.ShareFrom(nullptr));
    EXPECT_FALSE(shared.ShareFrom(&shared));
    xImage noDevice(nullptr);
    auto owner = Build(4, 4, 0x501);
    EXPECT_FALSE(noDevice.ShareFrom(owner.get()));
}

// Size and format are valid, so the missing device alone makes Build fail. The failed attempt must
// not be remembered as the last built image either.
TEST_F(ImageTest, BuildWithoutADeviceGivesNull) {
    xImageBuilder builder;
    EXPECT_EQ(builder.SetWidth(4).SetHeight(4).SetFormat(0x501).Build(), nullptr);
    EXPECT_EQ(builder.GetLastBuilt(), nullptr);
}

TEST_F(ImageTest, OneContiguousChunkForTheWholeImage) {
    // The picture loader's way: rows per chunk = height, contiguous, filled through GetData.
    std::unique_ptr<xImage> image(xImageBuilder()
                                      .SetDevice(device.get())
                                      .SetWidth(30)
                                      .SetHeight(70)
                                      .SetFormat(0x501)
                                      .SetContiguous(true)
                                      .SetRowsPerChunk(70)
                                      .Build());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsContiguous());
    const auto* buffer = image->GetBuffer();
    ASSERT_EQ(buffer->GetChunks().size(), 1u);
    ASSERT_NE(buffer->GetData(), nullptr);
    // The row step is 3 x 32 = 96 bytes, so the last row starts 69 x 96 = 6624 bytes into the
    // block.
    EXPECT_EQ(buffer->RowPointer(69), buffer->GetData() + 69 * image->GetRowBytes());
}

// 16 pixels of 3 bytes fill 48 bytes with no padding, so the rows of the source and of the image
// have the same step. 40 rows reach into a second chunk, which a single copy of the whole block
// would not fill correctly.
TEST_F(ImageTest, GivenContentIsCopiedRowByRow) {
    std::vector<uint8_t> pixels(40 * 48);
    // The byte counter wraps from 255 to 0, so neighbouring rows start with different values: row
    // 1 with 48, row 6 with 288 - 256 = 32.
    std::iota(pixels.begin(), pixels.end(), uint8_t{0});
    std::unique_ptr<xImage> image(xImageBuilder()
                                      .SetDevice(device.get())
                                      .SetWidth(16)
                                      .SetHeight(40)
                                      .SetFormat(0x501)
                                      .SetData(pixels.data())
                                      .Build());
    ASSERT_NE(image, nullptr);
    // The image reports the caller's own pointer in addition to holding the bytes, so the pointer
    // is good only as long as the caller's array.
    EXPECT_EQ(image->GetInitialContent(), pixels.data());
    for (int32_t y = 0; y < 40; ++y) {
        ASSERT_EQ(0, std::memcmp(image->GetBuffer()->RowPointer(y), pixels.data() + y * 48, 48));
    }
}

// Level -1 and a null owner mean that the image belongs to no pyramid.
TEST_F(ImageTest, PyramidMembershipIsRecorded) {
    xImage image(device.get());
    EXPECT_EQ(image.GetLevelIndex(), -1);
    EXPECT_EQ(image.GetOwnerPyramid(), nullptr);
    image.SetLevelIndex(2);
    EXPECT_EQ(image.GetLevelIndex(), 2);
}

// Every way of making an image without content gives zeros, whatever the zero-fill request.
TEST_F(ImageTest, NewImagesAreZeroFilled) {
    struct Case {
        bool chunked;
        bool contiguous;
        const char* what;
    };
    const Case cases[] = {
        {true, false, "a block per chunk"},
        {true, true, "one block with chunk views"},
        {false, false, "a linear block"},
    };
    for (const Case& c : cases) {
        // A block freed just before is likely reused: fill one with non-zero bytes first.
        {
            std::unique_ptr<xImage> dirty = Build(50, 70, 0x3811);
            for (int32_t y = 0; y < 70; ++y) {
                // Whole rows are filled, padding included, because the check below also reads the
                // padding.
                std::memset(dirty->GetBuffer()->RowPointer(y), 0xAB, dirty->GetRowBytes());
            }
        }
        std::unique_ptr<xImage> image(xImageBuilder()
                                          .SetDevice(device.get())
                                          .SetWidth(50)
                                          .SetHeight(70)
                                          .SetFormat(0x3811)
                                          .SetChunked(c.chunked)
                                          .SetContiguous(c.contiguous)
                                          .Build());
        ASSERT_NE(image, nullptr) << c.what;
        const qv::parallel::xBuffer* buffer = image->GetBuffer();
        // A row is 4 x 112 = 448 bytes, so 70 x 448 = 31360 bytes are compared.
        const uint64_t bytes = 70 * image->GetRowBytes();
        // Starts as 0xFF so that a read which reports success but copies nothing cannot pass for
        // zeros.
        std::vector<uint8_t> copy(bytes, 0xFF);
        // Chunks may be separate blocks, so a chunked buffer is read by rows; a linear one has no
        // chunks and is read as a run of bytes.
        if (c.chunked) {
            ASSERT_TRUE(buffer->ReadRows(70, image->GetRowBytes(), copy.data())) << c.what;
        } else {
            ASSERT_TRUE(buffer->Read(bytes, copy.data())) << c.what;
        }
        EXPECT_EQ(copy, std::vector<uint8_t>(bytes, 0)) << c.what;
    }
}

// Inside a batch, a chunk block of an image freed before comes back to the next image of that
// chunk size: cleared for an ordinary image, as it was for one its user writes whole first.
// Outside a batch an ordinary image reads as zeros.
TEST_F(ImageTest, WrittenBeforeReadImagesTakeKeptBlocksAsTheyAre) {
    // 32 rows of 1024 working pixels (8 bytes each): a chunk block of the kept size.
    constexpr uint64_t kWidth = 1024;
    // Two chunks of 32 rows, so both blocks of the freed image can come back to the next one.
    constexpr uint64_t kHeight = 64;
    const auto build = [&](bool writtenFirst) {
        return std::unique_ptr<xImage>(xImageBuilder()
                                           .SetDevice(device.get())
                                           .SetWidth(kWidth)
                                           .SetHeight(kHeight)
                                           .SetFormat(0x3811)
                                           .SetWrittenBeforeRead(writtenFirst)
                                           .Build());
    };
    // One byte for each row is enough, because the freed image had its rows filled with a single
    // value.
    const auto firstByteOfEachRow = [](const xImage& image) {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
            bytes.push_back(image.GetBuffer()->RowPointer(y)[0]);
        }
        return bytes;
    };
    struct Case {
        bool batch;
        bool writtenFirst;
        uint8_t expected;  // every row's first byte
    };
    const Case cases[] = {{true, false, 0}, {true, true, 0xAB}, {false, false, 0}};
    for (const Case& c : cases) {
        // The batch lasts as long as this object. It is declared before both images of the pass,
        // so it is in force when the first is freed and when the second is built, and it ends
        // after the second is destroyed.
        std::optional<qv::parallel::KeptHostBlocks> keep;
        if (c.batch) {
            keep.emplace();
        }
        {
            std::unique_ptr<xImage> dirty = build(false);
            ASSERT_NE(dirty, nullptr);
            // Half the image is one chunk: 64 x 8192 / 2 = 262144 bytes. Blocks of another size
            // would not be the kept ones, and the 0xAB case below would then fail for an unrelated
            // reason.
            ASSERT_EQ(kHeight * dirty->GetRowBytes() / 2,
                      qv::parallel::HostMemoryRegistry::kKeptBlockBytes);
            for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
                std::memset(dirty->GetBuffer()->RowPointer(y), 0xAB, dirty->GetRowBytes());
            }
        }
        // The filled image was destroyed at the end of the block above, so its chunk blocks are
        // free for reuse by this one.
        std::unique_ptr<xImage> image = build(c.writtenFirst);
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->IsWrittenBeforeRead() == c.writtenFirst);
        EXPECT_EQ(firstByteOfEachRow(*image), std::vector<uint8_t>(kHeight, c.expected))
            << "batch " << c.batch << ", written first " << c.writtenFirst;
    }
}

// Data() answers the first byte only where rows follow at row-bytes steps.
TEST_F(ImageTest, DataReachesRowZeroOfOneBlockImages) {
    struct Case {
        bool chunked;
        bool contiguous;
        uint64_t height;
        bool oneArray;
        const char* what;
    };
    // 20 rows fit into one 32-row chunk, so that image is one array without being asked to be
    // contiguous; 70 rows need chunks of 32, 32 and 6.
    const Case cases[] = {
        {true, true, 70, true, "contiguous chunks"},
        {false, false, 70, true, "a linear block"},
        {true, false, 20, true, "a single chunk"},
        {true, false, 70, false, "three separate chunk blocks"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<xImage> image(xImageBuilder()
                                          .SetDevice(device.get())
                                          .SetWidth(10)
                                          .SetHeight(c.height)
                                          .SetRowBytes(80)
                                          .SetFormat(0x3811)
                                          .SetChunked(c.chunked)
                                          .SetContiguous(c.contiguous)
                                          .Build());
        ASSERT_NE(image, nullptr) << c.what;
        // With separate blocks the answer has to be null instead of the first chunk's address,
        // since stepping from row 31 to row 32 would leave that block.
        if (!c.oneArray) {
            EXPECT_EQ(image->Data(), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(image->Data(), nullptr) << c.what;
        // Rows are looked up through chunks, which a linear buffer does not have, so only chunked
        // images are compared. The requested 80 bytes hold ten 8-byte pixels exactly and are kept,
        // which puts row 19 of the 20-row image at byte 1520.
        if (c.chunked) {
            const auto last = static_cast<int32_t>(c.height - 1);
            EXPECT_EQ(image->GetBuffer()->RowPointer(last), image->Data() + last * 80) << c.what;
        }
    }
    // An image that was never allocated has no first byte to give.
    EXPECT_EQ(xImage(device.get()).Data(), nullptr);
}

// The two extents are kept for other device kinds and change nothing the CPU device makes.
TEST_F(ImageTest, BuilderExtentsAreStoredAndIgnored) {
    // The two values differ in size and sign, so swapping them or losing the sign would show. The
    // row step of 3 x 16 = 48 and the chunks of 32 and 8 rows are what the same image has without
    // extents.
    xImageBuilder builder;
    std::unique_ptr<xImage> image(builder.SetDevice(device.get())
                                      .SetWidth(10)
                                      .SetHeight(40)
                                      .SetFormat(0x501)
                                      .SetFirstExtent(7)
                                      .SetSecondExtent(-3)
                                      .Build());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(builder.GetFirstExtent(), 7);
    EXPECT_EQ(builder.GetSecondExtent(), -3);
    EXPECT_EQ(image->GetRowBytes(), 48u);
    EXPECT_EQ(image->GetBuffer()->GetChunks().size(), 2u);
    EXPECT_FALSE(image->GetBuffer()->IsDeviceMemory());  // host memory
}

}  // namespace
