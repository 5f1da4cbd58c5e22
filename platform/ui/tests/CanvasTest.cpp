/*
 * Draws on small canvases in memory and reads single pixels back to pin down edges, clipping,
 * scaling, blending, text and PNG output. Faster routes are checked against slower ones: row
 * copies and fills against the painter on an alpha canvas, and deferred copies against a canvas
 * drawn on directly. Pattern supplies sources whose neighbouring pixels differ, so a shift by one
 * shows, and FirstDifference names the first pixel that disagrees. The font table is checked at
 * the end without a canvas.
 */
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

// Each test gets a fresh 20 x 20 canvas, which starts black; many checks rely on that for the
// pixels a call must leave alone. The application is ensured before the canvas is made, and a
// fatal failure in SetUp keeps the test body from running.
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
    // Left and top are inside, right and bottom outside: columns 2 to 4 of row 3 only.
    canvas->FillRect(2, 3, 5, 4, kWhite);
    EXPECT_EQ(canvas->PixelAt(2, 3), kWhite);
    EXPECT_EQ(canvas->PixelAt(4, 3), kWhite);
    EXPECT_EQ(canvas->PixelAt(5, 3), kBlack);
    EXPECT_EQ(canvas->PixelAt(1, 3), kBlack);
    EXPECT_EQ(canvas->PixelAt(2, 4), kBlack);

    canvas->SetWorldScale(2.0f, 2.0f);
    // The scale doubles the edges to 10 and 12, and the right and bottom edges stay exclusive.
    canvas->FillRect(5, 5, 6, 6, CanvasColor{9, 8, 7});  // device 10..11
    EXPECT_EQ(canvas->PixelAt(10, 10), (CanvasColor{9, 8, 7}));
    EXPECT_EQ(canvas->PixelAt(11, 11), (CanvasColor{9, 8, 7}));
    EXPECT_EQ(canvas->PixelAt(12, 11), kBlack);
}

TEST_F(CanvasTest, OneWideLinesLieOnTheirPixelColumnOrRow) {
    // The last argument differs between the two lines, and both must still colour exactly one
    // column or row with no spill to either side. The pixels read lie well inside each line, so
    // its end points are not pinned down.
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
    // The clip's edges follow the same rule as a fill's: 5 to 9 can be drawn on, 10 cannot.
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
    // The bounds are loose because the end colours lie on the edges, not on pixel centres. The
    // centre of row 0 is 0.5 / 10 = 5% of the way down, which leaves red at about 242.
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
    // Source x, y, width and height come first, then the target position. With the scale applied
    // the pixels would land at 12, 12 instead of 4, 4.
    canvas->Blit(*source, 0, 0, 2, 1, 4, 4);
    EXPECT_EQ(canvas->PixelAt(4, 4), (CanvasColor{10, 20, 30}));
    EXPECT_EQ(canvas->PixelAt(5, 4), (CanvasColor{40, 50, 60}));
    // Two source pixels stretched over four columns give columns 0 and 1 to the first and 2 and 3
    // to the second, with no mixed colour between. The one source row fills rows 10 and 11.
    canvas->StretchBlit(*source, 0, 0, 2, 1, 0, 10, 4, 2);
    EXPECT_EQ(canvas->PixelAt(1, 11), (CanvasColor{10, 20, 30}));
    EXPECT_EQ(canvas->PixelAt(2, 10), (CanvasColor{40, 50, 60}));
    EXPECT_EQ(canvas->PixelAt(4, 10), kBlack);
}

TEST_F(CanvasTest, ImagesBlendStraightPremultipliedOrBlackKeyed) {
    auto image = CanvasImage::Create(1, 1);
    image->SetPixel(0, 0, CanvasColor{200, 100, 50, 128});
    image->PremultiplyAlpha();
    // Each colour is multiplied by 128 / 255: 200 becomes 100.4, stored as 100, and likewise 100
    // becomes 50 and 50 becomes 25. The alpha itself stays.
    EXPECT_EQ(image->PixelAt(0, 0), (CanvasColor{100, 50, 25, 128}));
    // Premultiplied colours are added to what is left of the background. Here that is black, so
    // they arrive unchanged; a second multiplication by alpha would give about 50, 25, 13.
    canvas->DrawImage(*image, 0, 0, 1, 1, ImageBlend::kPremultipliedAlpha);
    EXPECT_EQ(canvas->PixelAt(0, 0), (CanvasColor{100, 50, 25}));

    auto keyed = CanvasImage::Create(2, 1);
    // The alphas are set against the expected result on purpose: opaque black must be left out and
    // a colour with alpha 0 must be drawn, so only the colour decides.
    keyed->SetPixel(0, 0, CanvasColor{0, 0, 0, 255});
    keyed->SetPixel(1, 0, CanvasColor{1, 2, 3, 0});
    canvas->FillRect(0, 5, 2, 6, kWhite);
    canvas->DrawImage(*keyed, 0, 5, 2, 6, ImageBlend::kBlackTransparent);
    EXPECT_EQ(canvas->PixelAt(0, 5), kWhite);
    EXPECT_EQ(canvas->PixelAt(1, 5), (CanvasColor{1, 2, 3}));
}

