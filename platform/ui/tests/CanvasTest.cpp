#include "platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/CanvasImage.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/WidgetApplication.h"

namespace qv::platform {
namespace {

constexpr CanvasColor kWhite{255, 255, 255};
constexpr CanvasColor kBlack{0, 0, 0};

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureWidgetApplication());
        canvas = Canvas::Create(20, 20);
        ASSERT_NE(canvas, nullptr);
    }
    std::unique_ptr<Canvas> canvas;
};

TEST_F(CanvasTest, FillsCoverPixelsBetweenIntegerEdgesAndFollowTheWorldScale) {
    canvas->FillRect(2, 3, 5, 4, kWhite);
    EXPECT_EQ(canvas->PixelAt(2, 3), kWhite);
    EXPECT_EQ(canvas->PixelAt(4, 3), kWhite);
    EXPECT_EQ(canvas->PixelAt(5, 3), kBlack);
    EXPECT_EQ(canvas->PixelAt(1, 3), kBlack);
    EXPECT_EQ(canvas->PixelAt(2, 4), kBlack);

    canvas->SetWorldScale(2.0f, 2.0f);
    canvas->FillRect(5, 5, 6, 6, CanvasColor{9, 8, 7});  // device 10..11
    EXPECT_EQ(canvas->PixelAt(10, 10), (CanvasColor{9, 8, 7}));
    EXPECT_EQ(canvas->PixelAt(11, 11), (CanvasColor{9, 8, 7}));
    EXPECT_EQ(canvas->PixelAt(12, 11), kBlack);
}

TEST_F(CanvasTest, OneWideLinesLieOnTheirPixelColumnOrRow) {
    canvas->StrokeLine(3, 2, 3, 10, kWhite, false);
    canvas->StrokeLine(6, 12, 14, 12, kWhite, true);
    EXPECT_EQ(canvas->PixelAt(3, 5), kWhite);
    EXPECT_EQ(canvas->PixelAt(2, 5), kBlack);
    EXPECT_EQ(canvas->PixelAt(4, 5), kBlack);
    EXPECT_EQ(canvas->PixelAt(10, 12), kWhite);
    EXPECT_EQ(canvas->PixelAt(10, 11), kBlack);
    EXPECT_EQ(canvas->PixelAt(10, 13), kBlack);
}

TEST_F(CanvasTest, ClipLimitsDrawingUntilCleared) {
    canvas->SetClip(5, 5, 10, 10);
    canvas->FillRect(0, 0, 20, 20, kWhite);
    EXPECT_EQ(canvas->PixelAt(4, 7), kBlack);
    EXPECT_EQ(canvas->PixelAt(5, 5), kWhite);
    EXPECT_EQ(canvas->PixelAt(9, 9), kWhite);
    EXPECT_EQ(canvas->PixelAt(10, 9), kBlack);
    canvas->ClearClip();
    canvas->FillRect(0, 0, 1, 1, kWhite);
    EXPECT_EQ(canvas->PixelAt(0, 0), kWhite);
}

TEST_F(CanvasTest, GradientRunsFromTheFirstColourAtTheTopOrLeft) {
    const CanvasColor red{255, 0, 0}, blue{0, 0, 255};
    canvas->FillRectGradient(0, 0, 20, 10, red, blue, true);
    canvas->FillRectGradient(0, 10, 20, 20, red, blue, false);
    EXPECT_GT(canvas->PixelAt(10, 0).r, 240);
    EXPECT_GT(canvas->PixelAt(10, 9).b, 200);
    EXPECT_GT(canvas->PixelAt(0, 15).r, 240);
    EXPECT_GT(canvas->PixelAt(19, 15).b, 230);
}

TEST_F(CanvasTest, BlitsCopyDevicePixelsAndStretchByNearestPixel) {
    auto source = Canvas::Create(2, 1);
    source->FillRect(0, 0, 1, 1, CanvasColor{10, 20, 30});
    source->FillRect(1, 0, 2, 1, CanvasColor{40, 50, 60});
    canvas->SetWorldScale(3.0f, 3.0f);  // blits ignore it
    canvas->Blit(*source, 0, 0, 2, 1, 4, 4);
    EXPECT_EQ(canvas->PixelAt(4, 4), (CanvasColor{10, 20, 30}));
    EXPECT_EQ(canvas->PixelAt(5, 4), (CanvasColor{40, 50, 60}));
    canvas->StretchBlit(*source, 0, 0, 2, 1, 0, 10, 4, 2);
    EXPECT_EQ(canvas->PixelAt(1, 11), (CanvasColor{10, 20, 30}));
    EXPECT_EQ(canvas->PixelAt(2, 10), (CanvasColor{40, 50, 60}));
    EXPECT_EQ(canvas->PixelAt(4, 10), kBlack);
}

