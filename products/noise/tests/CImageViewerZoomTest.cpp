// The zoom group bound to the noise viewer: its buttons, slider and drop-down change the
// viewer's zoom within 10..400 %, about the pane's centre, and without a viewer nothing
// changes and the zoom reads 100.

#include "products/noise/CImageViewerZoom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/tests/NoiseApplication.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

using dusmere::CImageViewer;
using dusmere::CImageViewerZoom;
using dusmere::CImageViewerZoomDropDownBox;
using qv::controls::test::TestRoot;
using qv::filter::xImage;

// Fixture that puts a viewer and a zoom group side by side under one root without connecting them.
// A test calls Show for a picture at 100 % and Link to connect the two; leaving Link out gives the
// case without a viewer.
class CImageViewerZoomTest : public dmproduct::NoiseApplicationTest {
protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp before any control is created, and the test body is
        // then not run.
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        NoiseApplicationTest::SetUp();
        viewer = new CImageViewer(&root, u"viewer");
        root.AddChild(viewer);
        viewer->SetRect({0, 0, 1000, 600});
        zoom = new CImageViewerZoom(&root, nullptr);
        root.AddChildOrDelete(zoom);
        zoom->SetRect({0, 600, 1000, 640});
    }

    // A grey gradient of width x height on the viewer, at 100 %.
    void Show(int32_t width, int32_t height) {
        picture = std::make_unique<xImage>(application.GetDevice());
        ASSERT_TRUE(
            picture->Allocate(width, height, 0x501, 0, nullptr, true, false, 32, true, false));
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = picture->GetBuffer()->RowPointer(y);
            // x counts bytes, three to a pixel, so row 0 begins 0, 1, 2 and the values wrap to 0
            // after 255.
            for (int32_t x = 0; x < 3 * width; ++x)
                row[x] = static_cast<uint8_t>((x + y) % 256);
        }
        // The viewer gets a plain pointer; the fixture's picture member keeps the image alive
        // while the test body runs.
        ASSERT_TRUE(viewer->SetSourceImage(picture.get()));
        viewer->SetImagesShown(true);
        viewer->ZoomTo(100, nullptr, true);
    }
    // Connects both directions: the group gets the viewer it acts on, and the viewer gets the
    // group as its zoom control.
    void Link() {
        zoom->SetViewer(viewer);
        viewer->SetZoomControl(zoom);
    }
    CImageViewerZoomDropDownBox* Box() {
        // The cast is unchecked and relies on the group's combo holding this type of box.
        return static_cast<CImageViewerZoomDropDownBox*>(zoom->GetCombo()->Box());
    }
    // Calls the group's handler directly, so no mouse input or layout is involved; the button
    // pointer tells which action is meant.
    void Click(CGenericControl* button) { zoom->HandleAction(button, 0, -1); }

    TestRoot root;
    CImageViewer* viewer = nullptr;  // owned by the root
    CImageViewerZoom* zoom = nullptr;
    std::unique_ptr<xImage> picture;
};

