/*
 * Checks controls that own native child windows, comparing what the controls report with what the
 * platform says about the same windows. A TestRoot with its own top-level window plays the dialog:
 * children are added first, Create then makes their windows, and later calls such as SetRect, Show
 * or Enable must reach those windows. Control rectangles are in unscaled units relative to the
 * root, while window rectangles are in device pixels, so the display scale sits between the two.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

class ControlWindowTest : public ::testing::Test {
protected:
    // The platform needs its widget application before a root can open a window; a failure here
    // skips the test body.
    void SetUp() override { ASSERT_TRUE(qv::platform::EnsureWidgetApplication()); }
};

TEST_F(ControlWindowTest, CreateMakesChildWindowsAndRegistersContainersAfterTheirChildren) {
    TestRoot root(nullptr, true);
    auto* group = static_cast<CGenericContainer*>(
        root.AddChildOrDelete(new CGenericContainer(&root, nullptr)));
    auto* a = static_cast<WindowedControl*>(group->AddChildOrDelete(new WindowedControl(group)));
    auto* b = static_cast<WindowedControl*>(root.AddChildOrDelete(new WindowedControl(&root)));
    root.Create(true);
    // The root already had its window, so it is not registered (a dialog never is).
    EXPECT_EQ(root.registered, (std::vector<CGenericControl*>{a, group, b}));
    EXPECT_TRUE(a->HasWindow());
    EXPECT_FALSE(group->HasWindow());
    // Ids come from the root's counter, which starts at 1000. The group has no window and takes
    // none, so b follows a directly.
    EXPECT_EQ(a->GetItemId(), 1000);
    EXPECT_EQ(b->GetItemId(), 1001);
    // The group has no window, so the child window hangs directly on the nearest ancestor that has
    // one.
    EXPECT_EQ(qv::platform::ParentWindow(a->GetWindow()), root.GetWindow());
    EXPECT_EQ(a->GetWindowedAncestor(), &root);
    // A second Create changes nothing.
    a->Create(true);
    EXPECT_EQ(a->GetItemId(), 1000);
    // A deleted control leaves the registered list.
    group->DeleteChild(0);
    EXPECT_EQ(root.registered, (std::vector<CGenericControl*>{group, b}));
}

TEST_F(ControlWindowTest, SetRectScalesEveryEdgeSoNeighboursShareTheirPixels) {
    TestRoot root(nullptr, true);
    auto* a = root.AddChildOrDelete(new WindowedControl(&root));
    auto* b = root.AddChildOrDelete(new WindowedControl(&root));
    root.Create(true);
    {
        // The scale object only sets the factors and puts 1 back at the closing brace, so every
        // scale is followed by a new SetRect.
        ScopedDisplayScale scale(1.5f, 1.5f);
        a->SetRect({10, 10, 31, 20});  // 15, 15 .. 46.5 -> 47, 30
        EXPECT_EQ(ChildDeviceRect(*a), (UiRect{15, 15, 47, 30}));
        b->SetRect({31, 10, 40, 20});
        // Both edges come from 31 * 1.5 = 46.5, rounded to 47. Rounding each edge on its own
        // leaves no gap or overlap between neighbours.
        EXPECT_EQ(ChildDeviceRect(b[0]).left, ChildDeviceRect(*a).right);
    }
    {
        // -1.25 rounds to -1, not 0; 3.75 to 4.
        ScopedDisplayScale scale(1.25f, 1.25f);
        a->SetRect({-1, 0, 3, 4});
        EXPECT_EQ(ChildDeviceRect(*a), (UiRect{-1, 0, 4, 5}));
    }
    a->SetRect({1, 2, 11, 12});
    EXPECT_EQ(ChildDeviceRect(*a), (UiRect{1, 2, 11, 12}));
}

TEST_F(ControlWindowTest, ChildWindowsOfAWindowedContainerArePlacedInsideIt) {
    // A windowed group stands at (20, 30): its child's window is placed relative to it.
    class WindowedGroup : public CGenericContainer {
    public:
        using CGenericContainer::CGenericContainer;
        // Returning a window class is what makes this group ask for a window; a plain container
        // gets none.
        const NativeWindowClassInfo* NativeWindowClass() override {
            return &kOwnerDrawnStaticClass;
        }
    };
    TestRoot root(nullptr, true);
    auto* group =
        static_cast<CGenericContainer*>(root.AddChildOrDelete(new WindowedGroup(&root, nullptr)));
    auto* inner = group->AddChildOrDelete(new WindowedControl(group));
    group->SetRect({20, 30, 120, 130});
    inner->SetRect({25, 40, 35, 50});
    root.Create(true);
    // Set again now that both windows exist. The rectangle counts from the root, so the group's
    // corner is taken off: 25 - 20 = 5 and 40 - 30 = 10.
    inner->SetRect({25, 40, 35, 50});
    EXPECT_EQ(qv::platform::ParentWindow(inner->GetWindow()), group->GetWindow());
    EXPECT_EQ(ChildDeviceRect(*inner), (UiRect{5, 10, 15, 20}));
}

TEST_F(ControlWindowTest, PaintRectAndScreenRectConvertBetweenUnitsAndPixels) {
    TestRoot root(nullptr, true);
    auto* a = root.AddChildOrDelete(new WindowedControl(&root));
    root.Create(true);
    ScopedDisplayScale scale(1.5f, 1.5f);
    a->SetRect({10, 10, 31, 20});
    // The offset is in device pixels. It moves the paint rectangle but neither the screen
    // rectangle nor the client rectangle checked below.
    a->SetPaintOffset({2, 0});
    UiRect paint;
    a->GetPaintRect(paint);
    // 32 x 15 device pixels from (2, 0) divided by 1.5: 2 / 1.5 + 0.5 -> 1, 34 / 1.5 -> 23.
    EXPECT_EQ(paint, (UiRect{1, 0, 23, 10}));
    UiRect screen;
    a->GetScreenRect(screen);
    const qv::platform::WindowPoint origin = qv::platform::ClientToScreen(root.GetWindow(), {});
    EXPECT_EQ(screen, (UiRect{origin.x + 15, origin.y + 15, origin.x + 47, origin.y + 30}));
    UiRect window;
    a->GetWindowRect(window);
    EXPECT_EQ(window, screen);
    UiRect client;
    a->GetClientRect(client);
    // With a window the client rectangle is in pixels: 47 - 15 = 32 wide and 30 - 15 = 15 high.
    EXPECT_EQ(client, (UiRect{0, 0, 32, 15}));
}

TEST_F(ControlWindowTest, OwnerDrawnWindowsPaintTheirBackgroundAndThenThemselves) {
    TestRoot root(nullptr, true);
    auto* a = static_cast<WindowedControl*>(root.AddChildOrDelete(new WindowedControl(&root)));
    a->SetRect({0, 0, 10, 10});
    root.Create(true);
    a->SetRect({5, 5, 15, 15});
    auto picture = qv::platform::RenderWindow(a->GetWindow());
    ASSERT_NE(picture, nullptr);
    // The fill 0x0000FF has red in its low byte, hence pure red here. Pixel (3, 3) counts from the
    // window's own corner, so the move to (5, 5) does not matter.
    EXPECT_EQ(picture->PixelAt(3, 3), (qv::platform::CanvasColor{255, 0, 0}));
    // Remembered instead of compared with a fixed number, since the check below only needs to know
    // that no further Paint happened.
    const int painted = a->paints;

    // With drawing disabled only the background (the root's window colour, black) shows.
    root.SetDrawingEnabled(false);
    picture = qv::platform::RenderWindow(a->GetWindow());
    EXPECT_EQ(picture->PixelAt(3, 3), (qv::platform::CanvasColor{0, 0, 0}));
    EXPECT_EQ(a->paints, painted);
    root.SetDrawingEnabled(true);

    a->Show(false);
    EXPECT_FALSE(qv::platform::IsWindowVisible(a->GetWindow()));
    a->Show(true);
    EXPECT_TRUE(qv::platform::IsWindowVisible(a->GetWindow()));
    a->Enable(false);
    EXPECT_FALSE(qv::platform::IsWindowEnabled(a->GetWindow()));
    a->SetText(u"Go");
    EXPECT_EQ(qv::platform::GetWindowText(a->GetWindow()), u"Go");
    // Only the window goes; the control stays in the tree and is deleted with the root.
    a->DestroyNativeWindow();
    EXPECT_FALSE(a->HasWindow());
}

TEST_F(ControlWindowTest, AControlThatIsNotEnabledGetsADisabledWindow) {
    TestRoot root(nullptr, true);
    auto* a = root.AddChildOrDelete(new WindowedControl(&root));
    auto* unwanted = root.AddChildOrDelete(new WindowedControl(&root));
    // Set before there is a window, so Create has to carry the disabled state over to the new one.
    a->Enable(false);
    // Overrides the window class that the control still names, so Create passes it by.
    unwanted->SetWantsWindow(false);
    root.Create(false);
    EXPECT_FALSE(qv::platform::IsWindowEnabled(a->GetWindow()));
    EXPECT_FALSE(unwanted->HasWindow());
    EXPECT_FALSE(unwanted->WantsWindow());
}

}  // namespace
}  // namespace qv::controls::test
