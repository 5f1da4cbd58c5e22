// Pixels of the drawing primitives at chosen points, at display scale 1. Set
// QV_DRAWING_DIR to a folder to get every drawing as a PNG file for looking at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/ui/Canvas.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

using qv::platform::CanvasColor;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr CanvasColor kWhitePixel{255, 255, 255};
constexpr CanvasColor kBlackPixel{0, 0, 0};

CanvasColor GreyPixel(uint8_t v) {
    return {v, v, v};
}

// Eight times larger, so single pixels can be seen.
void Save(const qv::platform::Canvas& picture, const std::string& path) {
    constexpr int kZoom = 8;
    auto large = qv::platform::Canvas::Create(picture.Width() * kZoom, picture.Height() * kZoom);
    large->StretchBlit(picture, 0, 0, picture.Width(), picture.Height(), 0, 0, large->Width(),
                       large->Height());
    large->SavePng(path);
}

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        canvas = qv::platform::Canvas::Create(64, 48);
        surface = std::make_unique<WinControlDC>(nullptr, canvas.get());
        surface->ApplyDisplayScale();
    }
    void TearDown() override {
        if (const char* dir = std::getenv("QV_DRAWING_DIR")) {
            const std::string name =
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
            Save(*canvas, std::string(dir) + "/" + name + ".png");
        }
    }
    CanvasColor At(int x, int y) const { return canvas->PixelAt(x, y); }
    bool IsBlack(int x, int y) const { return At(x, y) == kBlackPixel; }
    // Anti-aliased edges cover pixels partly: mostly dark or mostly lit.
    bool IsDark(int x, int y) const {
        const CanvasColor c = At(x, y);
        return std::max({c.r, c.g, c.b}) < 96;
    }
    bool IsLit(int x, int y) const {
        const CanvasColor c = At(x, y);
        return std::max({c.r, c.g, c.b}) > 160;
    }
    // Every pixel black: nothing was drawn.
    bool Untouched() const {
        for (int y = 0; y < canvas->Height(); ++y)
            for (int x = 0; x < canvas->Width(); ++x)
                if (!IsBlack(x, y))
                    return false;
        return true;
    }

    std::unique_ptr<qv::platform::Canvas> canvas;
    std::unique_ptr<WinControlDC> surface;
};

TEST_F(DrawingTest, LinesAndRectangleOutlinesLieOnTheirPixels) {
    surface->DrawLine({4, 4}, {4, 4}, kWhite);
    EXPECT_TRUE(Untouched());  // a point to itself draws nothing
    surface->DrawLine({2, 40}, {20, 40}, kWhite);
    EXPECT_EQ(At(10, 40), kWhitePixel);
    EXPECT_TRUE(IsBlack(10, 39));
    EXPECT_TRUE(IsBlack(10, 41));

    surface->DrawRect({2, 2, 12, 10}, kWhite);  // through (2, 2) and (11, 9)
    for (const auto& [x, y] : {std::pair{2, 2}, {11, 2}, {11, 9}, {2, 9}, {6, 2}, {11, 5}})
        EXPECT_EQ(At(x, y), kWhitePixel) << x << "," << y;
    for (const auto& [x, y] : {std::pair{12, 5}, {6, 10}, {6, 5}, {1, 5}})
        EXPECT_TRUE(IsBlack(x, y)) << x << "," << y;

    surface->DrawDottedRect({30, 2, 40, 10}, kWhite);
    int lit = 0;
    for (int x = 30; x < 40; ++x)
        lit += At(x, 2) == kWhitePixel ? 1 : 0;
    EXPECT_EQ(lit, 5);  // every other pixel along the top
    EXPECT_TRUE(IsBlack(35, 6));
}

TEST_F(DrawingTest, FillsCoverTheirRectangleAndBlendWithAlpha) {
    surface->FillRect({2, 2, 12, 10}, 0x00336699);
    EXPECT_EQ(At(2, 2), (CanvasColor{0x99, 0x66, 0x33}));  // 0x00BBGGRR
    EXPECT_EQ(At(11, 9), (CanvasColor{0x99, 0x66, 0x33}));
    EXPECT_TRUE(IsBlack(12, 9));
    EXPECT_TRUE(IsBlack(11, 10));

    surface->FillRect({20, 0, 30, 10}, kWhite);
    surface->FillRectAlpha({20, 0, 30, 10}, 0x000000, 128);
    EXPECT_NEAR(At(25, 5).r, 127, 1);
}

