#include "engines/grain/LuminanceHistogram.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "compute/YccPixel.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::xImage;

namespace {

class LuminanceHistogramTest : public ::testing::Test {
protected:
    LuminanceHistogramTest() : device(qv::parallel::CreateCpuDevice("test")) {}

    // A working-pixel level whose pixel i (in row order) has the signed first component
    // ys[i % ys.size()]. 70 rows span three 32-row chunks.
    std::unique_ptr<xImage> Level(const std::vector<int32_t>& ys, uint64_t width = 5,
                                  uint64_t height = 70) {
        std::unique_ptr<xImage> level(qv::filter::xImageBuilder()
                                          .SetDevice(device.get())
                                          .SetWidth(width)
                                          .SetHeight(height)
                                          .SetRowBytes(width * 8)
                                          .SetFormat(qv::filter::generic::kYccFormat)
                                          .Build());
        size_t i = 0;
        for (uint64_t y = 0; y < height; ++y) {
            auto* p = reinterpret_cast<uint16_t*>(level->GetBuffer()->RowPointer(int32_t(y)));
            for (uint64_t x = 0; x < width; ++x, p += 4)
                qv::filter::generic::StoreYcc(p, ys[i++ % ys.size()], 0, 0, 32767);
        }
        return level;
    }

    std::unique_ptr<qv::parallel::xcpu_device> device;
};

TEST_F(LuminanceHistogramTest, BinsOfSingleValues) {
    struct {
        int32_t y;
        int bin;  // -1: not counted
    } const cases[] = {
        {43983, 255},            // full lightness, 16-bit white
        {43812, 254},            // 8-bit white: 43812 x 255 / 43983 = 254.009
        {0, 0},       {172, 0},  // 43860 / 43983
        {173, 1},                // 44115 / 43983
        {-172, 0},               // -0.997 truncates toward zero into bin 0
        {-173, -1},              // -1.003: bin -1 is not counted
        {43984, 255},            // 255.006
        {44155, 255},            // 255.997
        {44156, -1},             // 256.003: past the last bin
        {65535, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        std::vector<int32_t> histogram(3, 7);  // replaced, whatever it held
        ASSERT_TRUE(kd::ComputeLuminanceHistogram(*Level({c.y}), histogram));
        ASSERT_EQ(histogram.size(), 256u);
        const int64_t total = std::accumulate(histogram.begin(), histogram.end(), int64_t{0});
        if (c.bin < 0) {
            EXPECT_EQ(total, 0);
        } else {
            EXPECT_EQ(histogram[c.bin], 350);  // 5 x 70
            EXPECT_EQ(total, 350);
        }
    }
}

// Tall levels are counted in bands on several threads: the counts are those of one pass
// whatever the number of workers, with bands of uneven heights and a width that is no
// multiple of the value cycle.
TEST_F(LuminanceHistogramTest, CountsDoNotDependOnTheWorkers) {
    // 2107 pixels (7 x 301) cycling over five values: 0 and 21991 come 422 times, the others
    // 421 times; -173 and 44156 fall outside the bins.
    const std::vector<int32_t> ys = {0, 21991, 43983, -173, 44156};
    for (const uint32_t workers : {1u, 3u, 16u}) {
        SCOPED_TRACE(workers);
        device.reset(qv::parallel::CreateCpuDevice("test", workers));
        std::vector<int32_t> histogram;
        ASSERT_TRUE(kd::ComputeLuminanceHistogram(*Level(ys, 7, 301), histogram));
        std::vector<int32_t> expected(256, 0);
        expected[0] = 422;
        expected[127] = 422;
        expected[255] = 421;
        EXPECT_EQ(histogram, expected);
    }
}

TEST_F(LuminanceHistogramTest, MixedLevelSumsToItsPixelCount) {
    std::vector<int32_t> histogram;
    ASSERT_TRUE(kd::ComputeLuminanceHistogram(*Level({0, 21991, 43983}, 7, 33), histogram));
    // 231 pixels in turn: 77 each. 21991 x 255 / 43983 = 127.49 -> 127.
    EXPECT_EQ(histogram[0], 77);
    EXPECT_EQ(histogram[127], 77);
    EXPECT_EQ(histogram[255], 77);
    EXPECT_EQ(std::accumulate(histogram.begin(), histogram.end(), 0), 231);
}

TEST_F(LuminanceHistogramTest, OtherFormatsLeaveTheHistogramAlone) {
    std::unique_ptr<xImage> rgb(qv::filter::xImageBuilder()
                                    .SetDevice(device.get())
                                    .SetWidth(4)
                                    .SetHeight(4)
                                    .SetFormat(1281)
                                    .Build());
    ASSERT_NE(rgb, nullptr);
    std::vector<int32_t> histogram(256, 5);
    EXPECT_FALSE(kd::ComputeLuminanceHistogram(*rgb, histogram));
    EXPECT_EQ(histogram, std::vector<int32_t>(256, 5));

    xImage empty(device.get());  // no buffer
    EXPECT_FALSE(kd::ComputeLuminanceHistogram(empty, histogram));
    EXPECT_EQ(histogram, std::vector<int32_t>(256, 5));
}

}  // namespace