TEST_F(CImageViewerZoomTest, TheDropDownHoldsBestFitAndSixPercentagesAndShowsTheZoom) {
    // The leading 1 is the best-fit entry, not 1 %; the other six are real percentages.
    const int32_t items[] = {1, 10, 25, 50, 100, 200, 400};
    CImageViewerZoomDropDownBox* box = Box();
    ASSERT_EQ(box->ItemCount(), 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(box->GetItemValue(i), items[i]) << i;
    EXPECT_EQ(zoom->GetDropDown(), zoom->GetCombo());
    // Asked again, as the window's viewer group does, it keeps its four controls.
    zoom->CreateControls();
    EXPECT_EQ(zoom->ChildCount(), 4);
    Show(3000, 2000);
    Link();
    viewer->ZoomTo(200, nullptr, true);
    std::u16string caption;
    // No entry was chosen here, so the caption has to come from the viewer's zoom.
    box->GetItemText(caption);
    EXPECT_EQ(caption, u"200%");
}

TEST_F(CImageViewerZoomTest, ButtonsStepTheZoomAndStopAtItsEnds) {
    Show(1000, 700);  // within one tile, so that no zoom is snapped
    Link();
    struct Step {
        bool in;
        int32_t from, to;
    };
    // Steps follow the drop-down's percentages: 25 goes down to 10, where halving would give 12.
    // At 400 and at 10 a further step changes nothing.
    const Step steps[] = {{true, 100, 200},  {true, 200, 400}, {true, 400, 400},
                          {false, 400, 200}, {false, 25, 10},  {false, 10, 10}};
    for (const Step& s : steps) {
        // Each row sets its own starting zoom, so the rows don't depend on their order.
        viewer->ZoomTo(s.from, nullptr, true);
        Click(s.in ? zoom->GetZoomInButton() : zoom->GetZoomOutButton());
        EXPECT_EQ(viewer->GetZoomPercent(), s.to) << s.in << " " << s.from;
    }
}

TEST_F(CImageViewerZoomTest, ChoosingAPercentageKeepsThePaneCentreInPlace) {
    Show(3000, 2000);
    Link();
    viewer->ZoomTo(50, nullptr, true);
    // At 50 % the picture measures 1500 x 1000, larger than the 1000 x 600 viewer, which leaves
    // room to scroll. Clamping comes before the measurement so that the centre is taken from a
    // valid position.
    viewer->SetViewOrigin({-300, -200}, false);
    viewer->ClampScrollOffset();
    const UiRect pane = viewer->FirstPaneRect();
    const UiPoint centre{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
    const UiPoint before = viewer->ScreenToImage(centre, false);
    Box()->SetValue(100);
    EXPECT_EQ(viewer->GetZoomPercent(), 100);
    const UiPoint after = viewer->ScreenToImage(centre, false);
    // The tolerance is in image pixels: at 50 % one screen pixel covers two of them.
    EXPECT_LE(std::abs(after.x - before.x), 2);
    EXPECT_LE(std::abs(after.y - before.y), 2);
}

TEST_F(CImageViewerZoomTest, BestFitOfASmallImageIsAtMostFourHundred) {
    // Filling a 1000 x 600 area would take about 666 % (600 / 90), well above the limit, so the
    // fit has to be cut to 400.
    Show(120, 90);
    Link();
    Box()->SetValue(CImageViewerZoomDropDownBox::kFitItem);
    EXPECT_EQ(viewer->GetZoomPercent(), 400);
    // After the fit the box reports the zoom reached, not the fit entry that was set.
    EXPECT_EQ(Box()->GetValue(), 400);
    EXPECT_EQ(Box()->GetFitZoom(), 400);
}

TEST_F(CImageViewerZoomTest, TheSliderFollowsTheViewerAndItsWheelZooms) {
    Show(3000, 2000);
    // Zoomed before linking, so the slider has to pick up the existing zoom when it is connected.
    viewer->ZoomTo(50, nullptr, true);
    Link();
    // (50 - 100) x 100 / 90 = -55.6, truncated.
    EXPECT_EQ(zoom->GetZoomSlider()->GetPosition(), -55);
    viewer->ZoomTo(100, nullptr, true);
    zoom->GetZoomSlider()->UpdateFromZoom();
    // The slider starts from position 0, which is 100 %. Above it, 100 positions span the 300 % up
    // to 400, hence 3 % each; below it they span only 90 %.
    zoom->GetZoomSlider()->OnMouseWheel({0, 0}, 1);
    // Position 2: 100 + 3 x 2.
    EXPECT_EQ(viewer->GetZoomPercent(), 106);
    zoom->GetZoomSlider()->OnLButtonDblClk({0, 0});
    EXPECT_EQ(viewer->GetZoomPercent(), 100);
}

TEST_F(CImageViewerZoomTest, WithoutAViewerNothingChangesAndTheZoomReadsHundred) {
    Show(3000, 2000);
    // 50 differs from the fallback of 100, so the checks below can tell an untouched viewer from a
    // group that reads its default.
    viewer->ZoomTo(50, nullptr, true);
    EXPECT_FALSE(zoom->HasZoomTarget());
    Click(zoom->GetZoomInButton());
    Click(zoom->GetZoomOutButton());
    Box()->SetValue(200);
    zoom->GetZoomSlider()->OnMouseWheel({0, 0}, 3);
    EXPECT_EQ(viewer->GetZoomPercent(), 50);
    EXPECT_EQ(zoom->GetZoomSlider()->GetZoom(), 100.0f);
    EXPECT_EQ(Box()->GetZoom(), 100);
    EXPECT_EQ(Box()->GetFitZoom(), 100);
}

}  // namespace
