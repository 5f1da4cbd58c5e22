// The standalone program's drawing of view tiles (colour-managed, through each tile's cached
// bitmap) and the small view images it scales from an image's virtual view.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CImageStandaloneDataProvider.h"
#include "app/shell/CStandaloneImageList.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/VirtualImage.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "compute/xcpu_device.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ColourProfile.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DisplayBitmap.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CViewImage.h"

namespace {

namespace fs = std::filesystem;
namespace pf = qv::platform;

// A tiled 8-bit image of the given channels whose tiles own their pixels: pixel (x, y) holds
// x, y, x + y (and 200) modulo 256.
std::unique_ptr<ui::image::CImage> MakeTiledImage(int32_t width, int32_t height, int32_t channels,
                                                  int32_t tileSize) {
    auto image = std::make_unique<ui::image::CImage>();
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->bitsPerPixel = channels * 8;
    image->formatCode = ui::image::kFormat8Bit;
    EXPECT_TRUE(image->SplitIntoTiles(tileSize, tileSize, false));
    for (int32_t i = 0; i < image->TileCount(); ++i) {
        ui::image::CImageTile* tile = image->GetTile(i);
        for (int32_t y = tile->top; y < tile->bottom; ++y) {
            uint8_t* row = tile->pixels + int64_t{y - tile->top} * tile->GetRowBytes();
            for (int32_t x = tile->left; x < tile->right; ++x) {
                uint8_t* p = row + int64_t{x - tile->left} * channels;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x + y);
                if (channels == 4)
                    p[3] = 200;
            }
        }
    }
    return image;
}

TEST(ViewImageRatio, LongerSideOverSizeInEvenSteps) {
    struct Case {
        int32_t width, height, size, ratio;
        const char* why;
    } cases[] = {
        {6000, 4000, 120, 20, "1024 / 50 + 0.5 = 20.98 -> 20, even"},
        {480, 320, 96, 204, "1024 / 5 + 0.5 = 205.3 -> 205 -> 204"},
        {320, 480, 96, 204, "the longer side counts, whichever it is"},
        {1000, 10, 3, 2, "1024 / 333.3 + 0.5 = 3.57 -> 3 -> 2"},
        {50, 40, 96, 1024, "never enlarged"},
        {0, 0, 96, 0, "no side"},
        {100, 100, 0, 0, "no size"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewImageRatio(c.width, c.height, c.size), c.ratio) << c.why;
}

// The virtual view reads every pixel from the tile that holds it, across tile edges.
TEST(VirtualImage, ReadsEachPixelFromItsSourceTile) {
    const auto source = MakeTiledImage(300, 260, 3, 128);
    const auto view = MakeVirtualImage<RRGGBB8Info>(*source);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->TileCount(), 1);
    const ui::image::CImageTile* tile = view->GetTile(0);
    EXPECT_EQ(tile->right, 300);
    EXPECT_EQ(tile->bottom, 260);
    EXPECT_EQ(tile->pixels, nullptr);     // no pixel is copied
    EXPECT_EQ(tile->GetRowBytes(), 900);  // 300 x 3, a multiple of 4 already
    for (const auto& [x, y] : {std::pair{0, 0}, {127, 127}, {128, 0}, {299, 259}, {200, 130}}) {
        int32_t end = 0;
        const uint8_t* p = tile->RowRun(x, y, &end);
        ASSERT_NE(p, nullptr) << x << "," << y;
        EXPECT_EQ(p[0], static_cast<uint8_t>(x));
        EXPECT_EQ(p[1], static_cast<uint8_t>(y));
        EXPECT_EQ(end,
                  x < 128 ? 128 : 300);  // where the source tile ends (the 44-pixel rest joins)
    }
}