TEST_F(CanvasTest, ImagesBlendStraightPremultipliedOrBlackKeyed) {
    auto image = CanvasImage::Create(1, 1);
    image->SetPixel(0, 0, CanvasColor{200, 100, 50, 128});
    image->PremultiplyAlpha();
    EXPECT_EQ(image->PixelAt(0, 0), (CanvasColor{100, 50, 25, 128}));
    canvas->DrawImage(*image, 0, 0, 1, 1, ImageBlend::kPremultipliedAlpha);
    EXPECT_EQ(canvas->PixelAt(0, 0), (CanvasColor{100, 50, 25}));

    auto keyed = CanvasImage::Create(2, 1);
    keyed->SetPixel(0, 0, CanvasColor{0, 0, 0, 255});
    keyed->SetPixel(1, 0, CanvasColor{1, 2, 3, 0});
    canvas->FillRect(0, 5, 2, 6, kWhite);
    canvas->DrawImage(*keyed, 0, 5, 2, 6, ImageBlend::kBlackTransparent);
    EXPECT_EQ(canvas->PixelAt(0, 5), kWhite);
    EXPECT_EQ(canvas->PixelAt(1, 5), (CanvasColor{1, 2, 3}));
}

TEST_F(CanvasTest, TextIsDrawnInItsColourAndMeasuredInWorldUnits) {
    UiFont font(u"Trebuchet MS", 12, 700);
    EXPECT_EQ(font.Family(), "DejaVu Sans");
    auto wide = Canvas::Create(100, 20);
    wide->DrawText(u"WWW", font, 0, 0, 100, 20, kWhite, {});
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            lit += wide->PixelAt(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(lit, 20);
    const Canvas::TextSize one = wide->MeasureText(u"W", font, false, 0);
    const Canvas::TextSize three = wide->MeasureText(u"WWW", font, false, 0);
    EXPECT_GT(one.width, 5);
    EXPECT_NEAR(three.width, 3 * one.width, 2);  // advances are fractional
    EXPECT_GE(one.height, 12);
    const Canvas::TextSize wrapped = wide->MeasureText(u"WWW WWW", font, true, three.width + 2);
    EXPECT_GE(wrapped.height, 2 * one.height);
}

TEST_F(CanvasTest, AlphaCanvasesStartClearAndKeepTheirAlphaThroughPng) {
    auto clear = Canvas::Create(4, 2, CanvasFormat::kArgb32);
    EXPECT_EQ(clear->Format(), CanvasFormat::kArgb32);
    EXPECT_EQ(clear->PixelAt(0, 0), (CanvasColor{0, 0, 0, 0}));
    clear->FillRect(0, 0, 2, 2, CanvasColor{10, 20, 30, 255});
    const std::string path = ::testing::TempDir() + "/canvas-alpha.png";
    ASSERT_TRUE(clear->SavePng(path));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    auto image = CanvasImage::DecodePng(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PixelAt(1, 1), (CanvasColor{10, 20, 30, 255}));
    EXPECT_EQ(image->PixelAt(3, 1).a, 0);
}

TEST(FontTableTest, KnownFacesMapToTheirDejaVuFamilyAndOthersToSans) {
    struct Case {
        std::u16string_view face;
        std::string_view family;
    } cases[] = {
        {u"Trebuchet MS", "DejaVu Sans"},     {u"trebuchet ms", "DejaVu Sans"},
        {u"Courier New", "DejaVu Sans Mono"}, {u"Times New Roman", "DejaVu Serif"},
        {u"No Such Face", "DejaVu Sans"},     {u"", "DejaVu Sans"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapFontFace(c.face), c.family);
}

}  // namespace
}  // namespace qv::platform