TEST_F(DrawingTest, GradientsRunFromTheFirstColourAtTheTopOrLeft) {
    const uint32_t red = 0x0000FF, blue = 0xFF0000;
    surface->GradientFill({0, 0, 32, 20}, red, blue, true);
    surface->GradientFill({0, 24, 32, 44}, red, blue, false);
    EXPECT_GT(At(16, 0).r, 240);
    EXPECT_LT(At(16, 0).b, 15);
    EXPECT_GT(At(16, 19).b, 230);
    EXPECT_GT(At(0, 34).r, 240);
    EXPECT_GT(At(31, 34).b, 240);

    surface->FillRoundRectGradient3({36, 0, 60, 30}, red, kWhite, blue, true, 6);
    EXPECT_GT(At(48, 1).r, 230);
    EXPECT_GT(At(48, 15).g, 230);  // the middle stop is white
    EXPECT_GT(At(48, 28).b, 200);
    EXPECT_TRUE(IsDark(36, 0));  // rounded corner
}

TEST_F(DrawingTest, RoundedRectanglesLeaveTheirCornersOut) {
    surface->DrawRoundRect({0, 0, 20, 20}, kWhite, 10);
    EXPECT_TRUE(IsBlack(0, 0));
    EXPECT_TRUE(IsLit(10, 0));
    EXPECT_TRUE(IsLit(0, 10));
    EXPECT_TRUE(IsBlack(10, 10));

    surface->FillRoundRect({30, 0, 50, 20}, kWhite, 10, false);
    EXPECT_TRUE(IsBlack(30, 0));
    EXPECT_EQ(At(40, 10), kWhitePixel);
    EXPECT_EQ(At(40, 1), kWhitePixel);
    // Diameter -1 is the rectangle's height: a pill.
    surface->FillRoundRect({0, 30, 40, 40}, kWhite, -1, false);
    EXPECT_TRUE(IsBlack(0, 30));
    EXPECT_EQ(At(20, 30), kWhitePixel);
}

TEST_F(DrawingTest, AGlowingShapeSitsOnADarkHaloShiftedDownAndRight) {
    surface->FillRect({0, 0, 64, 48}, 0x808080);
    surface->FillRoundRect({10, 10, 30, 30}, kWhite, 6, true);
    EXPECT_EQ(At(20, 20), kWhitePixel);
    EXPECT_LT(At(30, 20).r, 0x80);          // right of the shape, inside the shifted halo
    EXPECT_EQ(At(8, 20), GreyPixel(0x80));  // the halo does not reach left of the shape
    surface->FillEllipse({40, 10, 60, 30}, kWhite, true, false);
    EXPECT_EQ(At(50, 20), kWhitePixel);
    EXPECT_LT(At(51, 30).r, 0x80);
}

TEST_F(DrawingTest, EllipsesFillTheirInsideOrOnlyTheOutside) {
    surface->DrawEllipse({0, 0, 20, 20}, kWhite);
    EXPECT_TRUE(IsBlack(10, 10));
    EXPECT_TRUE(IsBlack(1, 1));
    EXPECT_TRUE(IsLit(10, 0));
    EXPECT_TRUE(IsLit(0, 10));

    surface->FillEllipse({24, 0, 44, 20}, kWhite, false, false);
    EXPECT_EQ(At(34, 10), kWhitePixel);
    EXPECT_TRUE(IsBlack(24, 0));

    surface->FillEllipse({0, 24, 20, 44}, kWhite, false, true);
    EXPECT_TRUE(IsBlack(10, 34));
    EXPECT_EQ(At(0, 24), kWhitePixel);
    EXPECT_EQ(At(19, 43), kWhitePixel);
}