TEST(VirtualImage, RefusesSourcesItCannotMap) {
    // Tiles of 100 pixels start off the 128-pixel blocks.
    EXPECT_EQ(MakeVirtualImage<RRGGBB8Info>(*MakeTiledImage(300, 300, 3, 100)), nullptr);
    // Four channels are not an RGB view, and an RGBA view needs four.
    EXPECT_EQ(MakeVirtualImage<RRGGBB8Info>(*MakeTiledImage(64, 64, 4, 64)), nullptr);
    EXPECT_NE(MakeVirtualImage<RRGGBBAA8Info>(*MakeTiledImage(64, 64, 4, 64)), nullptr);
    ui::image::CImage empty;
    EXPECT_EQ(MakeVirtualImage<RRGGBB8Info>(empty), nullptr);
}

// The view's tile has the row bytes of a tile of its size: 5 pixels of 3 bytes round up to 16,
// of 4 bytes make 20.
TEST(VirtualImage, RowBytesAreTheTilesWidthRoundedUpToFour) {
    const auto rgb = MakeVirtualImage<RRGGBB8Info>(*MakeTiledImage(5, 3, 3, 128));
    const auto rgba = MakeVirtualImage<RRGGBBAA8Info>(*MakeTiledImage(5, 3, 4, 128));
    ASSERT_NE(rgb, nullptr);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgb->GetTile(0)->GetRowBytes(), 16);
    EXPECT_EQ(rgb->GetTile(0)->GetPixelBytes(), 3);
    EXPECT_EQ(rgba->GetTile(0)->GetRowBytes(), 20);
    EXPECT_EQ(rgba->GetTile(0)->GetPixelBytes(), 4);
}

// The scaled view image has the format of its source, (int)(side x r / 1024 + 0.5) pixels a
// side, and the scale-down's pixels of the whole picture read as one tile.
TEST(BuildScaledViewImage, SizeAndFormatFollowTheSource) {
    for (int32_t channels : {3, 4}) {
        const auto source = MakeTiledImage(480, 320, channels, 256);
        std::unique_ptr<CViewImageBase> built(BuildScaledViewImage(*source, 96));
        auto* view = dynamic_cast<ui::image::CImage*>(built.get());
        ASSERT_NE(view, nullptr) << channels;
        // r = 204: 480 x 204 / 1024 = 95.6 -> 96, 320 x 204 / 1024 = 63.75 -> 64.
        EXPECT_EQ(view->width, 96);
        EXPECT_EQ(view->height, 64);
        EXPECT_EQ(view->channels, channels);
        EXPECT_EQ(view->bitsPerPixel, channels * 8);
        EXPECT_EQ(channels == 4, dynamic_cast<CViewImage<RRGGBBAA8Info>*>(built.get()) != nullptr);
        ASSERT_EQ(view->TileCount(), 1);
        const ui::image::CImageTile* tile = view->GetTile(0);
        EXPECT_TRUE(tile->ready);
        // Pixel 0 is the source's first pixel; the middle ones lie between their neighbours.
        EXPECT_EQ(tile->pixels[0], 0);
        const uint8_t* mid = tile->pixels + 32 * tile->GetRowBytes() + 48 * channels;
        EXPECT_NEAR(mid[0], 48 * 1024 / 204 % 256, 3);  // x of source column 241
        EXPECT_NEAR(mid[1], 32 * 1024 / 204, 3);        // y of source row 160
        if (channels == 4) {
            EXPECT_EQ(mid[3], 200);
        }
    }
}

TEST(BuildScaledViewImage, TheSameWhetherTheSourceIsOneTileOrMany) {
    const auto one = MakeTiledImage(600, 400, 3, 1024);
    const auto many = MakeTiledImage(600, 400, 3, 128);
    std::unique_ptr<CViewImageBase> a(BuildScaledViewImage(*one, 120));
    std::unique_ptr<CViewImageBase> b(BuildScaledViewImage(*many, 120));
    const auto* ia = dynamic_cast<ui::image::CImage*>(a.get());
    const auto* ib = dynamic_cast<ui::image::CImage*>(b.get());
    ASSERT_NE(ia, nullptr);
    ASSERT_NE(ib, nullptr);
    ASSERT_EQ(ia->width, ib->width);
    const ui::image::CImageTile* ta = ia->GetTile(0);
    const ui::image::CImageTile* tb = ib->GetTile(0);
    EXPECT_EQ(
        0, memcmp(ta->pixels, tb->pixels, static_cast<size_t>(ta->GetRowBytes() * ta->Height())));
}

