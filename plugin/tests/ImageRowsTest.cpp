// Rows of a one-plane 16-bit image gathered by their place across its chunks.

#include "plugin/ImageRows.h"

#include <gtest/gtest.h>

#include <memory>

#include "compute/KernelRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"

namespace qv::plugin {
namespace {

bool NoKernels(qv::parallel::x_device*) {
    return true;
}

// A 5 x 10 image in chunks of 3 rows whose sample (x, y) is 100 y + x.
class ImageRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = CreateFilterDevice(u"Rows", NoKernels);
        ASSERT_NE(device, nullptr);
        image.reset(qv::filter::xImageBuilder()
                        .SetDevice(device)
                        .SetWidth(5)
                        .SetHeight(10)
                        .SetFormat(0x814)
                        .SetRowsPerChunk(3)
                        .Build());
        ASSERT_TRUE(image && image->GetBuffer());
        uint64_t top = 0;
        for (const qv::parallel::ChunkRecord& chunk : image->GetBuffer()->GetChunks()) {
            for (uint64_t r = 0; r < chunk.rows; ++r) {
                auto* row = reinterpret_cast<uint16_t*>(chunk.data + r * chunk.rowBytes);
                for (uint16_t x = 0; x < 5; ++x) {
                    row[x] = static_cast<uint16_t>(100 * (top + r) + x);
                }
            }
            top += chunk.rows;
        }
    }
    void TearDown() override {
        image.reset();
        DeleteDevice(device);
    }

    qv::parallel::x_device* device = nullptr;
    std::unique_ptr<qv::filter::xImage> image;
};

TEST_F(ImageRowsTest, RowsAcrossChunkBoundariesComeInOrder) {
    // Rows 2 to 6 span three chunks (0-2, 3-5, 6-8).
    const std::vector<uint16_t> rows = GatherRows(*image, 2, 5, 5);
    ASSERT_EQ(rows.size(), 25u);
    for (uint16_t r = 0; r < 5; ++r) {
        for (uint16_t x = 0; x < 5; ++x) {
            EXPECT_EQ(rows[r * 5u + x], 100 * (2 + r) + x);
        }
    }
    EXPECT_EQ(GatherRows(*image, 9, 1, 5).front(), 900);
}

TEST_F(ImageRowsTest, RowsTheImageDoesNotHoldGiveNothing) {
    EXPECT_TRUE(GatherRows(*image, 8, 3, 5).empty());  // beyond the last row
    EXPECT_TRUE(GatherRows(*image, 0, 2, 6).empty());  // another width
}

}  // namespace
}  // namespace qv::plugin
