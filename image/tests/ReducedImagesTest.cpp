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

// An exact size keeps no aspect: each axis has boxes of its own, and sizes the source
// cannot give are refused.
TEST_F(ReducedImagesTest, AnExactSizeIsMetOnBothAxes) {
    ASSERT_NE(device, nullptr);
    auto wide = Picture(6, 4, [](uint64_t x, uint64_t y, int s) { return 10 * y + 3 * x + s; });
    ASSERT_NE(wide, nullptr);
    // 6 x 4 into 2 x 4: boxes of 3 x 1 with the mean 10j + 3(3i + 1) + s, exact.
    ReducedImages made = MakeReducedImagesOfSize(*wide, {2, 4});
    ASSERT_NE(made.source, nullptr);
    ASSERT_EQ(made.source->GetWidth(), 2u);
    ASSERT_EQ(made.source->GetHeight(), 4u);
    ASSERT_NE(made.target, nullptr);
    EXPECT_EQ(made.target->GetHeight(), 4u);
    for (uint64_t j = 0; j < 4; ++j)
        for (uint64_t i = 0; i < 2; ++i)
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(Sample(*made.source, i, j, s), static_cast<int>(10 * j + 9 * i + 3 + s))
                    << i << ", " << j << ", " << s;
    for (const ReducedSize refused :
         {ReducedSize{0, 4}, ReducedSize{2, 0}, ReducedSize{7, 4}, ReducedSize{6, 5}}) {
        EXPECT_EQ(MakeReducedImagesOfSize(*wide, refused).source, nullptr)
            << refused.width << " x " << refused.height;
    }
}

}  // namespace
}  // namespace ui::image