TEST(BuildScaledViewImage, RefusesSmallSizesAndUnmappableSources) {
    EXPECT_EQ(BuildScaledViewImage(*MakeTiledImage(100, 100, 3, 100), 15), nullptr);
    EXPECT_EQ(BuildScaledViewImage(*MakeTiledImage(300, 300, 3, 100), 96), nullptr);
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "shell-view-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A JPEG of width x height of one grey value, with an optional embedded profile.
void WriteGreyJpeg(const std::string& path, uint32_t width, uint32_t height, uint8_t grey,
                   std::vector<uint8_t> profile = {}) {
    std::vector<uint8_t> bytes(size_t{width} * height * 3, grey);
    pf::ImageRows rows;
    rows.width = width;
    rows.height = height;
    rows.channels = 3;
    rows.bitsPerChannel = 8;
    rows.rowBytes = size_t{width} * 3;
    rows.pixels = bytes.data();
    pf::EncodeOptions options;
    options.jpegQuality = 1.0f;
    options.iccProfile = std::move(profile);
    ASSERT_TRUE(pf::EncodeImageFile(path, rows, options).ok());
}

std::vector<uint8_t> LinearProfile() {
    // The linear-light test profile of the control library's tests (sRGB primaries, gamma 1).
    const fs::path file = fs::path(QV_SOURCE_ROOT) / "ui/controls/tests/data/linear.icc";
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loaded standalone image of the program: its view image for the thumbnails and its tiles
// drawn through the provider.
class StandaloneViewImage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pf::EnsureWidgetApplication());
        images.SetDevice(device.get());
    }
    CFileStandaloneImage* Open(const std::string& name) {
        CFileStandaloneImage* image = images.Append(AnsiToWide(dir.Path(name)));
        image->SetDevice(device.get());
        return image;
    }
    // The first pixel's bytes as drawn into an 8 x 8 canvas by the provider.
    pf::CanvasColor DrawFirstPixel(CImageStandaloneDataProvider& provider, CViewImageTileBase& tile,
                                   bool recreate) {
        WinControlDC surface(nullptr, canvas.get());
        EXPECT_EQ(provider.DrawTile(&surface, &tile, 0, 0, 8, 8, recreate), 1);
        return canvas->PixelAt(0, 0);
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("test")};
    CStandaloneImageList images;
    TempDir dir;
    std::unique_ptr<pf::Canvas> canvas = pf::Canvas::Create(8, 8, pf::CanvasFormat::kBgr24);
};

TEST_F(StandaloneViewImage, ThumbnailViewImageAtASize) {
    WriteGreyJpeg(dir.Path("wide.jpg"), 1200, 600, 90);
    CStandalonePluginApplication application(shelltest::kTestProduct, shelltest::NoKernels, &images,
                                             -1, true);
    Open("wide.jpg")->LoadThumbnail();  // 480 x 240
    application.AttachImages();
    std::unique_ptr<ui::image::CImage> preview(application.CreateImageForIndex(0));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(application.BuildViewImage(preview.get(), 15), nullptr);
    EXPECT_EQ(application.BuildViewImage(nullptr, 96), nullptr);
    std::unique_ptr<CViewImageBase> built(application.BuildViewImage(preview.get(), 96));
    auto* view = dynamic_cast<CViewImage<RRGGBB8Info>*>(built.get());
    ASSERT_NE(view, nullptr);     // three channels: RGB
    EXPECT_EQ(view->width, 96);   // r = 204: 480 x 204 / 1024 = 95.6 -> 96
    EXPECT_EQ(view->height, 48);  // 240 x 204 / 1024 = 47.8 -> 48
    const ui::image::CImageTile* tile = view->GetTile(0);
    EXPECT_NEAR(tile->pixels[3 * 40], 90, 2);
}

