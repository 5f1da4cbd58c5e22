/*
 * Exercises view images and the display bitmaps their tiles hold. The tests build small images,
 * reach the tiles through ViewTile and check row sizes, plane addresses and bitmap lists.
 * Ownership is checked by counting: a bitmap given to SetBitmap belongs to the tile, and the live
 * count must fall back to its starting value once the tile or the image lets go.
 */
#include "ui/viewer/CViewImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/DisplayBitmap.h"
#include "ui/viewer/tests/ViewTestImages.h"

namespace ui::image {
namespace {

// The caller owns the result until SetBitmap takes it over; the tests never delete one themselves.
qv::platform::DisplayBitmap* NewBitmap() {
    static const uint8_t pixels[12] = {};
    return qv::platform::CreateDisplayBitmap(1, 1, 3, pixels, 12);
}

// The cast reaches the bitmap and plane methods of a view tile. The tile at i must exist and be
// one, since the result is dereferenced.
CViewImageTileBase& ViewTile(CImage& image, int32_t i) {
    return *dynamic_cast<CViewImageTileBase*>(image.GetTile(i));
}

// The default format is three channels of 8 bits, 3 x 8 = 24, even though the pixel type here has
// an alpha channel.
TEST(ViewImageTest, StartsAsEightBitRgb) {
    CViewImage<RRGGBBAA8Info> image;
    EXPECT_TRUE(image.viewFlag);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.formatCode, kFormat8Bit);
}

TEST(ViewImageTest, TilesFollowTheBitmapRowLayout) {
    const auto zero = [](int32_t, int32_t, int32_t) { return uint8_t{0}; };
    auto rgb = test::MakeViewImage<RRGGBB8Info>(1025, 2, 2048, 2048, zero);
    auto rgba = test::MakeViewImage<RRGGBBAA8Info>(1025, 2, 2048, 2048, zero);
    // Rows are padded to a multiple of four bytes: 1025 x 3 = 3075 becomes 3076, while 1025 x 4 =
    // 4100 needs no padding.
    EXPECT_EQ(rgb->GetTile(0)->GetRowBytes(), 3076);
    EXPECT_EQ(rgba->GetTile(0)->GetRowBytes(), 4100);
    EXPECT_EQ(ViewTile(*rgb, 0).GetWidth(), 1025u);
    EXPECT_EQ(ViewTile(*rgb, 0).GetHeight(), 2u);
    EXPECT_EQ(ViewTile(*rgb, 0).GetPixels(), rgb->GetTile(0)->pixels);
}

TEST(ViewImageTest, SetBitmapGrowsTheListAndReleasesWhatItReplaces) {
    const int64_t before = qv::platform::LiveDisplayBitmapCount();
    {
        auto image = test::MakeViewImage<RRGGBB8Info>(
            4, 4, 4, 4, [](int32_t, int32_t, int32_t) { return uint8_t{0}; });
        CViewImageTileBase& tile = ViewTile(*image, 0);
        qv::platform::DisplayBitmap* b = NewBitmap();
        tile.SetBitmap(3, b);
        EXPECT_EQ(tile.GetBitmap(0), nullptr);
        EXPECT_EQ(tile.GetBitmap(2), nullptr);
        EXPECT_EQ(tile.GetBitmap(3), b);
        EXPECT_EQ(tile.GetBitmap(5), nullptr);
        EXPECT_EQ(tile.GetBitmap(-1), nullptr);
        tile.SetBitmap(1, NewBitmap());
        EXPECT_EQ(qv::platform::LiveDisplayBitmapCount(), before + 2);
        qv::platform::DisplayBitmap* d = NewBitmap();
        tile.SetBitmap(1, d);  // releases c
        EXPECT_EQ(tile.GetBitmap(1), d);
        EXPECT_EQ(qv::platform::LiveDisplayBitmapCount(), before + 2);
        tile.SetBitmap(1, d);  // the same bitmap again stays alive
        EXPECT_EQ(qv::platform::LiveDisplayBitmapCount(), before + 2);
        tile.SetBitmap(-2, NewBitmap());  // nowhere to keep it: released at once
        EXPECT_EQ(qv::platform::LiveDisplayBitmapCount(), before + 2);
        tile.DeleteBitmaps();
        EXPECT_EQ(tile.GetBitmap(3), nullptr);
        EXPECT_EQ(qv::platform::LiveDisplayBitmapCount(), before);
        // One bitmap is left in place so that the image's destructor has something to release.
        tile.SetBitmap(0, NewBitmap());
    }
    // Destroying the image released the last bitmap.
    EXPECT_EQ(qv::platform::LiveDisplayBitmapCount(), before);
}

TEST(ViewImageTest, InvalidateBitmapsDropsTheListedTilesOnly) {
    auto image = test::MakeViewImage<RRGGBB8Info>(
        30, 10, 10, 10, [](int32_t, int32_t, int32_t) { return uint8_t{0}; });
    for (int32_t i = 0; i < 3; ++i)
        ViewTile(*image, i).SetBitmap(0, NewBitmap());
    const std::vector<int> onlyTwo{2};
    image->InvalidateBitmaps(&onlyTwo);
    EXPECT_NE(ViewTile(*image, 0).GetBitmap(0), nullptr);
    EXPECT_NE(ViewTile(*image, 1).GetBitmap(0), nullptr);
    EXPECT_EQ(ViewTile(*image, 2).GetBitmap(0), nullptr);
    // A null list means all tiles; tile 2 was already emptied above.
    image->InvalidateBitmaps(nullptr);
    EXPECT_EQ(ViewTile(*image, 0).GetBitmap(0), nullptr);
    EXPECT_EQ(ViewTile(*image, 1).GetBitmap(0), nullptr);
    // Invalidating the tiles of the image does the same.
    ViewTile(*image, 1).SetBitmap(0, NewBitmap());
    image->InvalidateTiles();
    EXPECT_EQ(ViewTile(*image, 1).GetBitmap(0), nullptr);
}

TEST(ViewImageTest, AlphaPlaneFollowsThreeColourPlanes) {
    const auto zero = [](int32_t, int32_t, int32_t) { return uint8_t{0}; };
    auto rgb = test::MakeViewImage<RRGGBB8Info>(10, 4, 10, 4, zero);
    EXPECT_EQ(ViewTile(*rgb, 0).GetAlphaPlane(), nullptr);
    auto rgba = test::MakeViewImage<RRGGBBAA8Info>(10, 4, 10, 4, zero);
    CViewImageTileBase& tile = ViewTile(*rgba, 0);
    EXPECT_EQ(tile.GetAlphaPlane(), tile.GetPixels() + 120);  // 10 x 4 x 3 bytes
    // The tiles were made for 8 bits, so the new offset shows that formatCode is consulted when
    // the plane is asked for. Only the address is compared; nothing is read there.
    rgba->formatCode = kFormat16Bit;
    EXPECT_EQ(tile.GetAlphaPlane(), tile.GetPixels() + 240);  // 10 x 4 x 6 bytes
}

}  // namespace
}  // namespace ui::image