TEST_F(CanvasTest, TextIsDrawnInItsColourAndMeasuredInWorldUnits) {
    UiFont font(u"Trebuchet MS", 12, 700);
    // The requested face is replaced through the font table, so the text is drawn in the mapped
    // family.
    EXPECT_EQ(font.Family(), "DejaVu Sans");
    auto wide = Canvas::Create(100, 20);
    wide->DrawText(u"WWW", font, 0, 0, 100, 20, kWhite, {});
    // Counts pixels more than half lit, so that faint antialiased edges alone do not pass for
    // text. No exact glyph shape is expected.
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
    // The width has room for one group of three letters but not for both, so the text must break
    // at the space and take at least two lines.
    const Canvas::TextSize wrapped = wide->MeasureText(u"WWW WWW", font, true, three.width + 2);
    EXPECT_GE(wrapped.height, 2 * one.height);
}

TEST_F(CanvasTest, AlphaCanvasesStartClearAndKeepTheirAlphaThroughPng) {
    // Unlike the opaque canvases, which start black, this format starts fully transparent.
    auto clear = Canvas::Create(4, 2, CanvasFormat::kArgb32);
    EXPECT_EQ(clear->Format(), CanvasFormat::kArgb32);
    EXPECT_EQ(clear->PixelAt(0, 0), (CanvasColor{0, 0, 0, 0}));
    clear->FillRect(0, 0, 2, 2, CanvasColor{10, 20, 30, 255});
    const std::string path = ::testing::TempDir() + "/canvas-alpha.png";
    ASSERT_TRUE(clear->SavePng(path));
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(4096);
    // The buffer is cut to the number of bytes read, so the decoder gets the file's content
    // without a tail of zeros. A 4 x 2 picture fits easily in 4096 bytes.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    auto image = CanvasImage::DecodePng(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PixelAt(1, 1), (CanvasColor{10, 20, 30, 255}));
    // Only the alpha is compared here, since a fully transparent pixel shows no colour.
    EXPECT_EQ(image->PixelAt(3, 1).a, 0);
}

// A canvas whose neighbouring pixels all differ: (x, y, x + y + 1), low bytes.
std::unique_ptr<Canvas> Pattern(int width, int height, CanvasFormat format) {
    auto pattern = Canvas::Create(width, height, format);
    const int pixelBytes = format == CanvasFormat::kBgr24 ? 3 : 4;
    for (int y = 0; y < height; ++y) {
        // The row pointer is fetched anew for each y and not carried on from the previous row, as
        // rows may end in padding. Bytes go in as B, G, R, so pixel (5, 4) holds 10, 4, 5 and
        // reads back as colour {5, 4, 10}.
        uint8_t* row = pattern->Row(y);
        for (int x = 0; x < width; ++x, row += pixelBytes) {
            row[0] = static_cast<uint8_t>(x + y + 1);
            row[1] = static_cast<uint8_t>(y);
            row[2] = static_cast<uint8_t>(x);
            // Full alpha makes an alpha canvas hold the same opaque picture as the other formats,
            // so that blending it replaces what lies beneath.
            if (pixelBytes == 4)
                row[3] = 255;
        }
    }
    return pattern;
}

// The first pixel where two canvases differ, as text; empty when they agree.
std::string FirstDifference(const Canvas& a, const Canvas& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return "sizes differ";
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const CanvasColor p = a.PixelAt(x, y), q = b.PixelAt(x, y);
            // Alpha is left out of the comparison, because an opaque canvas is compared with an
            // alpha one.
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return "at " + std::to_string(x) + ", " + std::to_string(y);
        }
    return {};
}