TEST_F(StandaloneViewImage, TilesAreDrawnThroughTheFilesProfileAndCached) {
    ASSERT_FALSE(LinearProfile().empty());
    WriteGreyJpeg(dir.Path("plain.jpg"), 64, 64, 128);
    WriteGreyJpeg(dir.Path("linear.jpg"), 64, 64, 128, LinearProfile());
    CFileStandaloneImage* plain = Open("plain.jpg");
    CFileStandaloneImage* linear = Open("linear.jpg");
    ASSERT_TRUE(plain->LoadImage());
    ASSERT_TRUE(linear->LoadImage());
    ASSERT_TRUE(linear->GetInfo().sourceColorContext);

    CViewImage<RRGGBB8Info> view;
    view.width = view.height = 4;
    ASSERT_TRUE(view.SplitIntoTiles(4, 4, false));
    auto* tile = dynamic_cast<CViewImageTile<RRGGBB8Info>*>(view.GetTile(0));
    ASSERT_NE(tile, nullptr);
    std::fill_n(tile->pixels, tile->GetRowBytes() * 4, uint8_t{128});

    CImageStandaloneDataProvider withoutProfile(plain, false);
    EXPECT_EQ(DrawFirstPixel(withoutProfile, *tile, false).b, 128);  // drawn as it is
    pf::DisplayBitmap* cached = tile->GetBitmap(0);
    ASSERT_NE(pf::GetDisplayBitmapCanvas(cached), nullptr);

    // A second draw takes the cached bitmap, even through a provider whose image has a
    // profile; recreate makes it anew, converted from linear light to sRGB (128 -> about 188).
    CImageStandaloneDataProvider withProfile(linear, false);
    EXPECT_EQ(DrawFirstPixel(withProfile, *tile, false).b, 128);
    EXPECT_EQ(tile->GetBitmap(0), cached);
    EXPECT_NEAR(DrawFirstPixel(withProfile, *tile, true).b, 188, 2);
    EXPECT_NE(pf::GetDisplayBitmapCanvas(tile->GetBitmap(0)), nullptr);

    // Nothing to draw on or with.
    EXPECT_EQ(withProfile.DrawTile(nullptr, tile, 0, 0, 8, 8, false), 0);
    WinControlDC surface(nullptr, canvas.get());
    EXPECT_EQ(withProfile.DrawTile(&surface, nullptr, 0, 0, 8, 8, false), 0);
}

// A tile that is a window into a wider image's pixel block (rows of the block's length) is
// drawn with its own pixels of each row.
TEST_F(StandaloneViewImage, ATileViewingAWiderBlockDrawsItsOwnPixels) {
    CViewImage<RRGGBB8Info> view;
    view.width = 7;
    view.height = 3;
    std::vector<uint8_t> block(64 * 3);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(7 * i + 3);
    view.pixels = block.data();
    view.rowBytes = 64;  // 7 pixels of 3 bytes and padding
    ASSERT_TRUE(view.SplitIntoTiles(4, 4, true));
    auto* tile = dynamic_cast<CViewImageTile<RRGGBB8Info>*>(view.GetTile(1));  // x 4 to 6
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->GetWidth(), 3u);
    CImageStandaloneDataProvider provider(nullptr, false);
    WinControlDC surface(nullptr, canvas.get());
    ASSERT_EQ(provider.DrawTile(&surface, tile, 0, 0, 3, 3, false), 1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const uint8_t* bgr = block.data() + y * 64 + (4 + x) * 3;
            const pf::CanvasColor shown = canvas->PixelAt(x, y);
            EXPECT_EQ((std::array<uint8_t, 3>{shown.b, shown.g, shown.r}),
                      (std::array<uint8_t, 3>{bgr[0], bgr[1], bgr[2]}))
                << x << "," << y;
        }
    view.pixels = nullptr;  // the test's own block
}

