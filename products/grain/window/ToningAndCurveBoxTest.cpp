// The toning box and the curve box on the film-grain session: the mouse mapping onto the
// mid points, the values written, the gradient colours and the curve box's drawing
// geometry.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/FourCC.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/CCurveBox.h"
#include "products/grain/CToningBox.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "products/grain/tests/SessionDialog.h"
#include "ui/controls/WinControlDC.h"

namespace {

namespace ui = qv::platform;
using qv::FourCC;
using namespace kelvadi;

class BoxTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        FilmGrainApplicationTest::SetUp();
        ASSERT_TRUE(ui::EnsureWidgetApplication());  // cursors are made from images
    }
    CValue& Value(const char (&key)[5]) { return *Values().Find(FourCC(key)); }
    CToningBox* AddToningBox(int32_t width) {
        auto* box = static_cast<CToningBox*>(
            dialog.AddChildOrDelete(new CToningBox(&dialog, u"Balance", &Value("kdSm"))));
        box->SetRect({0, 0, width, 30});
        return box;
    }
    CCurveBox* AddCurveBox(int32_t size) {
        auto* box = static_cast<CCurveBox*>(
            dialog.AddChildOrDelete(new CCurveBox(&dialog, u"Tone Adjustment Curve")));
        box->SetRect({0, 0, size, size});
        return box;
    }
    kdproduct::SessionDialog dialog{&application};
};

template <typename Box>
std::unique_ptr<ui::Canvas> Render(Box& box, int32_t w, int32_t h) {
    auto canvas = ui::Canvas::Create(w, h);
    WinControlDC dc(&box, canvas.get());
    box.Paint(dc);
    return canvas;
}

TEST_F(BoxTest, ToningBoxMapsTheMiddleHalfOntoTheMidPointRange) {
    CToningBox* box = AddToningBox(404);  // (x - 2) x 400 / 400 - 200
    EXPECT_EQ(box->GetWidth(), 137);
    EXPECT_EQ(box->GetHeight(), 30);
    const std::pair<int32_t, int32_t> cases[] = {{2, -100}, {102, -100}, {152, -50}, {202, 0},
                                                 {253, 51}, {302, 100},  {402, 100}, {-30, -100},
                                                 {201, -1}, {203, 1}};
    for (const auto& [x, v] : cases)
        EXPECT_EQ(box->ValueAt(x), v) << x;
    CToningBox* standard = AddToningBox(137);  // 68 x 400 / 133 - 200 = 4.51
    EXPECT_EQ(standard->ValueAt(70), 4);
    EXPECT_EQ(AddToningBox(4)->ValueAt(3), 0);
}

TEST_F(BoxTest, ToningBoxWritesTheMidPointAtBothLevelsAndReportsDrags) {
    CToningBox* box = AddToningBox(404);
    CValue& midPoint = Value("kdSm");
    midPoint.currentLevel = 2;
    box->OnLButtonDown({152, 10});
    EXPECT_TRUE(box->IsCaptured());
    EXPECT_EQ(midPoint.values.at(2), -50);
    EXPECT_EQ(midPoint.values.at(-1), -50);
    const int afterPress = dialog.changes;
    box->OnMouseDrag({302, 10});
    EXPECT_EQ(midPoint.values.at(2), 100);
    EXPECT_EQ(dialog.changes, afterPress + 1);
    box->OnLButtonUp({252, 10});
    EXPECT_EQ(midPoint.values.at(2), 50);
    EXPECT_FALSE(box->IsCaptured());
    EXPECT_GT(dialog.changes, afterPress + 1);

    // Hovering reports only within a unit of the marker (at 2 + 400 x 250 / 400 for 50),
    // and never while disabled.
    dialog.changes = 0;
    box->OnMouseMove({254, 10});
    EXPECT_EQ(dialog.changes, 0);
    box->OnMouseMove({253, 10});
    EXPECT_EQ(dialog.changes, 1);
    box->Enable(false);
    box->OnMouseMove({252, 10});
    box->OnLButtonDown({2, 10});
    EXPECT_EQ(dialog.changes, 1);
    EXPECT_EQ(midPoint.values.at(2), 50);
}

TEST_F(BoxTest, TheWindowFillsTheBoxsCurvesFromTheSession) {
    CToningBox* box = AddToningBox(137);
    Value("kdTr").SetValue(40);
    Value("keTi").SetValue(0);
    ComputeToningCurves(box, Values());
    EXPECT_EQ(box->Curves().greenRed[0], 2230);
    EXPECT_EQ(box->Curves().greenRed[255], 0);
    EXPECT_EQ(box->Curves().blueYellow[0], 0);
    ComputeToningCurves(nullptr, Values());
}