// Unstretched blits between opaque 32-bit or B, G, R canvases and large opaque fills with
// whole-pixel edges are row copies and row fills; alpha canvases still go through the
// painter. Both must give the same pixels, wherever the rectangles fall; the large cases are
// cut into bands for several threads.
TEST_F(CanvasTest, RowCopiesAndRowFillsGiveThePaintersPixels) {
    // The source rectangle comes first, then the target position. Besides plain copies, the cases
    // start before the source or run past its edge (7 + 10 is more than 12), hang over each side
    // of the target, or miss source or target altogether.
    struct Blit {
        int x, y, width, height, dx, dy;
        bool clipped;
        bool large;  // a 700 x 520 source onto 640 x 480, else 12 x 9 onto 16 x 16
    } blits[] = {
        {0, 0, 12, 9, 0, 0, false, false},    {2, 3, 5, 4, 6, 1, false, false},
        {-3, -2, 8, 6, 4, 4, false, false},   {7, 5, 10, 10, 1, 2, false, false},
        {0, 0, 12, 9, -5, -4, false, false},  {0, 0, 12, 9, 10, 14, false, false},
        {1, 1, 10, 7, 2, 3, true, false},     {0, 0, 12, 9, 30, 30, false, false},
        {20, 0, 4, 4, 0, 0, false, false},    {0, 0, 700, 520, 0, 0, false, true},
        {5, 9, 690, 500, -7, 3, false, true}, {0, 0, 700, 520, 0, 0, true, true},
    };
    for (const CanvasFormat format : {CanvasFormat::kRgb32, CanvasFormat::kBgr24}) {
        for (const Blit& b : blits) {
            const auto source = Pattern(b.large ? 700 : 12, b.large ? 520 : 9, format);
            // The painter's side needs the same picture in the alpha format, so that this blit
            // does not take the row copy.
            const auto alphaSource =
                Pattern(b.large ? 700 : 12, b.large ? 520 : 9, CanvasFormat::kArgb32);
            const int width = b.large ? 640 : 16, height = b.large ? 480 : 16;
            auto rows = Canvas::Create(width, height, format);
            auto painted = Canvas::Create(width, height, CanvasFormat::kArgb32);
            // The alpha canvas starts transparent and the other black; the fill gives both the
            // same opaque ground, which must still show wherever the blit does not reach.
            painted->FillRect(0, 0, width, height, kBlack);
            for (Canvas* target : {rows.get(), painted.get()}) {
                if (b.clipped)
                    target->SetClip(3, 2, 9, 8);
                target->Blit(target == rows.get() ? *source : *alphaSource, b.x, b.y, b.width,
                             b.height, b.dx, b.dy);
            }
            EXPECT_EQ(FirstDifference(*rows, *painted), "")
                << b.x << ", " << b.y << " to " << b.dx << ", " << b.dy;
        }
    }
    // Edges in world units and their scale. Among the cases are fractional device edges (2.5, and
    // 1 x 1.5), a rectangle without width (5 to 5), one with its sides exchanged (9 to 3) and ones
    // reaching past the canvas. For each, the two routes have to agree on what is covered.
    struct Fill {
        float left, top, right, bottom, scale;
        bool clipped;
    } fills[] = {
        {2, 3, 9, 7, 1, false},      {-4, -4, 30, 30, 1, false}, {1, 1, 4, 3, 2, false},
        {2.5f, 1, 9, 4, 1, false},   {1, 1, 5, 5, 1.5f, false},  {0, 0, 16, 16, 1, true},
        {5, 5, 5, 9, 1, false},      {9, 2, 3, 8, 1, false},     {20, 20, 30, 30, 1, false},
        {-1, 3, 700, 470, 1, false}, {1, 2, 300, 230, 2, false},
    };
    for (const Fill& f : fills) {
        auto rows = Canvas::Create(640, 480);
        auto painted = Canvas::Create(640, 480, CanvasFormat::kArgb32);
        painted->FillRect(0, 0, 640, 480, kBlack);
        for (Canvas* target : {rows.get(), painted.get()}) {
            target->SetWorldScale(f.scale, f.scale);
            // The one clipped case has scale 1, so it does not matter here that the scale is set
            // before the clip.
            if (f.clipped)
                target->SetClip(3, 2, 9, 8);
            target->FillRect(f.left, f.top, f.right, f.bottom, CanvasColor{200, 120, 40});
        }
        EXPECT_EQ(FirstDifference(*rows, *painted), "") << f.left << ", " << f.top;
    }
}

