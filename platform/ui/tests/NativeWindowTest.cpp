/*
 * Creates real windows and checks painting, coordinates, lifetime and activation through the
 * handle functions. Windows draw through a FillHandler, so a pixel's colour tells which window
 * painted it. Painting and activation can arrive later through the event loop, so the tests pump
 * events until a condition holds or a time limit ends the wait. Handles are also used after their
 * window is destroyed, where each call has to be harmless.
 */
#include "platform/ui/NativeWindow.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"

namespace qv::platform {
namespace {

// Paints its window in one colour.
class FillHandler : public WindowHandler {
public:
    // The windows keep using the handler they were given, so each test declares it before its
    // windows and destroys them before it goes out of scope.
    explicit FillHandler(CanvasColor c) : color(c) {}
    void OnPaintWindow(NativeWindow*, Canvas& canvas) override {
        canvas.FillRect(0, 0, static_cast<float>(canvas.Width()),
                        static_cast<float>(canvas.Height()), color);
    }
    CanvasColor color;
};

class NativeWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureWidgetApplication()); }
};

TEST_F(NativeWindowTest, ChildWindowsPaintThroughTheirHandlerOverTheirParent) {
    FillHandler grey({50, 50, 50}), red({255, 0, 0});
    NativeWindow* top = CreateTopLevelWindow(nullptr, &grey, 100, 100, 40, 30);
    // Covers columns 10 to 17 and rows 5 to 10 of its parent, which is where the pixels below are
    // read: (17, 10) is its last pixel and (18, 10) is the parent again.
    NativeWindow* child = CreateChildWindow(top, &red, 10, 5, 8, 6, true);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(IsChildWindow(child));
    EXPECT_FALSE(IsChildWindow(top));
    EXPECT_EQ(ParentWindow(child), top);
    EXPECT_EQ(GetWindowClientRect(child), (WindowRect{0, 0, 8, 6}));

    // Gives a picture of the window with its children, although the window has not been shown.
    auto picture = RenderWindow(top);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(picture->PixelAt(0, 0), (CanvasColor{50, 50, 50}));
    EXPECT_EQ(picture->PixelAt(10, 5), (CanvasColor{255, 0, 0}));
    EXPECT_EQ(picture->PixelAt(17, 10), (CanvasColor{255, 0, 0}));
    EXPECT_EQ(picture->PixelAt(18, 10), (CanvasColor{50, 50, 50}));

    SetWindowGeometry(child, 0, 0, 4, 4);
    // A hidden child is left out of the next picture, so the parent's grey appears where red was.
    ShowWindow(child, false);
    picture = RenderWindow(top);
    EXPECT_EQ(picture->PixelAt(10, 5), (CanvasColor{50, 50, 50}));
    DestroyWindow(top);
}

TEST_F(NativeWindowTest, ScreenRectanglesAndPointConversionsAgree) {
    FillHandler grey({0, 0, 0});
    NativeWindow* top = CreateTopLevelWindow(nullptr, &grey, 100, 100, 60, 40);
    NativeWindow* child = CreateChildWindow(top, &grey, 7, 9, 10, 12, true);
    ShowWindow(top, true);
    const WindowRect topRect = GetWindowScreenRect(top);
    const WindowRect childRect = GetWindowScreenRect(child);
    // The child's position counts from the parent's client area. Its screen position is therefore
    // compared with this point and not with topRect, which may include a frame.
    const WindowPoint origin = ClientToScreen(top, {0, 0});
    EXPECT_EQ(childRect.left, origin.x + 7);
    EXPECT_EQ(childRect.top, origin.y + 9);
    EXPECT_EQ(childRect.Width(), 10);
    EXPECT_EQ(childRect.Height(), 12);
    // The size asked for is a lower bound, since a frame can add to it.
    EXPECT_GE(topRect.Width(), 60);
    // The way back: a point 3 right of and 4 below the child's corner on the screen is (3, 4)
    // inside the child.
    EXPECT_EQ(ScreenToClient(child, {childRect.left + 3, childRect.top + 4}), (WindowPoint{3, 4}));
    DestroyWindow(top);
}

