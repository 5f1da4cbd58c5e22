// The preview drawn by the host through the in-memory test host, the band arithmetic, and
// the colour under a point of a view image.

#include "plugin/HostPreview.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/DisplayBitmap.h"
#include "platform/ui/WidgetApplication.h"
#include "plugin/CImagePSDataProvider.h"
#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/tests/ViewTestImages.h"

namespace {

namespace pf = qv::platform;
using qv::plugin::BandGridFor;
using qv::plugin::BandOf;

TEST(HostPreviewBands, GridIsTwiceTheScreensTheTileCovers) {
    struct Case {
        int32_t width, height;
        float scaleX, scaleY;
        int32_t desktopWidth, desktopHeight;
        int32_t columns, rows;
    };
    for (const Case c : {
             // 1024 / 1920 and 1024 / 1080 are below one screen: 2 x 1 each way.
             Case{1024, 1024, 1.0f, 1.0f, 1920, 1080, 2, 2},
             // Exactly one screen: still 2.
             Case{1920, 1080, 1.0f, 1.0f, 1920, 1080, 2, 2},
             // 4000 / 1920 = 2.08 -> 3 screens, 3000 / 1080 = 2.78 -> 3: 6 bands each way.
             Case{4000, 3000, 1.0f, 1.0f, 1920, 1080, 6, 6},
             // At 200 %: 2048 / 1920 -> 2 screens, 1200 / 1080 -> 2.
             Case{1024, 600, 2.0f, 2.0f, 1920, 1080, 4, 4},
             // 150 % across only: 1300 x 1.5 = 1950 / 1920 -> 2; 1000 / 1080 -> 1.
             Case{1300, 1000, 1.5f, 1.0f, 1920, 1080, 4, 2},
             // No desktop known: one screen.
             Case{5000, 5000, 1.0f, 1.0f, 0, 0, 2, 2},
         }) {
        const qv::plugin::PreviewBandGrid grid =
            BandGridFor(c.width, c.height, c.scaleX, c.scaleY, c.desktopWidth, c.desktopHeight);
        EXPECT_EQ(grid.columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(grid.rows, c.rows) << c.width << " x " << c.height;
    }
}

TEST(HostPreviewBands, TheLastBandTakesTheRemainder) {
    // 10 over 4: 10 / 4 = 2 each, the last 6 to 10.
    const int32_t begins[] = {0, 2, 4, 6};
    const int32_t ends[] = {2, 4, 6, 10};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(BandOf(10, 4, i).begin, begins[i]);
        EXPECT_EQ(BandOf(10, 4, i).end, ends[i]);
    }
    // 1 over 2: the first band is empty.
    EXPECT_EQ(BandOf(1, 2, 0).end, 0);
    EXPECT_EQ(BandOf(1, 2, 1).begin, 0);
    EXPECT_EQ(BandOf(1, 2, 1).end, 1);
    // 10.5 to 110 over 4: 99.5 / 4 = 24.875, truncated to 24.
    const float fbegins[] = {10.5f, 34.5f, 58.5f, 82.5f};
    const float fends[] = {34.5f, 58.5f, 82.5f, 110.0f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(BandOf(10.5f, 110.0f, 4, i).begin, fbegins[i]);
        EXPECT_FLOAT_EQ(BandOf(10.5f, 110.0f, 4, i).end, fends[i]);
    }
}

// A 6 x 4 view tile (2 x 2 bands of 3 x 2 on any screen) drawn by the test host into a
// 12 x 8 canvas, each band stretched twice.
class HostPreview : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_TRUE(pf::EnsureWidgetApplication());
    }
    static uint8_t Sample(int32_t x, int32_t y, int32_t c) {
        return static_cast<uint8_t>(c == 3 ? (x < 3 ? 255 : 0) : 40 * c + 7 * x + 11 * y);
    }
    int32_t Draw(CViewImageTileBase& tile, bool rebuild) {
        WinControlDC surface(nullptr, canvas.get());
        return provider.DrawTile(&surface, &tile, 0, 0, 12, 8, rebuild);
    }
    size_t DisplayCalls() const {
        size_t calls = 0;
        for (const std::string& line : host.Log()) {
            calls += line.rfind("display ", 0) == 0 ? 1 : 0;
        }
        return calls;
    }

    qv::pluginhost::TestHost host{qv::pluginhost::MakeSyntheticDocument(8, 8, 8, 3)};
    qv::plugin::CImagePSDataProvider provider{&host.Record(), nullptr};
    std::unique_ptr<pf::Canvas> canvas = pf::Canvas::Create(12, 8, pf::CanvasFormat::kRgb32);
};