TEST(ToningGradient, EndsAreTintedGreyAndBlack) {
    // Y = ((((v + 256) x 43812) >> 9) + 43812) / 2 x 1526; a grey component is (Y + 512) >> 10.
    const ToningCurves none;
    const std::pair<int32_t, int32_t> greys[] = {{0, 48968}, {-100, 42591}, {100, 55343}};
    for (const auto& [v, grey] : greys) {
        const ToningGradient g = ComputeToningGradient(v, none);
        EXPECT_EQ(g.left, (Colour16{grey, grey, grey})) << v;
        EXPECT_EQ(g.right, (Colour16{0, 0, 0})) << v;
    }
    ToningCurves tinted;
    tinted.greenRed[255] = 100;  // R = (50142834 + 418400 + 512) >> 10 = 49376
    tinted.blueYellow[255] = -50;
    tinted.greenRed[0] = 10;
    tinted.blueYellow[0] = 20;
    tinted.greenRed[128] = 99999;  // only the two ends are read
    ToningGradient g = ComputeToningGradient(0, tinted);
    EXPECT_EQ(g.left, (Colour16{49376, 48810, 48709}));
    EXPECT_EQ(g.right, (Colour16{41, 0, 103}));  // green -41 held at 0
    tinted.greenRed[255] = 2230;
    tinted.blueYellow[255] = -2230;
    g = ComputeToningGradient(0, tinted);
    EXPECT_EQ(g.left, (Colour16{58079, 46572, 37452}));
    tinted.greenRed[255] = 11196;  // 50142834 + 46844064 is above 65535 << 10
    EXPECT_EQ(ComputeToningGradient(0, tinted).left.red, 65535);
}

TEST_F(BoxTest, ToningBoxDrawsTheGradientWithAYellowMarkerOrangeWhenDisabled) {
    CToningBox* box = AddToningBox(137);
    Value("kdSm").SetValue(0);
    auto canvas = Render(*box, 137, 30);
    auto at = [&](int x) { return canvas->PixelAt(x, 15); };
    // Grey 191 at the left, black at the right.
    EXPECT_NEAR(at(3).r, 191, 2);
    EXPECT_NEAR(at(3).b, 191, 2);
    EXPECT_LE(at(133).r, 4);
    // The marker at 2 + 133 x 200 / 400 = 68.
    EXPECT_EQ(at(68), (ui::CanvasColor{255, 255, 0}));
    box->Enable(false);
    canvas = Render(*box, 137, 30);
    EXPECT_EQ(at(68), (ui::CanvasColor{255, 207, 0}));
}

TEST(CurveBoxGeometry, TheCurvePointsFollowTheDiagonalShiftedByTheCurve) {
    std::vector<int32_t> curve(256, 0);
    UiPoint points[11];
    // Inner area 2..122: W = H = 120, steps of 12.
    CCurveBox::CurvePoints(curve, 2, 2, 122, 122, points);
    EXPECT_EQ(points[0], (UiPoint{2, 122}));
    EXPECT_EQ(points[5], (UiPoint{62, 62}));
    EXPECT_EQ(points[10], (UiPoint{122, 2}));
    // Index 127 for k = 5: f = 120 x 51 / 255 = 24 moves the point left and up.
    curve[127] = 51;
    curve[255] = -51;
    CCurveBox::CurvePoints(curve, 2, 2, 122, 122, points);
    EXPECT_EQ(points[5], (UiPoint{38, 38}));
    EXPECT_EQ(points[10], (UiPoint{146, 26}));
    // A short curve reads as zero beyond its end.
    CCurveBox::CurvePoints(std::vector<int32_t>(10, 0), 2, 2, 122, 122, points);
    EXPECT_EQ(points[10], (UiPoint{122, 2}));
}