TEST_F(NativeWindowTest, DestroyingAWindowEndsItsChildrenAndIgnoresStaleHandles) {
    FillHandler grey({0, 0, 0});
    NativeWindow* top = CreateTopLevelWindow(nullptr, &grey, 0, 0, 20, 20);
    NativeWindow* child = CreateChildWindow(top, &grey, 0, 0, 5, 5, true);
    // Not a child but a top-level window with top as its owner; it must end together with top all
    // the same.
    NativeWindow* owned = CreateTopLevelWindow(top, &grey, 0, 0, 20, 20);
    SetWindowText(top, u"Title");
    EXPECT_EQ(GetWindowText(top), u"Title");
    DestroyWindow(top);
    // From here on the three pointers are only handles to windows that are gone.
    EXPECT_FALSE(IsLiveWindow(top));
    EXPECT_FALSE(IsLiveWindow(child));
    EXPECT_FALSE(IsLiveWindow(owned));
    // Every call on a stale handle does nothing.
    DestroyWindow(child);
    SetWindowGeometry(child, 1, 1, 1, 1);
    EXPECT_EQ(GetWindowText(top), u"");
    EXPECT_EQ(RenderWindow(top), nullptr);
    EXPECT_EQ(CreateChildWindow(top, &grey, 0, 0, 1, 1, true), nullptr);
    test::PumpFor(std::chrono::milliseconds(20));  // lets Qt delete the widgets
}

TEST_F(NativeWindowTest, InvalidatedWindowsPaintOnALaterPassAndPaintNowAtOnce) {
    FillHandler grey({0, 0, 0});
    NativeWindow* top = CreateTopLevelWindow(nullptr, &grey, 0, 0, 20, 20);
    ShowWindow(top, true);
    // The first paint is awaited before counting begins, so that it is not mistaken for one of
    // those caused below.
    ASSERT_TRUE(test::PumpUntil([&] { return WindowPaintCount(top) > 0; },
                                std::chrono::milliseconds(2000)));
    const int before = WindowPaintCount(top);
    PaintWindowNow(top);
    // No events are processed in between, so this paint must have happened inside the call, and
    // exactly once.
    EXPECT_EQ(WindowPaintCount(top), before + 1);
    InvalidateWindow(top);
    // Invalidating only asks for a paint; the count may not move until events are processed.
    EXPECT_EQ(WindowPaintCount(top), before + 1);
    // More than one further paint is accepted, as the window system may ask for paints of its own.
    EXPECT_TRUE(test::PumpUntil([&] { return WindowPaintCount(top) > before + 1; },
                                std::chrono::milliseconds(2000)));
    DestroyWindow(top);
}

TEST_F(NativeWindowTest, BringingAWindowToTheFrontShowsItAndMakesItTheActiveOne) {
    FillHandler grey({0, 0, 0});
    NativeWindow* behind = CreateTopLevelWindow(nullptr, &grey, 50, 50, 60, 40);
    NativeWindow* other = CreateTopLevelWindow(nullptr, &grey, 90, 90, 60, 40);
    ShowWindow(other, true);
    ActivateWindow(other);
    // Activation is confirmed by the window system some time after the call. The wait ends as soon
    // as it holds and fails only after ten seconds.
    ASSERT_TRUE(test::PumpUntil([&] { return IsActiveWindow(other); }, std::chrono::seconds(10)));
    // The hidden window behind the active one comes up in its place.
    BringWindowToFront(behind);
    EXPECT_TRUE(IsWindowVisible(behind));
    EXPECT_TRUE(test::PumpUntil([&] { return IsActiveWindow(behind); }, std::chrono::seconds(10)));
    EXPECT_FALSE(IsActiveWindow(other));
    // A child window or a window that is gone is left alone.
    NativeWindow* child = CreateChildWindow(other, &grey, 0, 0, 8, 8, false);
    BringWindowToFront(child);
    EXPECT_FALSE(IsWindowVisible(child));
    DestroyWindow(other);
    // Uses the handle after its window is destroyed; the call must simply return.
    BringWindowToFront(other);
    DestroyWindow(behind);
}

}  // namespace
}  // namespace qv::platform