// A later copy shows the source's pixels as they were when it was asked for, whatever is
// drawn first and whenever the source changes or goes; a fill over all of it leaves nothing
// of them.
TEST_F(CanvasTest, ALaterCopyShowsTheSourceAsItWasWhenAskedFor) {
    const CanvasColor red{255, 0, 0}, green{0, 255, 0};
    // What happens between asking for the copy and reading it. Each value stands for a way in
    // which a copy still owed could be lost, taken too late or wrongly skipped.
    enum class Then {
        kRead,
        kSourceDrawnOn,
        kSourceGone,
        kFilledWhole,
        kFilledShortOfTheBottom,
        kFilledShortOfTheLeft,
        kFilledWholeInClip,
        kFilledWholeTranslucent,
        kRowWritten,
        kSwappedWithSource,
    };
    for (const Then then :
         {Then::kRead, Then::kSourceDrawnOn, Then::kSourceGone, Then::kFilledWhole,
          Then::kFilledShortOfTheBottom, Then::kFilledShortOfTheLeft, Then::kFilledWholeInClip,
          Then::kFilledWholeTranslucent, Then::kRowWritten, Then::kSwappedWithSource}) {
        auto source = Pattern(8, 6, CanvasFormat::kRgb32);
        // A separate canvas with the same pattern, so that the expected pixels do not depend on a
        // source that is changed or destroyed below.
        const auto original = Pattern(8, 6, CanvasFormat::kRgb32);
        auto copy = Canvas::Create(8, 6);
        // Green occurs in neither the pattern nor the later fills, so any of it in the result
        // means that the owed copy was dropped.
        copy->FillRect(0, 0, 8, 6, green);
        copy->CopyPixelsLater(*source);
        // Already holds the source's pixels and gets the same drawing as the copy, which gives the
        // result of copying at once.
        auto expected = Pattern(8, 6, CanvasFormat::kRgb32);
        switch (then) {
            case Then::kRead:
                break;
            case Then::kSourceDrawnOn:
                source->FillRect(0, 0, 8, 6, red);
                // A write through the row pointer follows the fill, so the copy must keep the old
                // pixels against both ways of changing the source.
                source->Row(0)[0] = 7;
                break;
            case Then::kSourceGone:
                source.reset();
                break;
            case Then::kFilledWhole:
                // The edges lie outside the canvas on the left and right; the whole of it is still
                // covered, and nothing of the source may remain.
                copy->FillRect(-1, 0, 9, 6, red);
                expected->FillRect(0, 0, 8, 6, red);
                break;
            case Then::kFilledShortOfTheBottom:
                // Row 5 is not covered and must still show the source.
                copy->FillRect(0, 0, 8, 5, red);
                expected->FillRect(0, 0, 8, 5, red);
                break;
            case Then::kFilledShortOfTheLeft:
                // Column 0 is only half covered, so its result depends on the source's pixels
                // beneath the fill.
                copy->FillRect(0.5f, 0, 8, 6, red);
                expected->FillRect(0.5f, 0, 8, 6, red);
                break;
            case Then::kFilledWholeInClip:
                // The rectangle covers the canvas but the clip holds back row 0 and column 0,
                // which must show the source. A test of the rectangle alone would wrongly take
                // this for a full cover.
                copy->SetClip(1, 1, 8, 6);
                copy->FillRect(0, 0, 8, 6, red);
                expected->SetClip(1, 1, 8, 6);
                expected->FillRect(0, 0, 8, 6, red);
                break;
            case Then::kFilledWholeTranslucent:
                // Every pixel is covered, yet each one mixes with what lies beneath, so the
                // source's pixels are needed first.
                copy->FillRect(0, 0, 8, 6, CanvasColor{255, 0, 0, 128});
                expected->FillRect(0, 0, 8, 6, CanvasColor{255, 0, 0, 128});
                break;
            case Then::kRowWritten:
                // One byte is changed through the row pointer. The other pixels must already be
                // the source's when the pointer is handed out.
                copy->Row(2)[0] = 9;
                expected->Row(2)[0] = 9;
                break;
            case Then::kSwappedWithSource:
                // Both stand for the source's pixels: the exchange leaves both as they are.
                ASSERT_TRUE(copy->SwapPixels(*source));
                EXPECT_EQ(FirstDifference(*source, *original), "");
                break;
        }
        EXPECT_EQ(FirstDifference(*copy, *expected), "") << static_cast<int>(then);
        // Making good the copy must not disturb the source either. The check is left out where the
        // source is gone or was itself drawn on.
        if (source != nullptr && then != Then::kSourceDrawnOn)
            EXPECT_EQ(FirstDifference(*source, *original), "") << static_cast<int>(then);
    }
}

