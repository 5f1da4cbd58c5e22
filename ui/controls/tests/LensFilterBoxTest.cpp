/*
 * Tests a hue strip that turns a mouse position into an angle from 0 to 360, stores it in a value
 * and reports to its dialog and to a linked control. A press captures the mouse and writes without
 * a report, drags write and report, and the release writes, reports and ends the drag. The fixture
 * holds the dialog, the value and the box, and its width sets the scale: the strip is four pixels
 * narrower than the box. The final test paints the box into a canvas and reads pixels back.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CLensFilterBox.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ValueTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// A box on a hue value inside a dialog that counts the value changes and drag endings.
class LensDialog : public ValueDialog {
public:
    using ValueDialog::ValueDialog;
    void OnDragEnd(bool, bool) override { ++dragEnds; }
    int dragEnds = 0;
};

struct LensFixture {
    explicit LensFixture(int32_t width = 264) {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // here is only recorded.
        EXPECT_TRUE(ui::EnsureWidgetApplication());  // cursors are made from images
        box = static_cast<CLensFilterBox*>(
            dialog.AddChildOrDelete(new CLensFilterBox(&dialog, u"Hue", &hue)));
        box->SetRect({0, 0, width, 30});
    }
    Log log;
    LensDialog dialog{&log};
    CValue hue = LabelledValue(0, 360, 0);
    CLensFilterBox* box = nullptr;
};

// Applies a cursor setter to a throwaway control and reads back the id, so the tests compare
// cursors without knowing their numbers.
int32_t CursorOf(void (CGenericControl::*setter)()) {
    CGenericControl probe(nullptr, nullptr);
    (probe.*setter)();
    return probe.GetCursorId();
}

TEST(LensFilterBoxTest, TheStripMapsTwoToTheRightEdgeMinusTwoOntoAFullTurnClamped) {
    LensFixture f;  // W - 4 = 260
    EXPECT_EQ(f.box->GetWidth(), 264);
    EXPECT_EQ(f.box->GetHeight(), 30);
    struct Case {
        int32_t x, angle;
    } cases[] = {{2, 0}, {3, 1},   {132, 180}, {262, 360}, {264, 360},
                 {1, 0}, {-40, 0}, {900, 360}, {4, 2},     {68, 91}};
    // The angle is (x - 2) * 360 / 260 rounded down, then held to 0 to 360: x = 4 gives 720 / 260,
    // so 2, and x = 68 gives 23760 / 260, so 91.
    for (const Case& c : cases)
        EXPECT_EQ(f.box->AngleAt(c.x), c.angle) << c.x;
    // A box too narrow for a strip answers 0 rather than dividing by nothing.
    LensFixture narrow(4);
    EXPECT_EQ(narrow.box->AngleAt(3), 0);
}

TEST(LensFilterBoxTest, APressWritesSilentlyEveryDragReportsAndTheReleaseEndsTheDrag) {
    // The strip is 364 - 4 = 360 pixels, so the angle is simply x - 2 and the press at 92 gives
    // 90.
    LensFixture f(364);  // one unit per degree
    // With level 3 current, a write must reach both that level's entry and the entry at -1.
    f.hue.currentLevel = 3;
    f.box->OnLButtonDown({92, 10});
    EXPECT_TRUE(f.box->IsCaptured());
    EXPECT_EQ(f.box->GetPanelValue(), 90);
    EXPECT_EQ(f.hue.values.at(3), 90);
    EXPECT_EQ(f.hue.values.at(-1), 90);
    EXPECT_EQ(f.dialog.changes, 0);
    for (int32_t x : {100, 150, 420}) {
        f.box->OnMouseDrag({x, 10});
        // At x = 420 the angle would be 418, so the last drag also checks the upper limit.
        EXPECT_EQ(f.hue.values.at(3), std::min(x - 2, 360)) << x;
    }
    EXPECT_EQ(f.dialog.changes, 3);
    EXPECT_EQ(f.dialog.dragEnds, 0);
    // The release takes its own position, here left of the strip and so 0, and counts as the
    // fourth change before the drag ends.
    f.box->OnLButtonUp({-5, 10});
    EXPECT_EQ(f.hue.values.at(3), 0);
    EXPECT_EQ(f.dialog.changes, 4);
    EXPECT_EQ(f.dialog.dragEnds, 1);
    EXPECT_FALSE(f.box->IsCaptured());
}

TEST(LensFilterBoxTest, TheLinkedControlTakesTheFocusOnThePressAndIsToldOfDrags) {
    class Linked : public CGenericControl {
    public:
        Linked() : CGenericControl(nullptr, nullptr) {}
        void TakeFocus() override { ++focus; }
        void BroadcastNotify(bool value) override { notified.push_back(value); }
        int focus = 0;
        std::vector<bool> notified;
    } linked;
    LensFixture f;
    f.box->SetLinkedControl(&linked);
    f.box->OnLButtonDown({10, 10});
    f.box->OnMouseDrag({20, 10});
    f.box->OnMouseDrag({30, 10});
    f.box->OnLButtonUp({30, 10});
    EXPECT_EQ(linked.focus, 1);
    // Two drags give two entries; neither the press nor the release notifies the linked control.
    EXPECT_EQ(linked.notified, (std::vector<bool>{false, false}));
}

TEST(LensFilterBoxTest, TheCursorShowsResizingNearTheMarkerOrWhileHeldAndNothingWhenDisabled) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());  // the probes below make cursors too
    const int32_t hand = CursorOf(&CGenericControl::SetHandCursor);
    const int32_t resize = CursorOf(&CGenericControl::SetHorzResizeCursor);
    ASSERT_NE(hand, resize);
    LensFixture f(364);
    f.hue.SetValue(100);  // marker at x - 2 = 100
    EXPECT_EQ(f.box->GetCursorId(), hand);
    struct Case {
        int32_t x, cursor;
    } cases[] = {{102, resize}, {101, resize}, {103, resize}, {100, hand}, {104, hand}};
    for (const Case& c : cases) {
        f.box->OnMouseMove({c.x, 10});
        EXPECT_EQ(f.box->GetCursorId(), c.cursor) << c.x;
    }
    f.box->Capture();
    // Far from the marker, where only the capture can explain the resize cursor.
    f.box->OnMouseMove({300, 10});
    EXPECT_EQ(f.box->GetCursorId(), resize);
    f.box->ReleaseMouse();
    f.box->OnMouseMove({300, 10});
    EXPECT_EQ(f.box->GetCursorId(), hand);

    f.box->Enable(false);
    // An enabled box would show the resize cursor here, as the marker is still at 102.
    f.box->OnMouseMove({102, 10});
    EXPECT_EQ(f.box->GetCursorId(), hand);
    f.box->OnLButtonDown({200, 10});
    EXPECT_EQ(f.hue.GetValue(-1), 100);
    EXPECT_FALSE(f.box->IsCaptured());
}

TEST(LensFilterBoxTest, ADisabledBoxLetsGoOfAMouseItHeld) {
    LensFixture f;
    f.box->OnLButtonDown({50, 10});
    f.box->Enable(false);
    f.box->OnLButtonUp({80, 10});
    EXPECT_FALSE(f.box->IsCaptured());
    // The press wrote without a report, and the release on the disabled box gives up the capture
    // without reporting either.
    EXPECT_EQ(f.dialog.changes, 0);
}

// Renders the box windowless at its own size.
std::unique_ptr<ui::Canvas> Render(CLensFilterBox& box) {
    // The size matches the fixture's default box, so canvas coordinates are box coordinates.
    auto canvas = ui::Canvas::Create(264, 30);
    WinControlDC dc(&box, canvas.get());
    box.Paint(dc);
    EXPECT_EQ(dc.Nesting(), 0);
    return canvas;
}

TEST(LensFilterBoxTest, TheStripRunsThroughTheWheelWithAWhiteMarkerGreyWhenDisabled) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    LensFixture f;
    f.hue.SetValue(180);
    auto canvas = Render(*f.box);
    // Captures the canvas pointer by reference, so after the second Render the same lambda reads
    // the new picture.
    auto at = [&](int x) { return canvas->PixelAt(x, 15); };
    // Red at the start, green at a third, blue at two thirds.
    EXPECT_GE(at(4).r, 240);
    EXPECT_LE(at(4).b, 30);
    EXPECT_GE(at(88).g, 240);
    EXPECT_LE(at(88).r, 40);
    EXPECT_GE(at(175).b, 240);
    EXPECT_LE(at(175).g, 40);
    // The marker in the middle; beside it cyan.
    int white = -1;
    for (int x = 125; x < 140; ++x)
        if (at(x) == (ui::CanvasColor{255, 255, 255}))
            white = x;
    EXPECT_NEAR(white, 131, 2);
    EXPECT_LE(at(white + 4).r, 40);

    f.box->Enable(false);
    canvas = Render(*f.box);
    // Disabling greys the marker without moving it, so the same pixel is read again.
    EXPECT_EQ(at(white), (ui::CanvasColor{207, 207, 207}));
}

}  // namespace
}  // namespace qv::controls::test