// Four-channel tiles are drawn from their colour bytes.
TEST_F(StandaloneViewImage, ChangedPixelsRefillTheKeptBitmapInPlace) {
    // Seven pixels a row: a run of four and a remainder of three when widened to 32 bits.
    CViewImage<RRGGBB8Info> view;
    view.width = 7;
    view.height = 3;
    ASSERT_TRUE(view.SplitIntoTiles(8, 8, false));
    auto* tile = dynamic_cast<CViewImageTile<RRGGBB8Info>*>(view.GetTile(0));
    ASSERT_NE(tile, nullptr);
    auto fill = [&](int32_t seed) {
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 7 * 3; ++x)
                tile->pixels[y * tile->GetRowBytes() + x] = static_cast<uint8_t>(seed + 11 * y + x);
    };
    // Each pixel of the kept bitmap against the tile's B, G, R bytes.
    auto expectShown = [&](pf::Canvas& bitmap) {
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                const uint8_t* bgr = tile->pixels + y * tile->GetRowBytes() + x * 3;
                EXPECT_EQ(bitmap.PixelAt(x, y), (pf::CanvasColor{bgr[2], bgr[1], bgr[0], 255}))
                    << x << "," << y;
            }
    };
    CImageStandaloneDataProvider provider(nullptr, false);
    fill(0);
    EXPECT_EQ(DrawFirstPixel(provider, *tile, false).b, 0);
    pf::DisplayBitmap* kept = tile->GetBitmap(0);
    pf::Canvas* bitmap = pf::GetDisplayBitmapCanvas(kept);
    ASSERT_NE(bitmap, nullptr);
    const uint8_t* memory = bitmap->Row(0);
    const int64_t live = pf::LiveDisplayBitmapCount();

    // New pixels: the tile no longer shows the old bitmap, the next draw refills it.
    fill(100);
    tile->Invalidate();
    EXPECT_EQ(tile->GetBitmap(0), nullptr);
    EXPECT_EQ(DrawFirstPixel(provider, *tile, false).b, 100);
    EXPECT_EQ(tile->GetBitmap(0), kept);
    EXPECT_EQ(pf::GetDisplayBitmapCanvas(kept), bitmap);
    EXPECT_EQ(bitmap->Row(0), memory);
    EXPECT_EQ(pf::LiveDisplayBitmapCount(), live);
    expectShown(*bitmap);
    // Drawing anew on request refills in place too.
    fill(50);
    EXPECT_EQ(DrawFirstPixel(provider, *tile, true).b, 50);
    EXPECT_EQ(tile->GetBitmap(0), kept);
    expectShown(*bitmap);

    // A kept bitmap of another size cannot take the pixels: a new one replaces it.
    tile->SetBitmap(0, pf::WrapCanvasInDisplayBitmap(pf::Canvas::Create(2, 2)));
    tile->Invalidate();
    EXPECT_EQ(DrawFirstPixel(provider, *tile, false).b, 50);
    pf::Canvas* replaced = pf::GetDisplayBitmapCanvas(tile->GetBitmap(0));
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->Width(), 7);
    EXPECT_EQ(pf::LiveDisplayBitmapCount(), live);
    expectShown(*replaced);
    // Dropping the bitmaps releases those set aside as well.
    tile->Invalidate();
    tile->DeleteBitmaps();
    EXPECT_EQ(pf::LiveDisplayBitmapCount(), live - 1);
}

TEST_F(StandaloneViewImage, RgbaTilesDrawTheirColour) {
    CViewImage<RRGGBBAA8Info> view;
    view.width = view.height = 2;
    view.channels = 4;
    view.bitsPerPixel = 32;
    ASSERT_TRUE(view.SplitIntoTiles(2, 2, false));
    auto* tile = dynamic_cast<CViewImageTile<RRGGBBAA8Info>*>(view.GetTile(0));
    ASSERT_NE(tile, nullptr);
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = tile->pixels + 4 * i;
        p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
    }
    CImageStandaloneDataProvider provider(nullptr, false);
    const pf::CanvasColor drawn = DrawFirstPixel(provider, *tile, false);
    EXPECT_EQ(drawn.b, 10);
    EXPECT_EQ(drawn.g, 20);
    EXPECT_EQ(drawn.r, 30);
}

}  // namespace
