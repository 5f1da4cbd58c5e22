/*
 * Checks how a dialog's requested size and position are fitted to the real screen. Dialogs are
 * created modeless, so calls return at once and the window's screen rectangle can be read back
 * directly. Expected values are computed from the monitor's own work area, so the tests do not
 * depend on a particular resolution.
 */
#include <gtest/gtest.h>

#include "platform/ui/Monitors.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

TEST(DialogPlacementTest, ALargeDialogShrinksToTheWorkAreaButNeverBelowItsMinimum) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    TestDialog dialog(&log);
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Place", false));
    const UiRect work = dialog.GetMonitorWorkArea();
    ASSERT_GT(work.Width(), 0);
    // The zero maximum sets no limit, so the 50000 requested below is cut by the work area
    // instead.
    dialog.SetMinMaxSize(100, 80, 0, 0);
    dialog.SetSizeAndPlace(50000, 50000, true);
    ui::WindowRect outer = ui::GetWindowScreenRect(dialog.GetDialogWindow());
    EXPECT_EQ(outer.Width(), work.Width());
    EXPECT_EQ(outer.Height(), work.Height());
    EXPECT_EQ(outer.left, work.left);

    // A small dialog is centred on the work area (divisions rounding toward zero).
    dialog.SetSizeAndPlace(201, 101, true);
    outer = ui::GetWindowScreenRect(dialog.GetDialogWindow());
    EXPECT_EQ(outer.Width(), 201);
    // The odd sizes make the rounding visible: on a work area from 0 to 1920, (1920 - 201) / 2 =
    // 859.5 gives a left edge of 859.
    EXPECT_EQ(outer.left, (work.left + work.right - 201) / 2);
    EXPECT_EQ(outer.top, (work.top + work.bottom - 101) / 2);

    // The minimum wins over the work area.
    dialog.SetMinMaxSize(work.Width() + 50, 80, 0, 0);
    // Width is cut to the work area and then raised to the minimum 50 beyond it; height 10 is
    // raised to 80.
    dialog.SetSizeAndPlace(50000, 10, true);
    outer = ui::GetWindowScreenRect(dialog.GetDialogWindow());
    EXPECT_EQ(outer.Width(), work.Width() + 50);
    EXPECT_EQ(outer.Height(), 80);

    // Without placing, only the size changes.
    dialog.SetMinMaxSize(0, 0, 0, 0);
    // The minimum was cleared first, or the width of 150 below would be raised to the earlier one.
    const ui::WindowRect before = ui::GetWindowScreenRect(dialog.GetDialogWindow());
    dialog.SetSizeAndPlace(150, 90, false);
    const ui::WindowRect after = ui::GetWindowScreenRect(dialog.GetDialogWindow());
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.Width(), 150);
    EXPECT_EQ(after.Height(), 90);
    DropWaiting();
}

TEST(DialogPlacementTest, MovingOntoAMonitorHappensOnlyForPointsOnOne) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    TestDialog dialog(&log);
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Move", false));
    const ui::WindowRect monitor = ui::MonitorRect(0);
    dialog.MoveOntoMonitor(monitor.left + 10, monitor.top + 20);
    ui::WindowRect r = ui::GetWindowScreenRect(dialog.GetDialogWindow());
    EXPECT_EQ(r.left, monitor.left + 10);
    EXPECT_EQ(r.top, monitor.top + 20);
    // A point off the monitors leaves the dialog alone, so the left edge from the first move is
    // still expected.
    dialog.MoveOntoMonitor(monitor.right + 5000, monitor.top);
    r = ui::GetWindowScreenRect(dialog.GetDialogWindow());
    EXPECT_EQ(r.left, monitor.left + 10);
    DropWaiting();
}

}  // namespace
}  // namespace qv::controls::test
