/*
 * Drives a pop-up owned by a second top-level window through a press inside it, a press outside it
 * and a hide by code, and counts the calls of the hide callback. Sent mouse input only waits in
 * the queue, so each press takes effect when the waiting messages are dispatched.
 */
#include "platform/ui/PopupWindow.h"

#include <gtest/gtest.h>

#include "platform/ui/WidgetApplication.h"
#include "platform/ui/WindowMessages.h"

namespace qv::platform {
namespace {

// Hands every waiting message on as a loop would.
void DispatchWaiting() {
    WindowMessage message;
    while (PeekWindowMessage(message))
        DispatchWindowMessage(message);
}

TEST(PopupWindowTest, APressOutsideHidesThePopupAndEveryHideIsReported) {
    ASSERT_TRUE(EnsureWidgetApplication());
    NativeWindow* owner = CreateTopLevelWindow(nullptr, nullptr, 50, 50, 200, 150);
    NativeWindow* popup = CreateTopLevelWindow(owner, nullptr, 60, 80, 80, 40);
    int hides = 0;
    EXPECT_FALSE(IsPopupWindow(popup));
    ASSERT_TRUE(MakePopupWindow(popup, [&hides] { ++hides; }));
    EXPECT_TRUE(IsPopupWindow(popup));
    ShowWindow(owner, true);
    ShowWindow(popup, true);
    EXPECT_TRUE(IsWindowVisible(popup));
    SendMouse(popup, MouseAction::kLeftDown, {10, 10});  // inside: stays
    SendMouse(popup, MouseAction::kLeftUp, {10, 10});
    DispatchWaiting();
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(hides, 0);
    // Outside: the pop-up closes when the press is handed on.
    SendMouse(popup, MouseAction::kLeftDown, {-20, 5});
    DispatchWaiting();
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_EQ(hides, 1);
    // The callback stays registered after the first hide, so showing the same pop-up again and
    // hiding it by code raises the count from 1 to 2.
    ShowWindow(popup, true);
    ShowWindow(popup, false);  // hidden by its owner
    EXPECT_EQ(hides, 2);
    EXPECT_FALSE(MakePopupWindow(nullptr, nullptr));
    DestroyWindow(popup);
    DestroyWindow(owner);
}

}  // namespace
}  // namespace qv::platform