TEST_F(DrawingTest, RoundShapesRoundOnlyTheirCorners) {
    struct Case {
        int32_t shape;
        bool topLeft, topRight, bottomLeft, bottomRight;  // corner pixel filled
    } cases[] = {
        {1, false, true, true, true},    {2, true, false, true, true},
        {3, true, true, false, true},    {4, true, true, true, false},
        {5, false, true, false, true},   {6, true, false, true, false},
        {7, false, false, false, false},
    };
    for (const Case& c : cases) {
        surface->FillRect({0, 0, 64, 48}, 0);
        surface->FillRoundShape({4, 4, 44, 24}, kWhite, c.shape, 0, false);
        EXPECT_EQ(!IsBlack(4, 4), c.topLeft) << c.shape;
        EXPECT_EQ(!IsBlack(43, 4), c.topRight) << c.shape;
        EXPECT_EQ(!IsBlack(4, 23), c.bottomLeft) << c.shape;
        EXPECT_EQ(!IsBlack(43, 23), c.bottomRight) << c.shape;
        EXPECT_EQ(At(24, 14), kWhitePixel) << c.shape;
    }
    surface->FillRect({0, 0, 64, 48}, 0);
    surface->FillRoundShape({4, 4, 44, 24}, kWhite, 0, 0, false);  // shape 0: a plain fill
    EXPECT_EQ(At(4, 4), kWhitePixel);
    surface->FillRect({0, 0, 64, 48}, 0);
    surface->FillRoundShape({4, 4, 44, 24}, kWhite, 8, 0, false);
    surface->DrawRoundShape({4, 4, 44, 24}, kWhite, -1, 9);
    EXPECT_TRUE(Untouched());
    surface->DrawRoundShape({4, 4, 44, 24}, kWhite, -1, 7);
    EXPECT_EQ(At(24, 4), kWhitePixel);
    EXPECT_TRUE(IsBlack(24, 14));
}

TEST_F(DrawingTest, TheDotCrossFillsAroundNineRingedHoles) {
    auto wide = qv::platform::Canvas::Create(160, 80);
    WinControlDC cross(nullptr, wide.get());
    // d = min(160 / 8, 80 / 4) = 20, w = 15; centre (80, 40); ring colour grey 128.
    cross.DrawDotCross({0, 0, 160, 80}, 0x0000FF);
    EXPECT_EQ(wide->PixelAt(2, 2), (CanvasColor{255, 0, 0}));
    EXPECT_EQ(wide->PixelAt(80, 40), kBlackPixel);                        // centre dot, 30 across
    EXPECT_EQ(wide->PixelAt(80 - 2 * 15 - 5 + 7, 40), kBlackPixel);       // first dot left
    EXPECT_EQ(wide->PixelAt(80 + 3 * 15 + 15 + 7, 40), kBlackPixel);      // last dot right
    EXPECT_EQ(wide->PixelAt(80, 40 - 2 * 15 - 5 + 7), kBlackPixel);       // dot above
    EXPECT_EQ(wide->PixelAt(80 - 15 - 3, 40), (CanvasColor{255, 0, 0}));  // between dots
    // The centre dot's ring, grey 128 anti-aliased over the red and black around it.
    EXPECT_GT(wide->PixelAt(80 - 15, 40).g, 64);
    EXPECT_GT(wide->PixelAt(80 + 15, 40).g, 64);
    if (const char* dir = std::getenv("QV_DRAWING_DIR"))
        Save(*wide, std::string(dir) + "/DotCrossWide.png");
}

TEST_F(DrawingTest, PolygonsPolylinesCurvesAndSegments) {
    const UiPoint triangle[] = {{2, 2}, {20, 2}, {2, 20}};
    surface->FillPolygon(triangle, 3, kWhite);
    EXPECT_EQ(At(6, 6), kWhitePixel);
    EXPECT_TRUE(IsBlack(18, 18));

    const UiPoint zigzag[] = {{30, 2}, {40, 12}, {50, 2}};
    surface->DrawPolyline(zigzag, 3, kWhite);
    EXPECT_EQ(At(40, 12), kWhitePixel);
    EXPECT_EQ(At(35, 7), kWhitePixel);
    EXPECT_TRUE(IsBlack(40, 2));

    surface->FillRect({0, 0, 64, 48}, 0);
    const UiPoint one[] = {{5, 5}};
    surface->DrawSegments(one, 1, kWhite);
    surface->DrawCurve(one, 1, kWhite);
    EXPECT_TRUE(Untouched());
    const UiPoint bend[] = {{4, 30}, {20, 44}, {36, 30}};
    surface->DrawCurve(bend, 3, kWhite);
    EXPECT_GT(At(20, 44).r, 100);  // the curve goes through the middle point
    const UiPoint steps[] = {{40, 30}, {60, 30}, {60, 40}};
    surface->DrawSegments(steps, 3, 0x00FF00);
    EXPECT_EQ(At(50, 30), (CanvasColor{0, 255, 0}));
    EXPECT_EQ(At(60, 35), (CanvasColor{0, 255, 0}));
    EXPECT_TRUE(IsBlack(50, 35));
}

