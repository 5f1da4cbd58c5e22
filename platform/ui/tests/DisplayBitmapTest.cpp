/*
 * Creates, wraps and releases display bitmaps and follows the count of live ones, which has to
 * return to its starting value in each test. Bitmaps come either from rows of pixel bytes or from
 * a canvas whose ownership is handed over. Failed creation returns null and must not change the
 * count.
 */
#include "platform/ui/DisplayBitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Canvas.h"

namespace qv::platform {
namespace {

TEST(DisplayBitmapTest, CreatedBitmapsAreCountedUntilReleased) {
    // Counts are compared with this starting value, not with zero, so bitmaps held elsewhere in
    // the process do not matter.
    const int64_t before = LiveDisplayBitmapCount();
    // Three channels use 9 of the 12 bytes in a row and leave 3 as padding; the four-channel
    // bitmap below fills its 12 bytes exactly.
    std::vector<uint8_t> rgb(4 * 3 * 2, 7);  // 3 x 2 pixels, rows of 12 bytes
    DisplayBitmap* a = CreateDisplayBitmap(3, 2, 3, rgb.data(), 12);
    std::vector<uint8_t> rgba(4 * 3 * 2, 9);
    DisplayBitmap* b = CreateDisplayBitmap(3, 2, 4, rgba.data(), 12);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LiveDisplayBitmapCount(), before + 2);
    ReleaseDisplayBitmap(a);
    ReleaseDisplayBitmap(b);
    // Releasing null is allowed and must not lower the count.
    ReleaseDisplayBitmap(nullptr);
    EXPECT_EQ(LiveDisplayBitmapCount(), before);
}

TEST(DisplayBitmapTest, BadDescriptionsMakeNoBitmap) {
    std::vector<uint8_t> pixels(64, 0);
    struct Case {
        int width, height, channels;
        const uint8_t* rows;
        int64_t rowBytes;
    } cases[] = {
        {0, 2, 3, pixels.data(), 12},                                // empty
        {3, 0, 3, pixels.data(), 12}, {3, 2, 2, pixels.data(), 12},  // neither 3 nor 4 channels
        {3, 2, 3, nullptr, 12},                                      // no pixels
        {4, 2, 4, pixels.data(), 15},  // a row of 16 bytes does not fit in 15
    };
    const int64_t before = LiveDisplayBitmapCount();
    for (const Case& c : cases)
        EXPECT_EQ(CreateDisplayBitmap(c.width, c.height, c.channels, c.rows, c.rowBytes), nullptr);
    // Bitmaps refused above must not have been counted on the way.
    EXPECT_EQ(LiveDisplayBitmapCount(), before);
}

// A drawing surface's bitmap kept as a display bitmap stays the same canvas until released.
TEST(DisplayBitmapTest, AWrappedCanvasIsKeptAndCounted) {
    const int64_t before = LiveDisplayBitmapCount();
    EXPECT_EQ(WrapCanvasInDisplayBitmap(nullptr), nullptr);
    std::unique_ptr<Canvas> canvas = Canvas::Create(4, 2, CanvasFormat::kBgr24);
    ASSERT_NE(canvas, nullptr);
    // Taken before the move empties the unique_ptr. It serves to compare addresses and is not used
    // after the bitmap is released.
    Canvas* held = canvas.get();
    DisplayBitmap* bitmap = WrapCanvasInDisplayBitmap(std::move(canvas));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(GetDisplayBitmapCanvas(bitmap), held);
    EXPECT_EQ(LiveDisplayBitmapCount(), before + 1);
    std::vector<uint8_t> rgb(12, 0);
    DisplayBitmap* plain = CreateDisplayBitmap(2, 1, 3, rgb.data(), 12);
    // A bitmap made from pixel rows has no canvas to give back, and neither has null.
    EXPECT_EQ(GetDisplayBitmapCanvas(plain), nullptr);
    EXPECT_EQ(GetDisplayBitmapCanvas(nullptr), nullptr);
    ReleaseDisplayBitmap(plain);
    ReleaseDisplayBitmap(bitmap);
    EXPECT_EQ(LiveDisplayBitmapCount(), before);
}

}  // namespace
}  // namespace qv::platform
