/*
 * Puts text boxes, progress bars and rich text views into a real top-level window and reads their
 * state back. Keys sent to a control wait as messages until the test dispatches them, so typing is
 * checked in two steps: unchanged before DispatchWaiting, changed after it. The fixture opens and
 * activates the window before each test, then destroys it and empties the message queue.
 */
#include "platform/ui/NativeControls.h"

#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/WindowMessages.h"

namespace qv::platform {
namespace {

// Gives the window a plain background and also serves as the handler passed to each control.
class Blank : public WindowHandler {
public:
    void OnPaintWindow(NativeWindow*, Canvas& canvas) override {
        canvas.FillRect(0, 0, static_cast<float>(canvas.Width()),
                        static_cast<float>(canvas.Height()), CanvasColor{40, 40, 40});
    }
};

class NativeControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureWidgetApplication());
        // The window is shown and activated, and the events this causes are processed, before a
        // test asks for keyboard focus in one of its controls.
        top = CreateTopLevelWindow(nullptr, &blank, 50, 50, 300, 200);
        ShowWindow(top, true);
        ActivateWindow(top);
        ProcessWaitingEvents();
    }
    void TearDown() override {
        DestroyWindow(top);
        WindowMessage message;
        ProcessWaitingEvents();
        // Takes the remaining messages without dispatching them, so none meant for a destroyed
        // window reaches the next test.
        while (PeekWindowMessage(message)) {
        }
    }
    // Dispatches what is waiting, as a message loop would.
    static void DispatchWaiting() {
        ProcessWaitingEvents();
        WindowMessage message;
        while (PeekWindowMessage(message))
            DispatchWindowMessage(message);
    }
    Blank blank;
    NativeWindow* top = nullptr;
};

TEST_F(NativeControlsTest, TextBoxesTakeTypedKeysWhenTheirMessagesAreDispatched) {
    NativeWindow* box = CreateTextBox(top, &blank, {}, 10, 10, 120, 24, true);
    ASSERT_NE(box, nullptr);
    SetControlText(box, u"x");
    EXPECT_EQ(GetControlText(box), u"x");
    SetKeyboardFocus(box);
    ASSERT_TRUE(HasKeyboardFocus(box));
    // End moves the caret behind the "x", so the next letter is appended and gives "xb".
    SendKey(box, kKeyEnd, true);
    SendKey(box, 'B', true);
    EXPECT_EQ(GetControlText(box), u"x");  // held until dispatched
    DispatchWaiting();
    EXPECT_EQ(GetControlText(box), u"xb");
    // The text already has two characters, so the next key is dispatched but adds nothing.
    SetTextLimit(box, 2);
    SendKey(box, 'C', true);
    DispatchWaiting();
    EXPECT_EQ(GetControlText(box), u"xb");

    TextBoxStyle multi;
    multi.multiLine = true;
    NativeWindow* memo = CreateTextBox(top, &blank, multi, 10, 40, 120, 60, true);
    SetControlText(memo, u"one\ntwo");
    EXPECT_EQ(GetControlText(memo), u"one\ntwo");
    UiFont font(u"Trebuchet MS", 14, 700);
    SetControlFont(memo, font);
}

TEST_F(NativeControlsTest, ProgressBarsKeepTheirPositionInsideTheRange) {
    NativeWindow* bar = CreateProgressBar(top, &blank, 10, 120, 200, 16, true);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetProgressMaximum(bar), 100);
    SetProgressPosition(bar, 40);
    EXPECT_EQ(GetProgressPosition(bar), 40);
    // The new range replaces the initial maximum of 100. Positions outside it are moved to the
    // nearest end: 1500 gives 1000 and -3 gives 0.
    SetProgressRange(bar, 0, 1000);
    SetProgressPosition(bar, 1500);
    EXPECT_EQ(GetProgressPosition(bar), 1000);
    SetProgressPosition(bar, -3);
    EXPECT_EQ(GetProgressPosition(bar), 0);
    EXPECT_EQ(GetProgressPosition(top), 0);  // not a progress bar
}

TEST_F(NativeControlsTest, RichTextKeepsParagraphsAndTheEmphasisOfTheirRuns) {
    NativeWindow* view = CreateRichTextView(top, &blank, 10, 10, 250, 150, true);
    ASSERT_NE(view, nullptr);
    const std::vector<RichTextParagraph> text{
        {{u"Plain ", false, false, 0}, {u"bold", true, false, 0}},
        {{u"slanted", false, true, 12}},
    };
    SetRichText(view, text);
    // The runs must come back as set, including the size 0 where none was given. As plain text,
    // runs join directly and paragraphs are separated by a line feed.
    EXPECT_EQ(GetRichText(view), text);
    EXPECT_EQ(GetControlText(view), u"Plain bold\nslanted");

    // Zoomed beyond the largest size the view draws, a run is drawn at that size.
    SetRichText(view, {{{u"huge", false, false, kMaxRichTextPointSize}}}, {0, 2.0});
    const auto drawn = GetRichText(view);
    // The sizes are asserted first, because indexing an empty result would be undefined.
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 1u);
    EXPECT_EQ(drawn[0][0].pointSize, kMaxRichTextPointSize);
}

}  // namespace
}  // namespace qv::platform