TEST_F(DrawingTest, SkinImagesAreCentredAndShrunkInsideTheMargin) {
    // 20 x 10 into 16 x 16 with margin 2: 12 x 6 at (2, 5).
    surface->DrawResourceImage({0, 0, 16, 16}, 10001, 2);
    EXPECT_EQ(At(2, 5), (CanvasColor{255, 0, 0}));
    EXPECT_EQ(At(13, 10), (CanvasColor{255, 0, 0}));
    EXPECT_TRUE(IsBlack(1, 7));
    EXPECT_TRUE(IsBlack(14, 7));
    EXPECT_TRUE(IsBlack(7, 4));
    EXPECT_TRUE(IsBlack(7, 11));
    // Room enough: centred at its own size.
    surface->DrawResourceImage({20, 0, 44, 20}, 10001, 2);
    EXPECT_EQ(At(22, 5), (CanvasColor{255, 0, 0}));
    EXPECT_TRUE(IsBlack(21, 5));
    EXPECT_TRUE(IsBlack(22, 4));
}

TEST_F(DrawingTest, ThirtyTwoBitBitmapsArePremultipliedAndOthersKeyedOnBlack) {
    surface->DrawResourceImage({0, 0, 2, 1}, 31001, 0);
    EXPECT_EQ(At(0, 0), (CanvasColor{100, 50, 25}));  // 200, 100, 50 at alpha 128
    EXPECT_EQ(At(1, 0), (CanvasColor{9, 19, 29}));    // 10, 20, 30 at 255: c * 255 >> 8
    surface->FillRect({0, 4, 2, 5}, kWhite);
    surface->DrawResourceImage({0, 4, 2, 5}, 31002, 0);
    EXPECT_EQ(At(0, 4), kWhitePixel);  // black is transparent
    EXPECT_EQ(At(1, 4), (CanvasColor{10, 20, 30}));
}

TEST_F(DrawingTest, MissingImagesAndMissingThemeVariantsDrawNothing) {
    surface->DrawResourceImage({0, 0, 30, 30}, 4242, 0);
    surface->SetColorTheme(1);  // 10001 becomes 11001, which the module does not hold
    surface->DrawResourceImage({0, 0, 30, 30}, 10001, 0);
    EXPECT_TRUE(Untouched());
}

TEST_F(DrawingTest, PlacementTableOfImagesInRectangles) {
    struct Case {
        int32_t w, h, rw, rh, margin;
        WinControlDC::ImagePlace place;
    } cases[] = {
        {20, 10, 16, 16, 2, {2, 5, 12, 6}},   // too wide: width fits, height follows
        {10, 20, 16, 16, 2, {5, 2, 6, 12}},   // too tall: height fits
        {8, 8, 16, 16, 2, {4, 4, 8, 8}},      // centred at its size
        {14, 14, 16, 16, 2, {2, 2, 12, 12}},  // x = y = 1 < margin: height rule
        {7, 5, 16, 16, 0, {4, 5, 7, 5}},      // odd differences round toward zero
    };
    for (const Case& c : cases) {
        const auto p = WinControlDC::PlaceImage(c.w, c.h, c.rw, c.rh, c.margin);
        EXPECT_EQ(p.x, c.place.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.place.y) << c.w << "x" << c.h;
        EXPECT_EQ(p.width, c.place.width) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.place.height) << c.w << "x" << c.h;
    }
}

TEST_F(DrawingTest, TextStaysInItsRectangleOnTheAlignedSide) {
    surface->DrawText(u"Il", 0, {0, 0, 64, 20}, kWhite, 0, false, 0, false, 0);
    surface->DrawText(u"Il", 3, {0, 24, 64, 44}, kWhite, 2, false, 0, false, 0);
    auto litIn = [&](int x0, int x1, int y0, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                lit += At(x, y).r > 100 ? 1 : 0;
        return lit;
    };
    EXPECT_GT(litIn(0, 20, 0, 20), 0);
    EXPECT_EQ(litIn(32, 64, 0, 20), 0);
    EXPECT_GT(litIn(44, 64, 24, 44), 0);
    EXPECT_EQ(litIn(0, 32, 24, 44), 0);
    EXPECT_EQ(litIn(0, 64, 20, 24), 0);
}