TEST_F(HostPreview, BandsAreRenderedByTheHostOnceAndDrawnStretched) {
    auto view = ui::image::test::MakeViewImage<RRGGBB8Info>(6, 4, 6, 4, Sample);
    ASSERT_NE(view, nullptr);
    auto& tile = *dynamic_cast<CViewImageTileBase*>(view->GetTile(0));
    ASSERT_EQ(Draw(tile, false), 1);
    const std::vector<std::string> expected = {"display 0,0-3,2 mask 0", "display 3,0-6,2 mask 0",
                                               "display 0,2-3,4 mask 0", "display 3,2-6,4 mask 0"};
    EXPECT_EQ(host.Log(), expected);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            // The tile's bytes are blue, green, red; so are the canvas's.
            const pf::CanvasColor drawn = canvas->PixelAt(x, y);
            EXPECT_EQ(drawn.b, Sample(x / 2, y / 2, 0)) << x << "," << y;
            EXPECT_EQ(drawn.g, Sample(x / 2, y / 2, 1)) << x << "," << y;
            EXPECT_EQ(drawn.r, Sample(x / 2, y / 2, 2)) << x << "," << y;
        }
    }
    for (int32_t band = 0; band < 4; ++band) {
        EXPECT_NE(pf::GetDisplayBitmapCanvas(tile.GetBitmap(band)), nullptr) << band;
    }

    // The cached bands are drawn again without the host; a rebuild asks it again.
    canvas = pf::Canvas::Create(12, 8, pf::CanvasFormat::kRgb32);
    ASSERT_EQ(Draw(tile, false), 1);
    EXPECT_EQ(DisplayCalls(), 4u);
    EXPECT_EQ(canvas->PixelAt(11, 7).r, Sample(5, 3, 2));
    ASSERT_EQ(Draw(tile, true), 1);
    EXPECT_EQ(DisplayCalls(), 8u);
}

TEST_F(HostPreview, AFourthChannelIsTheMask) {
    auto view = ui::image::test::MakeViewImage<RRGGBBAA8Info>(6, 4, 6, 4, Sample);
    ASSERT_NE(view, nullptr);
    view->channels = 4;
    view->bitsPerPixel = 32;
    auto& tile = *dynamic_cast<CViewImageTileBase*>(view->GetTile(0));
    ASSERT_EQ(Draw(tile, false), 1);
    EXPECT_EQ(host.Log().front(), "display 0,0-3,2 mask 1");
    // The left half is opaque, the right half shows the host's mid grey.
    EXPECT_EQ(canvas->PixelAt(0, 0).g, Sample(0, 0, 1));
    EXPECT_EQ(canvas->PixelAt(11, 0), (pf::CanvasColor{128, 128, 128, 255}));
}

