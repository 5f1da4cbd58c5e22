/*
 * Sends mouse, wheel, key, close and user input to a top-level window and its child, and checks
 * the messages that come out of the queue. GetWindowMessage takes the next message, and only
 * DispatchWindowMessage hands it to the window's handler. The fixture lets Qt settle and empties
 * the queue before each test, so the first message a test reads is one it caused. Queue and quit
 * state outlive the windows, so tear-down clears both.
 */
#include "platform/ui/WindowMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <Qt>

#include <thread>
#include <vector>

#include "platform/loop/UiLoop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetApplication.h"

namespace qv::platform {
namespace {

// Notes the kinds of the dispatched messages in their order. Both windows of the fixture share one
// recorder.
class Recorder : public WindowHandler {
public:
    void OnPaintWindow(NativeWindow*, Canvas&) override {}
    void OnMessage(NativeWindow*, const WindowMessage& message) override {
        kinds.push_back(message.kind);
    }
    std::vector<MessageKind> kinds;
};

class WindowMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureWidgetApplication());
        top = CreateTopLevelWindow(nullptr, &recorder, 100, 100, 200, 100);
        // The child's place at (20, 10) in the top window enters the points that the capture test
        // expects.
        child = CreateChildWindow(top, &recorder, 20, 10, 50, 40, true);
        ShowWindow(top, true);
        Drain();
    }
    void TearDown() override {
        DestroyWindow(top);
        // A quit left pending would end the loops of the next test at once.
        ClearQuit();
        Drain();
    }
    // Lets Qt settle (showing, focus) and drops what that queued.
    static void Drain() {
        // Runs first, because handling Qt's pending events is what queues the messages. The loop
        // then takes them out without dispatching, so the recorder stays empty.
        QCoreApplication::processEvents();
        WindowMessage message;
        while (PeekWindowMessage(message)) {
        }
    }
    // The next message; the test fails when none comes.
    WindowMessage Next() {
        WindowMessage message;
        // An ASSERT cannot be used in a function that returns a value. After a failure here the
        // test goes on with whatever the message holds.
        EXPECT_TRUE(GetWindowMessage(message));
        return message;
    }
    Recorder recorder;
    NativeWindow* top = nullptr;
    NativeWindow* child = nullptr;
};

TEST_F(WindowMessagesTest, MouseInputBecomesQueuedMessagesWithScreenAndClientPoints) {
    SendMouse(child, MouseAction::kLeftDown, {5, 6});
    SendMouse(child, MouseAction::kLeftUp, {5, 6});
    SendMouse(child, MouseAction::kRightDown, {7, 8});
    // The child's real origin is asked for, so the check holds wherever the top window was placed.
    const WindowPoint origin = ClientToScreen(child, {0, 0});
    WindowMessage down = Next();
    EXPECT_EQ(down.kind, MessageKind::kLButtonDown);
    EXPECT_EQ(down.window, child);
    EXPECT_EQ(down.client, (WindowPoint{5, 6}));
    EXPECT_EQ(down.screen, (WindowPoint{origin.x + 5, origin.y + 6}));
    EXPECT_EQ(Next().kind, MessageKind::kLButtonUp);
    const WindowMessage right = Next();
    EXPECT_EQ(right.kind, MessageKind::kRButtonDown);
    EXPECT_EQ(GetCursorScreenPos(), right.screen);
    // Nothing reached the handler yet: messages are dispatched by the loop.
    EXPECT_TRUE(recorder.kinds.empty());
    DispatchWindowMessage(right);
    EXPECT_EQ(recorder.kinds, (std::vector<MessageKind>{MessageKind::kRButtonDown}));
}

TEST_F(WindowMessagesTest, TheCaptureWindowReceivesEveryMouseMessage) {
    SetMouseCapture(top);
    SendMouse(child, MouseAction::kMove, {1, 2});
    const WindowMessage move = Next();
    EXPECT_EQ(move.window, top);
    // The point is given relative to the capturing window: the child's offset (20, 10) plus (1, 2)
    // makes (21, 12).
    EXPECT_EQ(move.client, (WindowPoint{21, 12}));
    ReleaseMouseCapture();
    // Releasing the capture queues a message of its own, which has to be read before the next
    // move.
    EXPECT_EQ(Next().kind, MessageKind::kCaptureChanged);
    SendMouse(child, MouseAction::kMove, {1, 2});
    EXPECT_EQ(Next().window, child);
}

TEST_F(WindowMessagesTest, FineWheelsAddUpToWholeSteps) {
    // Small turns are summed: after 60 and 90 nothing is queued, and the third send completes 120
    // and gives one message. The -240 arrives as a single message that holds both steps.
    SendWheel(child, {1, 1}, 60);
    SendWheel(child, {1, 1}, 30);
    SendWheel(child, {1, 1}, 30);    // 120: one step
    SendWheel(child, {1, 1}, -240);  // two steps down
    const WindowMessage up = Next();
    EXPECT_EQ(up.kind, MessageKind::kMouseWheel);
    EXPECT_EQ(up.wheelDelta, 120);
    EXPECT_EQ(Next().wheelDelta, -240);
}