TEST_F(DrawingTest, NestedBuffersShowOnceAndEveryEndDrawClearsTheClip) {
    surface->BeginDraw();
    surface->BeginDraw();
    EXPECT_EQ(surface->Nesting(), 2);
    EXPECT_NE(surface->GetNativeHandle(), canvas.get());  // drawing goes to the buffer
    surface->SetClipRect({0, 0, 10, 10});
    surface->FillRect({0, 0, 64, 48}, kWhite);
    EXPECT_TRUE(Untouched());  // nothing shown yet
    surface->EndDraw();        // inner level: clip gone, still buffered
    surface->FillRect({20, 20, 30, 30}, 0x0000FF);
    EXPECT_TRUE(Untouched());
    surface->EndDraw();
    EXPECT_EQ(surface->GetNativeHandle(), canvas.get());
    EXPECT_EQ(At(5, 5), kWhitePixel);
    EXPECT_TRUE(IsBlack(15, 15));  // clipped away
    EXPECT_EQ(At(25, 25), (CanvasColor{255, 0, 0}));
    surface->FillRect({40, 40, 50, 48}, kWhite);  // the target's clip is gone too
    EXPECT_EQ(At(45, 45), kWhitePixel);
}

// A later pass over a canvas of the same size draws into the buffer of the one before,
// which starts again as a copy of the target and without the clip the earlier pass left.
TEST_F(DrawingTest, ALaterPassOfTheSameSizeTakesTheKeptBufferAsACopyOfTheTarget) {
    surface->BeginDraw();
    const qv::platform::Canvas* first = surface->GetNativeHandle();
    surface->SetClipRect({0, 0, 10, 10});
    surface->FillRect({0, 0, 64, 48}, kWhite);
    surface->EndDraw();
    // Drawn on the target between the passes.
    canvas->FillRect(30, 30, 40, 40, {0, 0, 255});

    WinControlDC later(nullptr, canvas.get());
    later.BeginDraw();
    EXPECT_EQ(later.GetNativeHandle(), first);
    later.FillRect({50, 0, 64, 48}, 0x00FF00);  // the earlier clip would leave it out
    EXPECT_EQ(At(55, 5), kBlackPixel);          // not shown before the end
    later.EndDraw();
    EXPECT_EQ(At(5, 5), kWhitePixel);
    EXPECT_TRUE(IsBlack(15, 15));
    EXPECT_EQ(At(35, 35), (CanvasColor{0, 0, 255}));
    EXPECT_EQ(At(55, 5), (CanvasColor{0, 255, 0}));

    // A canvas of another size gets a buffer of its own.
    auto other = qv::platform::Canvas::Create(32, 24);
    WinControlDC elsewhere(nullptr, other.get());
    elsewhere.BeginDraw();
    EXPECT_EQ(elsewhere.GetNativeHandle()->Width(), 32);
    elsewhere.EndDraw();
}

