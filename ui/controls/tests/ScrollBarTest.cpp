#include <gtest/gtest.h>

#include <chrono>

#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "ui/controls/CScrollableView.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// A windowless owner with a bar over its whole rectangle, on a position value.
class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui::EnsureWidgetApplication()); }
    void Make(bool horizontal, int32_t length, int32_t max, int32_t step, int32_t value) {
        position.min = 0;
        position.max = max;
        position.step = step;
        position.SetValue(value);
        owner.SetRect(horizontal ? UiRect{0, 0, length, 17} : UiRect{0, 0, 17, length});
        bar = std::make_unique<CScrollBar>(&owner, &holder, horizontal);
        bar->SetRect(owner.GetRect());
    }
    struct Parts {
        UiRect decArrow, incArrow, decPage, incPage, thumb;
    };
    Parts GetParts() {
        Parts p;
        bar->GetPartRects(p.decArrow, p.incArrow, p.decPage, p.incPage, p.thumb);
        return p;
    }
    CGenericControl owner{nullptr, nullptr};
    CValue position;
    CValueHolder holder{&position, 0};
    std::unique_ptr<CScrollBar> bar;
};

TEST_F(ScrollBarTest, TheThumbIsSizedByTheRangeAndPlacedByTheValue) {
    // A track of 166; thumb 166 x 200 / 500 = 66, at 150 x 100 / 300 = 50 into the track.
    Make(false, 200, 300, 50, 150);
    Parts p = GetParts();
    EXPECT_EQ(p.decArrow, (UiRect{0, 0, 17, 17}));
    EXPECT_EQ(p.incArrow, (UiRect{0, 183, 17, 200}));
    EXPECT_EQ(p.decPage, (UiRect{0, 17, 17, 67}));
    EXPECT_EQ(p.thumb, (UiRect{0, 67, 17, 133}));
    EXPECT_EQ(p.incPage, (UiRect{0, 133, 17, 183}));
    // Horizontal: the same along x; a huge range keeps the thumb at 8.
    Make(true, 200, 1000000, 50, 1000000);
    p = GetParts();
    EXPECT_EQ(p.thumb, (UiRect{175, 0, 183, 17}));
    EXPECT_EQ(p.incPage, (UiRect{183, 0, 183, 17}));
}

TEST_F(ScrollBarTest, AShortBarHasHalfLengthArrowsAndNoTrack) {
    Make(false, 30, 300, 50, 0);
    Parts p = GetParts();
    EXPECT_EQ(p.decArrow, (UiRect{0, 0, 17, 15}));
    EXPECT_EQ(p.incArrow, (UiRect{0, 15, 17, 30}));
    EXPECT_EQ(p.thumb, UiRect{});
    EXPECT_EQ(p.decPage, UiRect{});
    EXPECT_EQ(p.incPage, UiRect{});
}

TEST_F(ScrollBarTest, ArrowsStepAQuarterPageAndPagesAWholeOneClampedToTheRange) {
    struct Case {
        int32_t step, start;
        UiPoint press;
        int32_t expected;
    } cases[] = {
        {3, 100, {5, 190}, 101},  // a quarter of 3 is 0: one unit
        {100, 100, {5, 190}, 125}, {100, 100, {5, 5}, 75},
        {100, 100, {5, 20}, 0},                                // page up from 100 by 100
        {100, 100, {5, 180}, 200}, {100, 290, {5, 190}, 300},  // clamped at the maximum
        {100, 10, {5, 5}, 0},                                  // clamped at 0
    };
    for (const Case& c : cases) {
        Make(false, 200, 300, c.step, c.start);
        bar->OnLButtonDown(c.press);
        bar->OnLButtonUp(c.press);
        EXPECT_EQ(holder.GetValue(), c.expected) << c.step << " " << c.press.y;
        EXPECT_FALSE(bar->IsPressed());
    }
}

TEST_F(ScrollBarTest, ABarWithoutRangeIgnoresClicksAndDrawsNothing) {
    Make(false, 200, 0, 50, 0);
    bar->OnLButtonDown({5, 190});
    EXPECT_FALSE(bar->IsPressed());
    EXPECT_EQ(holder.GetValue(), 0);
    auto canvas = ui::Canvas::Create(17, 200);
    canvas->FillRect(0, 0, 17, 200, ui::CanvasColor{1, 2, 3});
    WinControlDC dc(&owner, canvas.get());
    bar->Paint(dc);
    EXPECT_EQ(canvas->PixelAt(8, 100), (ui::CanvasColor{1, 2, 3}));
    // Without a bound value the bar has no range either.
    CValueHolder unbound;
    CScrollBar loose(&owner, &unbound, false);
    loose.SetRect(owner.GetRect());
    loose.OnLButtonDown({5, 190});
    EXPECT_FALSE(loose.IsPressed());
}