TEST(CurveBoxGeometry, TheHistogramAreaTakesEachColumnsTallestBin) {
    UiPoint points[256];
    // Ten columns over H = 50 (area 2..12 x 2..52).
    std::vector<uint32_t> full(256, 128);
    ASSERT_EQ(CCurveBox::HistogramPolygon(full, 2, 2, 12, 52, points), 12);
    EXPECT_EQ(points[0], (UiPoint{2, 53}));
    EXPECT_EQ(points[1], (UiPoint{3, 3}));
    EXPECT_EQ(points[2], (UiPoint{3, 3}));
    EXPECT_EQ(points[10], (UiPoint{11, 3}));
    EXPECT_EQ(points[11], (UiPoint{12, 53}));

    std::vector<uint32_t> peaks(256, 0);
    peaks[255] = 1000;  // column trunc(255 x 10 / 256) = 9
    peaks[26] = 500;    // column 1: half the height
    peaks[25] = 1;      // column 0: trunc(50 x 1 / 1000) = 0
    ASSERT_EQ(CCurveBox::HistogramPolygon(peaks, 2, 2, 12, 52, points), 12);
    EXPECT_EQ(points[1], (UiPoint{3, 53}));
    EXPECT_EQ(points[2], (UiPoint{3, 28}));
    EXPECT_EQ(points[3], (UiPoint{4, 53}));
    EXPECT_EQ(points[10], (UiPoint{11, 3}));

    // Not 256 bins: the whole area; all zero: none; wider than 254 columns: 254.
    ASSERT_EQ(CCurveBox::HistogramPolygon(std::vector<uint32_t>(3, 0), 2, 2, 12, 52, points), 12);
    EXPECT_EQ(points[5], (UiPoint{6, 3}));
    EXPECT_EQ(CCurveBox::HistogramPolygon(std::vector<uint32_t>(256, 0), 2, 2, 12, 52, points), 0);
    EXPECT_EQ(CCurveBox::HistogramPolygon(full, 0, 0, 400, 50, points), 256);
    EXPECT_EQ(points[255], (UiPoint{254, 51}));
    EXPECT_EQ(CCurveBox::HistogramPolygon(full, 5, 5, 5, 50, points), 0);
}

TEST_F(BoxTest, CurveBoxClicksAndDragsMoveTheMidPointWithinItsRange) {
    CCurveBox* box = AddCurveBox(128);
    EXPECT_EQ(box->GetWidth(), 127);
    EXPECT_EQ(box->GetHeight(), 127);
    EXPECT_EQ(box->GetContentInset(), 67);
    EXPECT_EQ(box->Histogram(), std::vector<uint32_t>(256, 128));
    EXPECT_EQ(box->Curve(), std::vector<int32_t>(256, 0));
    CValue& midPoint = Value("kdGp");
    midPoint.currentLevel = 1;
    // A press maps x x 400 / 128 - 200: the quarters and the centre.
    const std::pair<int32_t, int32_t> presses[] = {{32, -100}, {0, -100},  {64, 0},
                                                   {96, 100},  {127, 100}, {80, 50}};
    for (const auto& [x, v] : presses) {
        box->OnLButtonDown({x, 60});
        EXPECT_EQ(box->GetDragMode(), 1);
        EXPECT_EQ(midPoint.values.at(1), v) << x;
        EXPECT_EQ(midPoint.values.at(-1), v) << x;
        box->OnLButtonUp({x, 60});
        EXPECT_EQ(box->GetDragMode(), 0);
    }
    // A drag maps (x - 2) x 400 / 124 - 200, beyond the box to the limits.
    box->OnLButtonDown({64, 60});
    const int before = dialog.changes;
    const std::pair<int32_t, int32_t> drags[] = {{33, -100}, {-50, -100}, {95, 100},
                                                 {500, 100}, {64, 0},     {80, 51}};
    for (const auto& [x, v] : drags) {
        box->OnMouseDrag({x, 60});
        EXPECT_EQ(box->GetMidPoint(), v) << x;
    }
    EXPECT_EQ(dialog.changes, before + 6);
    EXPECT_TRUE(dialog.lastImmediate == false);
    box->OnLButtonUp({80, 60});
    // Idle again: moving reports but changes nothing.
    box->OnMouseDrag({10, 60});
    EXPECT_EQ(box->GetMidPoint(), 51);
}

TEST_F(BoxTest, CurveBoxDrawsHistogramMarkerAndCurveGreyedWhenDisabled) {
    CCurveBox* box = AddCurveBox(128);
    Value("kdGp").SetValue(0);
    auto canvas = Render(*box, 128, 128);
    auto grey = [&](int x, int y) { return static_cast<int>(canvas->PixelAt(x, y).g); };
    // Inside the full histogram area (between grid lines) and the marker at
    // trunc(124 x 0.5 + 2) = 64.
    EXPECT_NEAR(grey(20, 100), 0xe7, 2);
    EXPECT_NEAR(grey(64, 30), 0x8f, 8);
    // The curve's middle point lies on (64, 64) or within a unit of it.
    int darkest = 255;
    for (int y = 62; y <= 66; ++y)
        darkest = std::min(darkest, grey(64 + (64 - y), y));
    EXPECT_LE(darkest, 0x7f + 16);

    box->Histogram().assign(256, 0);
    box->Enable(false);
    canvas = Render(*box, 128, 128);
    EXPECT_NEAR(grey(20, 100), 0xd7, 2);
    darkest = 255;
    for (int y = 58; y <= 70; ++y)
        for (int x = 58; x <= 70; ++x)
            darkest = std::min(darkest, grey(x, y));
    EXPECT_GE(darkest, 0x8f - 8);  // the marker's grey is the darkest left
}

}  // namespace