// What a pass shows on its target: the drawing made on a copy of what the target showed,
// put back within the target's clip. Each pass is checked against exactly that, made by
// hand, after an earlier pass over all of the window left its buffer behind: passes over all
// of their buffer or part of it, none, clipped ones, onto clipped and B, G, R targets.
TEST_F(DrawingTest, APassShowsItsDrawingOverWhatTheTargetShowedWithinTheTargetsClip) {
    enum class Pass { kWhole, kPart, kNothing, kWholeInClip, kTranslucent };
    struct Case {
        qv::platform::CanvasFormat format;
        bool targetClipped;
        Pass pass;
    };
    using qv::platform::CanvasFormat;
    const Case cases[] = {
        {CanvasFormat::kRgb32, false, Pass::kWhole},
        {CanvasFormat::kRgb32, false, Pass::kPart},
        {CanvasFormat::kRgb32, false, Pass::kNothing},
        {CanvasFormat::kRgb32, false, Pass::kWholeInClip},
        {CanvasFormat::kRgb32, false, Pass::kTranslucent},
        {CanvasFormat::kRgb32, true, Pass::kWhole},
        {CanvasFormat::kRgb32, true, Pass::kPart},
        {CanvasFormat::kBgr24, false, Pass::kWhole},
        {CanvasFormat::kBgr24, false, Pass::kPart},
    };
    auto draw = [](WinControlDC& dc, Pass pass) {
        switch (pass) {
            case Pass::kWhole:
                dc.FillRect({0, 0, 64, 48}, 0x204060);
                dc.DrawLine({3, 3}, {40, 30}, kWhite);
                break;
            case Pass::kPart:
                dc.FillRect({10, 10, 30, 20}, 0x0000FF);
                dc.DrawText(u"Il", 0, {0, 20, 64, 40}, kWhite, 0, false, 0, false, 0);
                break;
            case Pass::kNothing:
                break;
            case Pass::kWholeInClip:
                dc.SetClipRect({5, 5, 60, 40});
                dc.FillRect({0, 0, 64, 48}, 0x00FF00);
                break;
            case Pass::kTranslucent:
                dc.FillRectAlpha({0, 0, 64, 48}, 0xFFFFFF, 100);
                break;
        }
    };
    for (const Case& c : cases) {
        auto target = qv::platform::Canvas::Create(64, 48, c.format);
        // The pass before, over all of the window, and what was drawn on the window since.
        WinControlDC earlier(nullptr, target.get());
        earlier.BeginDraw();
        earlier.FillRect({0, 0, 64, 48}, 0x808080);
        earlier.EndDraw();
        target->FillRect(0, 0, 64, 24, {30, 60, 90});
        target->StrokeLine(0, 47, 63, 0, {250, 10, 10}, true);

        auto copy = qv::platform::Canvas::Create(64, 48);
        copy->Blit(*target, 0, 0, 64, 48, 0, 0);
        WinControlDC byHand(nullptr, copy.get());
        draw(byHand, c.pass);
        auto expected = qv::platform::Canvas::Create(64, 48, c.format);
        expected->Blit(*target, 0, 0, 64, 48, 0, 0);
        if (c.targetClipped) {
            expected->SetClip(8, 4, 50, 30);
            target->SetClip(8, 4, 50, 30);
        }
        expected->Blit(*copy, 0, 0, 64, 48, 0, 0);

        WinControlDC pass(nullptr, target.get());
        pass.BeginDraw();
        draw(pass, c.pass);
        pass.EndDraw();
        bool same = true;
        for (int y = 0; y < 48 && same; ++y)
            for (int x = 0; x < 64 && same; ++x)
                same = target->PixelAt(x, y) == expected->PixelAt(x, y);
        EXPECT_TRUE(same) << static_cast<int>(c.format) << " " << c.targetClipped << " "
                          << static_cast<int>(c.pass);
    }
}

TEST_F(DrawingTest, ClipRectanglesAreScaledToDevicePixels) {
    ScopedDisplayScale scale(2.0f, 2.0f);
    surface->ApplyDisplayScale();
    surface->SetClipRect({1, 1, 4, 4});  // device 2..8
    surface->FillRect({0, 0, 32, 24}, kWhite);
    EXPECT_TRUE(IsBlack(1, 1));
    EXPECT_EQ(At(2, 2), kWhitePixel);
    EXPECT_EQ(At(7, 7), kWhitePixel);
    EXPECT_TRUE(IsBlack(8, 8));
}

TEST_F(DrawingTest, BitmapsCopyWithoutStretchingAtTheirSizeAndStretchOtherwise) {
    UiBitmap bitmap = surface->CreateBitmap({0, 0, 4, 3});
    ASSERT_NE(bitmap, nullptr);
    surface->BeginBitmapDraw(bitmap);
    EXPECT_EQ(surface->GetNativeHandle(), bitmap);
    surface->FillRect({0, 0, 4, 3}, 0x0000FF);
    surface->FillRect({3, 0, 4, 3}, kWhite);
    surface->EndBitmapDraw({0, 0, 4, 3}, {10.0f, 10.0f, 14.0f, 13.0f});
    EXPECT_EQ(surface->GetNativeHandle(), canvas.get());
    EXPECT_EQ(At(10, 10), (CanvasColor{255, 0, 0}));
    EXPECT_EQ(At(13, 12), kWhitePixel);
    EXPECT_TRUE(IsBlack(14, 12));

    // One unit wider: stretched over 5 columns.
    surface->BeginBitmapDraw(bitmap);
    surface->EndBitmapDraw({0, 0, 4, 3}, {20.0f, 10.0f, 25.0f, 13.0f});
    EXPECT_EQ(At(24, 10), kWhitePixel);
    EXPECT_EQ(At(22, 10), (CanvasColor{255, 0, 0}));
    surface->DeleteBitmap(bitmap);
}

}  // namespace
}  // namespace qv::controls::test
