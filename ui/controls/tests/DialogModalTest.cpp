// Dialogs run in their own modal loops, driven by work scheduled on the UI thread.

#include <gtest/gtest.h>

#include "platform/ui/VirtualKeys.h"
#include "ui/controls/DialogFonts.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

class DialogModalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui::EnsureWidgetApplication()); }
    // The message queue and the quit request outlive a test, so both are emptied here before the
    // next dialog runs its loop.
    void TearDown() override {
        DropWaiting();
        ui::ClearQuit();
    }
};

// Code 1 makes main's handler open nested, so nested's loop runs inside main's. That inner loop
// has to deliver code 5 to main and code 6 to nested, the window each was posted to, not to the
// dialog whose loop is running.
TEST_F(DialogModalTest, CodesPostedDuringANestedDialogReachTheWindowTheyWerePostedTo) {
    Log mainLog, nestedLog;
    TestDialog main(&mainLog), nested(&nestedLog);
    main.onCode = [&](int32_t code) {
        // Code 5 re-enters this handler while nested is still open; without the early return it
        // would start nested a second time.
        if (code != 1)
            return;
        After(10, [&] {
            main.PostUserMessage(5);
            nested.PostUserMessage(6);
            After(40, [&] { nested.EndWithOK(); });
        });
        EXPECT_TRUE(nested.DoModal(&main, u"Nested", false));
        // Main is ended from a timer, so this handler has returned to main's loop by the time the
        // dialog closes.
        After(10, [&] { main.EndWithOK(); });
    };
    After(10, [&] { main.PostUserMessage(1); });
    EXPECT_TRUE(main.DoModal(nullptr, u"Main", false));
    EXPECT_TRUE(Has(mainLog, "code 5"));
    EXPECT_FALSE(Has(mainLog, "code 6"));
    EXPECT_TRUE(Has(nestedLog, "code 6"));
    EXPECT_FALSE(Has(nestedLog, "code 5"));
    EXPECT_TRUE(Has(nestedLog, "end ok"));
    EXPECT_TRUE(Has(mainLog, "end ok"));
}

// One quit request has to end both loops. It must stay set after nested returns false so that
// main's loop sees it too, and both dialogs still log their cancel step.
TEST_F(DialogModalTest, AQuitRequestEndsEveryNestedLoopAndTheAfterStepsStillRun) {
    Log mainLog, nestedLog;
    TestDialog main(&mainLog), nested(&nestedLog);
    main.onCode = [&](int32_t) {
        After(10, [] { ui::PostQuit(); });
        EXPECT_FALSE(nested.DoModal(&main, u"Nested", false));
    };
    After(10, [&] { main.PostUserMessage(1); });
    EXPECT_FALSE(main.DoModal(nullptr, u"Main", false));
    EXPECT_TRUE(Has(nestedLog, "end cancel"));
    EXPECT_TRUE(Has(mainLog, "end cancel"));
    EXPECT_FALSE(ui::IsQuitRequested());  // cleared by the outermost loop
    EXPECT_EQ(main.GetDialogWindow(), nullptr);
}

TEST_F(DialogModalTest, TheCloseBoxEndsAModalDialogWithFalseAndNoResult) {
    Log log;
    TestDialog dialog(&log);
    // The window is looked up when the timer fires, because DoModal has not created it yet at this
    // point.
    After(10, [&] { ui::SendCloseRequest(dialog.GetDialogWindow()); });
    EXPECT_FALSE(dialog.DoModal(nullptr, u"Close", false));
    EXPECT_EQ(dialog.GetResult(), 0);
    EXPECT_TRUE(Has(log, "cancel? close"));
}

TEST_F(DialogModalTest, EscapeEndsAModalDialogThroughItsLoop) {
    Log log;
    TestDialog dialog(&log);
    After(10, [&] { ui::SendKey(dialog.GetDialogWindow(), ui::kKeyEscape, true); });
    EXPECT_FALSE(dialog.DoModal(nullptr, u"Escape", false));
    EXPECT_EQ(dialog.GetResult(), 2);
    EXPECT_TRUE(Has(log, "end cancel"));
}

TEST_F(DialogModalTest, AnOwnerIsDisabledWhileItsModalDialogRunsAndEnabledAfter) {
    Log mainLog, nestedLog;
    TestDialog main(&mainLog), nested(&nestedLog);
    ASSERT_TRUE(main.CreateModeless(nullptr, u"Main", false));
    bool ownerDisabled = false;
    After(10, [&] {
        // Sampled from inside the nested loop, since the owner is enabled again once DoModal
        // returns.
        ownerDisabled = !ui::IsWindowEnabled(main.GetDialogWindow());
        nested.EndWithOK();
    });
    EXPECT_TRUE(nested.DoModal(&main, u"Nested", false));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(ui::IsWindowEnabled(main.GetDialogWindow()));
}

TEST_F(DialogModalTest, ClosingOneDialogLeavesTheFontsOfAnotherInPlace) {
    Log mainLog, aboutLog;
    TestDialog main(&mainLog), about(&aboutLog);
    ASSERT_TRUE(main.CreateModeless(nullptr, u"Main", false));
    After(10, [&] { about.EndWithOK(); });
    EXPECT_TRUE(about.DoModal(&main, u"About", false));
    // The fonts are held by count: about has given up its hold, but main still has one until
    // EndWithCancel.
    EXPECT_TRUE(HaveDialogFonts());
    EXPECT_NE(GetDialogFont(3, false), nullptr);
    main.EndWithCancel();
    EXPECT_FALSE(HaveDialogFonts());
}

}  // namespace
}  // namespace qv::controls::test
