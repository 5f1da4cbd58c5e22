#include "image/ReducedImages.h"

#include <gtest/gtest.h>

#include "image/tests/ReducedTestImages.h"

namespace ui::image {
namespace {

class ReducedImagesTest : public ::testing::Test, protected test::ReducedTestImages {};

// Every reduced pixel is the rounded mean of its box, over all rows of the target, however
// the rows are shared out between the workers.
TEST_F(ReducedImagesTest, AReducedPixelIsTheRoundedMeanOfItsBox) {
    ASSERT_NE(device, nullptr);
    // 6 x 4 into 3 x 2: boxes of 2 x 2, whose samples 10y + 3x + s have the mean
    // 20j + 6i + s + 6.5, rounded up to 20j + 6i + s + 7.
    auto wide = Picture(6, 4, [](uint64_t x, uint64_t y, int s) { return 10 * y + 3 * x + s; });
    ASSERT_NE(wide, nullptr);
    ReducedImages small = MakeReducedImages(*wide, 3, 3);
    ASSERT_NE(small.source, nullptr);
    ASSERT_NE(small.target, nullptr);
    ASSERT_EQ(small.source->GetWidth(), 3u);
    ASSERT_EQ(small.source->GetHeight(), 2u);
    EXPECT_EQ(small.target->GetWidth(), 3u);
    for (uint64_t j = 0; j < 2; ++j)
        for (uint64_t i = 0; i < 3; ++i)
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(Sample(*small.source, i, j, s), static_cast<int>(20 * j + 6 * i + s + 7))
                    << i << ", " << j << ", " << s;

    // 2 x 64 into 1 x 32, more rows than workers: rows 2j and 2j + 1 of samples y + s give
    // 2j + s + 0.5, rounded up.
    auto tall = Picture(2, 64, [](uint64_t, uint64_t y, int s) { return y + s; });
    ASSERT_NE(tall, nullptr);
    small = MakeReducedImages(*tall, 1, 32);
    ASSERT_NE(small.source, nullptr);
    ASSERT_EQ(small.source->GetHeight(), 32u);
    for (uint64_t j = 0; j < 32; ++j)
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(Sample(*small.source, 0, j, s), static_cast<int>(2 * j + s + 1)) << j;
}

}  // namespace
}  // namespace ui::image
