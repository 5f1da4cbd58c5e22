/*
 * Checks which pair of images a preview is filtered on as the zoom, in percent, changes. One
 * ReducedPreview is taken through a list of zooms, and after each step the answer of SetZoom, the
 * source, the target and the scale are compared with the expected ones. SetZoom reports a change
 * against the state before it, so the steps depend on their order. The last part swaps in a shared
 * pair of images and then a null pair.
 */
#include "ui/viewer/ReducedPreview.h"

#include <gtest/gtest.h>

#include <limits>

#include "image/tests/ReducedTestImages.h"

namespace {

class ReducedPreviewTest : public ::testing::Test, protected ui::image::test::ReducedTestImages {};

TEST_F(ReducedPreviewTest, TheZoomChoosesTheSizeFilteredOn) {
    ASSERT_NE(device, nullptr);
    auto source = Picture(400, 300, [](uint64_t x, uint64_t y, int) { return x ^ y; });
    auto target = Picture(400, 300, [](uint64_t, uint64_t, int) { return 0; });
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ReducedPreview scale;
    scale.SetImages(source.get(), target.get());
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float zoom;
        bool changed;
        uint64_t width, height;  // 0: the full images
    };
    // In this order: each step's answer tells whether the images filtered on changed.
    const Case cases[] = {{50, true, 200, 150},     {50.1f, false, 200, 150}, {25, true, 100, 75},
                          {12.5f, true, 50, 38},    {100, true, 0, 0},        {400, false, 0, 0},
                          {42.67f, true, 171, 128}, {kNaN, true, 0, 0},       {0, false, 0, 0}};
    // Sides are rounded to the nearest pixel: 12.5 % of 300 is 37.5 and gives 38, while 50.1 %
    // gives 200.4 x 150.3, the 200 x 150 already held, so nothing changes.
    for (const Case& c : cases) {
        EXPECT_EQ(scale.SetZoom(c.zoom), c.changed) << c.zoom;
        if (c.width == 0) {
            EXPECT_EQ(scale.GetSource(), source.get()) << c.zoom;
            EXPECT_EQ(scale.GetTarget(), target.get()) << c.zoom;
            EXPECT_EQ(scale.GetScale(), 1.0) << c.zoom;
            continue;
        }
        ASSERT_NE(scale.GetSource(), source.get()) << c.zoom;
        EXPECT_EQ(scale.GetSource()->GetWidth(), c.width) << c.zoom;
        EXPECT_EQ(scale.GetSource()->GetHeight(), c.height) << c.zoom;
        EXPECT_EQ(scale.GetTarget()->GetWidth(), c.width) << c.zoom;
        EXPECT_EQ(scale.GetTarget()->GetHeight(), c.height) << c.zoom;
        EXPECT_NE(scale.GetTarget(), scale.GetSource()) << c.zoom;
        // The scale comes from the rounded width, not from the zoom: 171 / 400 = 0.4275 at 42.67
        // %.
        EXPECT_DOUBLE_EQ(scale.GetScale(), static_cast<double>(c.width) / 400) << c.zoom;
    }

    // New images drop the reduced copy; the final render, whose target is the working image
    // itself, is never reduced.
    ASSERT_TRUE(scale.SetZoom(50));
    scale.SetImages(source.get(), source.get());
    EXPECT_EQ(scale.GetSource(), source.get());
    EXPECT_FALSE(scale.SetZoom(50));
    EXPECT_EQ(scale.GetTarget(), source.get());
    // Without images nothing is made.
    scale.SetImages(nullptr, nullptr);
    EXPECT_FALSE(scale.SetZoom(50));
    EXPECT_EQ(scale.GetSource(), nullptr);
}

}  // namespace
