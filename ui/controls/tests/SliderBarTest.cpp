/*
 * Checks how slider bars turn numbers into thumb positions and mouse positions back into numbers.
 * In each test the bar works on a plain int through a value holder, so a test sets the int to move
 * the thumb and reads it to see what a press or drag did. The mouse handlers are called directly;
 * the last test alone paints, into a canvas in memory. Positions are in the owner's coordinates,
 * not counted from the bar's left edge.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "ui/controls/CSliderBar.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// A bar over a windowless owner, on an int with its own limits.
struct SliderFixture {
    SliderFixture(int32_t width, int32_t min, int32_t max, int32_t start) : value(start) {
        holder.SetOwnMin(min);
        holder.SetOwnMax(max);
        owner.SetRect({0, 0, width, 26});
    }
    CGenericControl owner{nullptr, nullptr};
    int32_t value;
    // Takes the address of value, so value must stay where it is while a bar uses it. The fixture
    // is declared before its bar for the same reason: the bar goes first.
    CValueHolder holder{&value, 0};
};

TEST(SliderBarTest, ValuesAndPositionsMapLinearlyWithHalvesRoundedUp) {
    SliderFixture f(200, 0, 100, 50);
    CSliderBar bar(&f.owner, &f.holder);
    bar.SetRect({0, 0, 200, 26});
    EXPECT_EQ(bar.ValueToPosition(), 100);
    // With 200 units for 100 steps one unit is half a step: 101 gives 50.5, hence 51, and 99 gives
    // 49.5, hence 50. Positions off the bar, -30 and 250, are held to the limits.
    struct Case {
        int32_t x, value;
    } cases[] = {{101, 51}, {100, 50}, {99, 50}, {1, 1}, {-30, 0}, {250, 100}, {200, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(bar.PositionToValue(c.x), c.value) << c.x;
    // A range around zero on a bar that does not start at 0.
    SliderFixture g(300, -100, 100, -100);
    CSliderBar shifted(&g.owner, &g.holder);
    shifted.SetRect({50, 0, 250, 26});
    EXPECT_EQ(shifted.ValueToPosition(), 50);
    g.value = 25;
    EXPECT_EQ(shifted.ValueToPosition(), 175);
    // 151 lies 101 units into the bar, and -100 + 101 * 200 / 200 = 1.
    EXPECT_EQ(shifted.PositionToValue(151), 1);
}

TEST(SliderBarTest, TheTouchBarKeepsHalfAThumbFreeAtEachEnd) {
    SliderFixture f(214, 0, 100, 0);
    CSliderBarTouch bar(&f.owner, &f.holder);
    bar.SetRect({0, 0, 214, 26});
    EXPECT_EQ(bar.ThumbWidth(), 18);
    // 214 units less 7 at either end leave 200 to map onto, so the value 50 sits at 7 + 100 = 107.
    EXPECT_EQ(bar.ValueToPosition(), 7);
    f.value = 100;
    EXPECT_EQ(bar.ValueToPosition(), 207);
    f.value = 50;
    EXPECT_EQ(bar.ValueToPosition(), 107);
    EXPECT_EQ(bar.PositionToValue(7), 0);
    EXPECT_EQ(bar.PositionToValue(0), 0);
    EXPECT_EQ(bar.PositionToValue(108), 51);  // 50.5 rounds up
    EXPECT_EQ(bar.PositionToValue(214), 100);
    bar.SetThumbSize(20);
    EXPECT_EQ(bar.ThumbWidth(), 24);
}

TEST(SliderBarTest, ARangeOfOneValuePutsTheThumbAtTheStartWithoutDividingByZero) {
    SliderFixture f(200, 5, 5, 5);
    CSliderBar bar(&f.owner, &f.holder);
    bar.SetRect({0, 0, 200, 26});
    EXPECT_EQ(bar.ValueToPosition(), 0);
    EXPECT_EQ(bar.PositionToValue(150), 5);
    CSliderBarTouch touch(&f.owner, &f.holder);
    touch.SetRect({0, 0, 200, 26});
    EXPECT_EQ(touch.ValueToPosition(), 7);
    // Both mouse calls map a position onto a range of width zero; the int keeps the one value it
    // may have.
    touch.OnLButtonDown({150, 10});
    touch.OnMouseDrag({190, 10});
    EXPECT_EQ(f.value, 5);
    // A touch bar narrower than its thumb has no length to map onto.
    SliderFixture g(10, 0, 100, 30);
    CSliderBarTouch narrow(&g.owner, &g.holder);
    narrow.SetRect({0, 0, 10, 26});
    // The ends need 7 + 7 = 14 units and the bar has 10, so the answer is the minimum, not the 30
    // the int holds.
    EXPECT_EQ(narrow.PositionToValue(5), 0);
}

TEST(SliderBarTest, APressBesideTheThumbJumpsAndOneOnItDragsWithItsOffset) {
    SliderFixture f(200, 0, 100, 50);  // thumb centre at 100, half thumb 4
    CSliderBar bar(&f.owner, &f.holder);
    bar.SetRect({0, 0, 200, 26});
    bar.OnLButtonDown({105, 10});
    EXPECT_EQ(f.value, 53);  // 52.5 rounds up
    bar.OnLButtonUp({105, 10});
    f.value = 50;
    bar.OnLButtonDown({103, 10});
    EXPECT_EQ(f.value, 50);
    bar.OnMouseDrag({123, 10});  // the thumb centre follows 3 units behind the pointer
    EXPECT_EQ(f.value, 60);
    bar.OnLButtonUp({123, 10});
    bar.OnMouseDrag({123, 10});
    EXPECT_EQ(f.value, 62);  // released: no offset any more (61.5 rounds up)
}

TEST(SliderBarTest, HitsReachHalfAThumbBeyondEitherEnd) {
    SliderFixture f(200, 0, 100, 50);
    CSliderBar bar(&f.owner, &f.holder);
    bar.SetRect({20, 0, 120, 26});
    // Half a thumb is 4, so a bar from 20 to 120 takes hits from 16 to 124, both included.
    // Downwards the edge at 26 still counts and 27 does not.
    struct Case {
        UiPoint point;
        bool hit;
    } cases[] = {{{16, 5}, true},   {{15, 5}, false},  {{124, 26}, true},
                 {{125, 5}, false}, {{50, 27}, false}, {{50, -1}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(bar.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
}

TEST(SliderBarTest, TheAutomaticFillIsLightInTheMiddleOfARangeAroundZero) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    auto render = [](int32_t min) {
        SliderFixture f(200, min, 100, min);
        CSliderBar bar(&f.owner, &f.holder);
        bar.SetRect({0, 0, 200, 26});
        auto canvas = ui::Canvas::Create(200, 26);
        WinControlDC dc(&f.owner, canvas.get());
        bar.Paint(dc);
        // The fill row is the one line at the middle, away from the thumb at the left end.
        return std::vector<int>{canvas->PixelAt(20, 13).r, canvas->PixelAt(100, 13).r,
                                canvas->PixelAt(196, 13).r};
    };
    const std::vector<int> aroundZero = render(-100);
    EXPECT_GE(aroundZero[1], 250);
    EXPECT_LT(aroundZero[0], 150);
    EXPECT_LT(aroundZero[2], 100);
    // With a minimum of 0 the same fill runs from dark at the left to light at the right instead.
    const std::vector<int> fromZero = render(0);
    EXPECT_LT(fromZero[0], 100);
    EXPECT_GT(fromZero[1], fromZero[0]);
    EXPECT_GE(fromZero[2], 240);
}

}  // namespace
}  // namespace qv::controls::test