TEST_F(ScrollBarTest, DraggingTheThumbKeepsTheGrabOffsetAndClampsToTheTravel) {
    Make(false, 200, 300, 50, 150);
    bar->OnLButtonDown({5, 70});  // 3 below the thumb's top at 67
    EXPECT_TRUE(bar->IsPressed());
    EXPECT_EQ(holder.GetValue(), 150);  // a thumb press does not step
    // Travel 166 - 66 = 100: the thumb's top at 17 + p gives 300 x p / 100.
    struct Step {
        int32_t y, value;
    } steps[] = {{70 + 10, 180}, {70 - 50, 0}, {20 + 25, 75}, {400, 300}};
    for (const Step& s : steps) {
        bar->OnMouseDrag({5, s.y});
        EXPECT_EQ(holder.GetValue(), s.value) << s.y;
    }
    bar->OnLButtonUp({5, 400});
    bar->OnMouseDrag({5, 20});
    EXPECT_EQ(holder.GetValue(), 300);  // released: drags no longer move it
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsAfterHalfASecondUntilReleased) {
    Make(false, 200, 300, 100, 0);
    bar->OnLButtonDown({5, 190});
    EXPECT_EQ(holder.GetValue(), 25);
    ui::test::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(holder.GetValue(), 25);
    ASSERT_TRUE(ui::test::PumpUntil([&] { return holder.GetValue() >= 75; },
                                    std::chrono::milliseconds(2000)));
    bar->OnLButtonUp({5, 190});
    const int32_t held = holder.GetValue();
    ui::test::PumpFor(std::chrono::milliseconds(250));
    EXPECT_EQ(holder.GetValue(), held);
}

TEST_F(ScrollBarTest, TheBlackThemeShadesArrowsAndColoursPagesByPressedState) {
    Make(false, 200, 300, 50, 150);
    auto canvas = ui::Canvas::Create(17, 200);
    auto paint = [&] {
        WinControlDC dc(&owner, canvas.get());
        bar->Paint(dc);
    };
    auto grey = [&](int x, int y) { return canvas->PixelAt(x, y).r; };
    paint();
    // The up arrow shades from light at its left edge to darker at its right, framed in 63.
    EXPECT_EQ(grey(0, 8), 63);
    EXPECT_GE(grey(1, 2), 250);
    EXPECT_LE(grey(15, 2), 222);
    EXPECT_GE(grey(15, 2), 214);
    EXPECT_EQ(grey(8, 40), 182);  // page areas
    EXPECT_EQ(grey(8, 150), 182);
    bar->OnLButtonDown({8, 40});  // the upper page area pressed
    paint();
    EXPECT_EQ(grey(8, 30), 63);
    EXPECT_EQ(grey(8, 150), 182);
    bar->OnLButtonUp({8, 40});
    bar->OnLButtonDown({8, 5});  // the up arrow pressed: flat 84 framed in 182
    paint();
    EXPECT_EQ(grey(0, 8), 182);
    EXPECT_EQ(grey(2, 2), 84);
    EXPECT_EQ(grey(14, 2), 84);
    bar->OnLButtonUp({8, 5});
}

// Logs the content events a derived view receives.
class LoggingView : public CScrollableView {
public:
    LoggingView() : CScrollableView(nullptr, nullptr) {}
    void OnContentLButtonDown(UiPoint, UiPoint content) override { downs.push_back(content); }
    void OnContentLButtonUp(UiPoint, UiPoint content) override { ups.push_back(content); }
    void OnContentDrag(UiPoint, UiPoint content) override { drags.push_back(content); }
    void OnContentMouseLeave() override { ++leaves; }
    void PaintScrolledContent(ControlDraw&, int32_t x, int32_t y, int32_t w, int32_t h) override {
        painted = {x, y, w, h};
    }
    std::vector<UiPoint> downs, ups, drags;
    int leaves = 0;
    UiRect painted;
};