TEST_F(HostPreview, NothingIsCachedOrDrawnWhereTheHostCannotDraw) {
    auto view = ui::image::test::MakeViewImage<RRGGBB8Info>(6, 4, 6, 4, Sample);
    ASSERT_NE(view, nullptr);
    auto& tile = *dynamic_cast<CViewImageTileBase*>(view->GetTile(0));
    const int64_t bitmaps = pf::LiveDisplayBitmapCount();
    host.FailDisplay(-1);
    EXPECT_EQ(Draw(tile, false), 0);
    EXPECT_EQ(DisplayCalls(), 4u);
    EXPECT_EQ(pf::LiveDisplayBitmapCount(), bitmaps);
    EXPECT_EQ(canvas->PixelAt(0, 0), (pf::CanvasColor{0, 0, 0, 255}));

    host.FailDisplay(0);
    host.Record().displayPixels = nullptr;
    EXPECT_EQ(Draw(tile, false), 0);
    WinControlDC surface(nullptr, canvas.get());
    EXPECT_EQ(provider.DrawTile(&surface, nullptr, 0, 0, 12, 8, false), 0);
    EXPECT_EQ(provider.DrawTile(nullptr, &tile, 0, 0, 12, 8, false), 0);
}

TEST(HostPixelColor, EdgesTakeTheTilesLastColumnAndRow) {
    // 4 x 6 in two tiles of 4 x 3; pixel bytes blue, green, red.
    const auto fill = [](int32_t x, int32_t y, int32_t c) {
        return static_cast<uint8_t>(100 * c + 10 * y + x);
    };
    auto image = ui::image::test::MakeTiledImage<RRGGBB8Info>(4, 6, 4, 3, fill);
    ASSERT_NE(image, nullptr);
    const auto word = [&](int32_t x, int32_t y) {
        return uint32_t{fill(x, y, 2)} | uint32_t{fill(x, y, 1)} << 8 |
               uint32_t{fill(x, y, 0)} << 16;
    };
    struct Case {
        int32_t x, y;    // the point
        int32_t px, py;  // the pixel it takes
    };
    for (const Case c : {
             Case{0, 0, 0, 0},
             Case{4, 0, 3, 0},  // the right edge: the last column
             Case{1, 3, 1, 2},  // the first tile's bottom edge holds it first: its last row
             Case{1, 4, 1, 4},
             Case{1, 6, 1, 5},  // the second tile's bottom edge: its last row
             Case{4, 6, 3, 5},
         }) {
        uint32_t colour = 0xDEADBEEF;
        qv::plugin::GetPixelColorAt(image.get(), c.x, c.y, &colour);
        EXPECT_EQ(colour, word(c.px, c.py)) << c.x << "," << c.y;
    }
    uint32_t colour = 0xDEADBEEF;
    qv::plugin::GetPixelColorAt(image.get(), 5, 0, &colour);
    qv::plugin::GetPixelColorAt(image.get(), 0, -1, &colour);
    qv::plugin::GetPixelColorAt(nullptr, 0, 0, &colour);
    qv::plugin::GetPixelColorAt(image.get(), 0, 0, nullptr);
    EXPECT_EQ(colour, 0xDEADBEEFu) << "no tile holds the point";
}

TEST(HostPixelColor, SixteenBitSamplesGiveTheirHighBytesOtherDepthsBlack) {
    // Words 0xC1B0 + c (blue, green, red, little-endian) in every pixel.
    const auto fill = [](int32_t, int32_t, int32_t byte) {
        return static_cast<uint8_t>(byte % 2 == 0 ? 0xB0 + byte / 2 : 0xC1 + byte / 2);
    };
    auto image = ui::image::test::MakeTiledImage<RRGGBB16Info>(2, 2, 2, 2, fill);
    ASSERT_NE(image, nullptr);
    image->bitsPerPixel = 48;
    uint32_t colour = 0;
    qv::plugin::GetPixelColorAt(image.get(), 1, 1, &colour);
    EXPECT_EQ(colour, 0xC1C2C3u);  // red 0xC3B2, green 0xC2B1, blue 0xC1B0
    image->bitsPerPixel = 16;
    qv::plugin::GetPixelColorAt(image.get(), 1, 1, &colour);
    EXPECT_EQ(colour, 0u);
}

}  // namespace