TEST_F(CanvasTest, LaterCopiesChainAndOtherSizesOrFormatsOrClippedCanvasesCopyAtOnce) {
    const CanvasColor red{255, 0, 0};
    // A copy of a copy: the first still owes its pixels when the second is asked for.
    auto source = Pattern(8, 6, CanvasFormat::kRgb32);
    auto first = Canvas::Create(8, 6);
    auto second = Canvas::Create(8, 6);
    first->CopyPixelsLater(*source);
    second->CopyPixelsLater(*first);
    // Changing the source now must leave the pattern in both copies: second depends on first,
    // which itself still waits for source.
    source->FillRect(0, 0, 8, 6, red);
    // Covers columns 0 to 3 only, so first must show red at 3 and the pattern at 4, while second
    // keeps the pattern throughout.
    first->FillRect(0, 0, 4, 6, red);
    const auto original = Pattern(8, 6, CanvasFormat::kRgb32);
    EXPECT_EQ(FirstDifference(*second, *original), "");
    EXPECT_EQ(first->PixelAt(3, 0), red);
    EXPECT_EQ(first->PixelAt(4, 0), original->PixelAt(4, 0));
    // Two copies asked of one source both get its pixels.
    auto other = Canvas::Create(8, 6);
    auto third = Canvas::Create(8, 6);
    // Second already holds pixels from the earlier chain; a new request replaces them.
    second->CopyPixelsLater(*original);
    third->CopyPixelsLater(*original);
    EXPECT_EQ(FirstDifference(*second, *original), "");
    EXPECT_EQ(FirstDifference(*third, *original), "");
    // Another format, another size or a clip: copied at once, as a blit does it.
    auto bgr = Canvas::Create(8, 6, CanvasFormat::kBgr24);
    bgr->CopyPixelsLater(*original);
    EXPECT_EQ(FirstDifference(*bgr, *original), "");
    // A smaller target gets the top left part at its own size, not a shrunken picture: its last
    // pixel (3, 2) equals the source's (3, 2).
    auto small = Canvas::Create(4, 3);
    small->CopyPixelsLater(*original);
    EXPECT_EQ(small->PixelAt(3, 2), original->PixelAt(3, 2));
    // The clip ends before column 4, so column 3 receives the copy and column 4 stays black.
    other->SetClip(0, 0, 4, 6);
    other->CopyPixelsLater(*original);
    EXPECT_EQ(other->PixelAt(3, 0), original->PixelAt(3, 0));
    EXPECT_EQ(other->PixelAt(4, 0), kBlack);
}

TEST_F(CanvasTest, SwappedCanvasesTradeTheirPixelsButNotTheirClipsOrScales) {
    auto a = Pattern(8, 6, CanvasFormat::kRgb32);
    auto b = Canvas::Create(8, 6);
    b->FillRect(0, 0, 8, 6, kWhite);
    a->SetWorldScale(2, 2);
    // Set after the white fill, which would otherwise reach only the 2 x 2 corner. Pixel (5, 4),
    // read after the exchange, lies outside this clip, so the clip must not limit the exchange.
    b->SetClip(0, 0, 2, 2);
    ASSERT_TRUE(a->SwapPixels(*b));
    EXPECT_EQ(a->PixelAt(5, 4), kWhite);
    EXPECT_EQ(b->PixelAt(5, 4), (CanvasColor{5, 4, 10}));
    EXPECT_FLOAT_EQ(a->WorldScaleX(), 2.0f);
    EXPECT_FALSE(a->IsClipped());
    EXPECT_TRUE(b->IsClipped());
    auto wider = Canvas::Create(9, 6);
    auto bgr = Canvas::Create(8, 6, CanvasFormat::kBgr24);
    // Canvases trade pixels only when size and format agree. A refused exchange returns false and
    // leaves both sides as they were.
    EXPECT_FALSE(a->SwapPixels(*wider));
    EXPECT_FALSE(a->SwapPixels(*bgr));
    EXPECT_EQ(a->PixelAt(5, 4), kWhite);
    EXPECT_EQ(wider->PixelAt(5, 4), kBlack);
}

TEST(FontTableTest, KnownFacesMapToTheirDejaVuFamilyAndOthersToSans) {
    // Faces match whatever their case, and an unknown or empty name falls back to the sans family
    // instead of failing.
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