TEST(ScrollableViewTest, BarsAppearOnlyAlongSidesTheContentExceeds) {
    struct Case {
        int32_t contentWidth, contentHeight;
        int32_t viewWidth, viewHeight, horizontalMax, verticalMax;
        UiRect horizontalBar, verticalBar;
    } cases[] = {
        {0, 150, 100, 200, 0, 0, {}, {}},
        {0, 500, 83, 200, 0, 300, {}, {83, 0, 100, 200}},
        {300, 100, 100, 183, 200, 0, {0, 183, 100, 200}, {}},
        // Both bars: each narrows the view along the other.
        {300, 500, 83, 183, 217, 317, {0, 183, 83, 200}, {83, 0, 100, 183}},
        // Content that fits the view needs no bar; a vertical bar's room makes the width
        // overflow, which then needs the horizontal bar too.
        {95, 190, 100, 200, 0, 0, {}, {}},
        {95, 210, 83, 183, 12, 27, {0, 183, 83, 200}, {83, 0, 100, 183}},
    };
    for (const Case& c : cases) {
        LoggingView view;
        view.SetRect({0, 0, 100, 200});
        view.SetContentSize(c.contentWidth, c.contentHeight);
        int32_t w = 0, h = 0;
        view.GetViewSize(w, h);
        EXPECT_EQ(w, c.viewWidth) << c.contentWidth << "x" << c.contentHeight;
        EXPECT_EQ(h, c.viewHeight) << c.contentWidth << "x" << c.contentHeight;
        EXPECT_EQ(view.HorizontalPosition().max, c.horizontalMax);
        EXPECT_EQ(view.VerticalPosition().max, c.verticalMax);
        EXPECT_EQ(view.HorizontalPosition().step, c.viewWidth);
        EXPECT_EQ(view.VerticalPosition().step, c.viewHeight);
        EXPECT_EQ(view.HorizontalBar().GetRect(), c.horizontalBar);
        EXPECT_EQ(view.VerticalBar().GetRect(), c.verticalBar);
    }
}

TEST(ScrollableViewTest, ScrollingClampsToTheRangesAndShrinkingContentPullsPositionsBack) {
    LoggingView view;
    view.SetRect({0, 0, 100, 200});
    view.ScrollTo(40, -5);
    EXPECT_EQ(view.GetScrollPos(), (UiPoint{0, 0}));  // nothing to scroll
    view.SetContentSize(300, 500);
    view.ScrollTo(40, -5);
    EXPECT_EQ(view.GetScrollPos(), (UiPoint{40, 0}));
    view.ScrollTo(1000, 1000);
    EXPECT_EQ(view.GetScrollPos(), (UiPoint{217, 317}));
    view.SetContentSize(150, 300);
    EXPECT_EQ(view.GetScrollPos(), (UiPoint{67, 117}));
    view.SetRect({0, 0, 400, 400});  // everything fits now
    EXPECT_EQ(view.GetScrollPos(), (UiPoint{0, 0}));
}

TEST(ScrollableViewTest, MouseEventsGoToTheBarUnderThePointerOrToTheContent) {
    LoggingView view;
    view.SetRect({10, 20, 110, 220});
    view.SetContentSize(0, 500);  // vertical bar at x 83..100, max 300, page 200
    view.ScrollTo(0, 100);
    // Over the content: the content point adds the scroll position.
    view.OnLButtonDown({40, 70});
    view.OnMouseDrag({45, 75});
    view.OnLButtonUp({45, 75});
    ASSERT_EQ(view.downs.size(), 1u);
    EXPECT_EQ(view.downs[0], (UiPoint{30, 150}));
    ASSERT_EQ(view.drags.size(), 1u);
    EXPECT_EQ(view.drags[0], (UiPoint{35, 155}));
    ASSERT_EQ(view.ups.size(), 1u);
    // On the bar's lower page area (window coordinates: the bar is at 93..110).
    view.OnLButtonDown({100, 200});
    EXPECT_EQ(view.GetScrollPos().y, 300);
    EXPECT_TRUE(view.VerticalBar().IsPressed());
    view.OnMouseDrag({100, 10});  // a page press does not drag
    EXPECT_EQ(view.drags.size(), 1u);
    view.OnLButtonUp({40, 70});  // released away from the bar: the bar still gets it
    EXPECT_FALSE(view.VerticalBar().IsPressed());
    EXPECT_EQ(view.ups.size(), 1u);
    view.OnMouseMove({100, 100});
    EXPECT_EQ(view.leaves, 1);
    // The hidden horizontal bar takes nothing, even at its empty rectangle's corner.
    view.OnLButtonDown({10, 20});
    EXPECT_EQ(view.downs.size(), 2u);
    view.OnLButtonUp({10, 20});
}

TEST(ScrollableViewTest, PaintHandsTheScrollPositionAndViewSizeToTheContent) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    LoggingView view;
    view.SetRect({0, 0, 100, 200});
    view.SetContentSize(300, 500);
    view.ScrollTo(5, 6);
    auto canvas = ui::Canvas::Create(100, 200);
    canvas->FillRect(0, 0, 100, 200, ui::CanvasColor{1, 2, 3});
    WinControlDC dc(&view, canvas.get());
    view.Paint(dc);
    EXPECT_EQ(view.painted, (UiRect{5, 6, 83, 183}));
    uint32_t corner;
    dc.ThemeColor9(corner);
    EXPECT_EQ(canvas->PixelAt(90, 190).r, corner & 0xFF);  // the corner between the bars
    EXPECT_EQ(canvas->PixelAt(40, 40), (ui::CanvasColor{1, 2, 3}));
}

}  // namespace
}  // namespace qv::controls::test