TEST_F(WindowMessagesTest, KeysArriveAsVirtualKeysWithAltKeysAsSystemKeys) {
    SendKey(child, 'A', true, true);
    const WindowMessage a = Next();
    EXPECT_EQ(a.kind, MessageKind::kKeyDown);
    EXPECT_EQ(a.key, 'A');
    EXPECT_TRUE(a.shift);
    EXPECT_TRUE(IsKeyHeld('A'));
    // One press gives two messages, the key and then the character it types, which is a capital
    // here because shift is held.
    const WindowMessage character = Next();
    EXPECT_EQ(character.kind, MessageKind::kChar);
    EXPECT_EQ(character.character, u'A');
    SendKey(child, 'A', false);
    EXPECT_EQ(Next().kind, MessageKind::kKeyUp);
    EXPECT_FALSE(IsKeyHeld('A'));
    // The last flag is Alt. The numpad key is the very next message read below, so a press with
    // Alt queues no character after it.
    SendKey(child, kKeyComma, true, false, false, true);
    const WindowMessage altComma = Next();
    EXPECT_EQ(altComma.kind, MessageKind::kSysKeyDown);
    EXPECT_EQ(altComma.key, kKeyComma);
    SendKey(child, kKeyNumpad0 + 5, true);
    EXPECT_EQ(Next().key, kKeyNumpad0 + 5);
}

TEST_F(WindowMessagesTest, CodesPostedFromOtherThreadsReachTheirWindowInOrder) {
    std::thread poster([&] {
        PostUserCode(child, 7);
        PostUserCode(top, 3);
    });
    // Joined before the first read, so both codes are already queued and their order is the order
    // of posting, across two windows.
    poster.join();
    const WindowMessage first = Next();
    EXPECT_EQ(first.kind, MessageKind::kUser);
    EXPECT_EQ(first.window, child);
    EXPECT_EQ(first.userCode, 7);
    const WindowMessage second = Next();
    EXPECT_EQ(second.window, top);
    EXPECT_EQ(second.userCode, 3);
}

TEST_F(WindowMessagesTest, AQuitEndsEveryLoopUntilCleared) {
    // A pending quit goes ahead of messages that already wait. The code posted before it is not
    // lost: it comes out once the quit is cleared.
    PostUserCode(top, 1);
    PostQuit();
    WindowMessage message;
    EXPECT_FALSE(GetWindowMessage(message));
    EXPECT_FALSE(GetWindowMessage(message));  // a second, outer loop ends too
    ClearQuit();
    EXPECT_TRUE(GetWindowMessage(message));
    EXPECT_EQ(message.userCode, 1);
}

// A dialog ended by a timer while no input waits: its loop must not wait for the next input.
TEST_F(WindowMessagesTest, AWaitEndsWhenItsConditionFailsAfterATimerRan) {
    // Static, so that the timer callback can reach it without a capture. It is reset on the next
    // line because it keeps its value when the test is repeated in one process.
    static bool windowGone = false;
    windowGone = false;
    StartUiTimer(10, [](int32_t id) {
        KillUiTimer(id);
        windowGone = true;
    });
    WindowMessage message;
    // The condition has to be checked again after the timer ran, although no message came. A wait
    // that looked at it only on new messages would hang here.
    EXPECT_FALSE(GetWindowMessage(message, [] { return !windowGone; }));
    EXPECT_TRUE(windowGone);
}

TEST_F(WindowMessagesTest, ACloseRequestIsAMessageAndLeavesTheWindowOpen) {
    SendCloseRequest(top);
    // The request is only reported; whether the window closes is left to whoever handles the
    // message.
    EXPECT_EQ(Next().kind, MessageKind::kClose);
    EXPECT_TRUE(IsWindowVisible(top));
}

TEST(VirtualKeysTest, QtKeysMapToTheVirtualKeysTheControlsCompare) {
    // The keypad flag separates keys that share a Qt code: Key_5 gives 53 on the main row and 101
    // on the keypad, Key_Plus 187 and 107. Shifted symbols give the code of their key, so
    // Key_Exclam gives 49, the code of the 1 key.
    struct Case {
        int qtKey;
        bool keypad;
        int32_t key;
    } cases[] = {
        {Qt::Key_Tab, false, 9},     {Qt::Key_Backtab, false, 9},   {Qt::Key_Return, false, 13},
        {Qt::Key_Enter, true, 13},   {Qt::Key_Escape, false, 27},   {Qt::Key_Space, false, 32},
        {Qt::Key_Left, false, 37},   {Qt::Key_Down, false, 40},     {Qt::Key_Delete, false, 46},
        {Qt::Key_A, false, 65},      {Qt::Key_Z, false, 90},        {Qt::Key_5, false, 53},
        {Qt::Key_5, true, 101},      {Qt::Key_Plus, true, 107},     {Qt::Key_Minus, true, 109},
        {Qt::Key_Equal, false, 187}, {Qt::Key_Plus, false, 187},    {Qt::Key_Minus, false, 189},
        {Qt::Key_Comma, false, 188}, {Qt::Key_Period, false, 190},  {Qt::Key_F1, false, 112},
        {Qt::Key_F12, false, 123},   {Qt::Key_Shift, false, 16},    {Qt::Key_Control, false, 17},
        {Qt::Key_Alt, false, 18},    {Qt::Key_Backspace, false, 8}, {Qt::Key_Home, false, 36},
        {Qt::Key_End, false, 35},    {Qt::Key_Exclam, false, 49},   {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromQtKey(c.qtKey, c.keypad), c.key) << std::hex << c.qtKey;
        // 0 means that there is no virtual key, so nothing can be mapped back.
        if (c.key == 0)
            continue;
        bool keypad = false;
        // Several Qt keys share one code, such as Key_Tab and Key_Backtab with 9, so the way back
        // may end at a different Qt key. Mapping that key forward again and comparing the codes
        // allows for this.
        const int back = QtKeyFromVirtualKey(c.key, keypad);
        EXPECT_EQ(VirtualKeyFromQtKey(back, keypad), c.key) << c.key;
    }
}

}  // namespace
}  // namespace qv::platform
