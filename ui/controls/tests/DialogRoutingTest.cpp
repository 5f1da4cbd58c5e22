// The modal loop's routing, driven by synthetic input on offscreen windows. The dialog is
// created modeless (so nothing blocks) and its messages are routed as its own modal loop
// would route them.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/ui/VirtualKeys.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// Each input helper sends a synthetic event and then drains the queue through RouteMessage, so its
// effects are in the log when the helper returns. The controls and the dialog write to one shared
// log, which makes the order of delivery testable.
class DialogRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TestDialog>(&log);
    }
    void Open(bool modeless = false) {
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Routing", false));
        // Set after creation, this flag decides how Enter and Escape are routed. With the default
        // false the dialog is treated as modal although no loop of its own is running.
        dialog->SetModeless(modeless);
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        ui::ActivateWindow(dialog->GetDialogWindow());
        dialog->Place();
        DropWaiting();
        // Cleared last, because showing and activating the window may already have logged focus or
        // hover entries.
        log.clear();
    }
    void TearDown() override {
        // The dialog goes first so that messages caused by its destruction are dropped as well.
        dialog.reset();
        DropWaiting();
        ui::ClearQuit();
    }
    ui::NativeWindow* WindowOf(int i) { return dialog->controls[i]->GetWindow(); }
    // The point is relative to the window of control i, but the routing decides which control
    // receives the event.
    void Mouse(int i, ui::MouseAction action, ui::WindowPoint p) {
        ui::SendMouse(WindowOf(i), action, p);
        RouteWaiting(*dialog);
    }
    void Key(int32_t key, bool shift = false) {
        ui::SendKey(dialog->GetDialogWindow(), key, true, shift);
        RouteWaiting(*dialog);
        ui::SendKey(dialog->GetDialogWindow(), key, false, shift);
        RouteWaiting(*dialog);
    }

    // Declared before the dialog because the controls keep a pointer to it and it has to outlive
    // them.
    Log log;
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(DialogRoutingTest, AClickGoesToTheControlUnderTheCursorWhichKeepsTheMouseUntilRelease) {
    Open();
    Mouse(0, ui::MouseAction::kLeftDown, {3, 4});
    EXPECT_TRUE(Has(log, "a down 3,4"));
    EXPECT_EQ(dialog->GetCapturedControl(), dialog->controls[0]);
    // The native capture belongs to the dialog's window, while the dialog itself remembers which
    // control holds the mouse. The release has to clear both.
    EXPECT_EQ(ui::GetMouseCapture(), dialog->GetDialogWindow());
    // Moving over b while a holds the mouse drags a, in a's coordinates (b is 30 further).
    Mouse(1, ui::MouseAction::kMove, {2, 2});
    // b starts at x = 40 and a at x = 10, so the point is 40 + 2 - 10 = 32 for a. Both start at y
    // = 10, so y stays 2.
    EXPECT_TRUE(Has(log, "a drag 32,2"));
    EXPECT_FALSE(Has(log, "b move 2,2"));
    Mouse(1, ui::MouseAction::kLeftUp, {2, 2});
    EXPECT_TRUE(Has(log, "a up 32,2"));
    EXPECT_EQ(dialog->GetCapturedControl(), nullptr);
    EXPECT_EQ(ui::GetMouseCapture(), nullptr);
    log.clear();
    Mouse(1, ui::MouseAction::kMove, {5, 6});
    EXPECT_TRUE(Has(log, "b move 5,6"));
    EXPECT_TRUE(Has(log, "b enter"));  // the window procedure keeps hover state
    EXPECT_TRUE(dialog->controls[1]->IsHot());
}

TEST_F(DialogRoutingTest, PointsAreDividedByTheDisplayScaleAndRounded) {
    Open();
    ScopedDisplayScale scale(1.5f, 1.5f);
    // Placing again applies the new scale to the native windows, which were laid out at the old
    // one.
    dialog->Place();
    // a's window is 30 x 30 pixels now; a cursor 25 pixels in reaches 25 / 1.5 + 0.5 -> 17.
    Mouse(0, ui::MouseAction::kMove, {25, 1});
    EXPECT_TRUE(Has(log, "a move 17,1"));
}

TEST_F(DialogRoutingTest, WheelStepsGoToTheHitControlOrToAFocusedValueControl) {
    Open();
    Mouse(0, ui::MouseAction::kMove, {1, 1});
    // One full notch is 120, so -120 arrives as -1.
    ui::SendWheel(WindowOf(0), {1, 1}, -120);
    RouteWaiting(*dialog);
    EXPECT_TRUE(Has(log, "a wheel -1"));
    // A fine turn of -60 is 0 notches, still delivered.
    ui::WindowMessage fine;
    fine.kind = ui::MessageKind::kMouseWheel;
    fine.window = WindowOf(0);
    fine.wheelDelta = -60;
    CGenericDialog::RouteMessage(*dialog, fine);
    EXPECT_TRUE(Has(log, "a wheel 0"));
    // A value-bound control under the cursor passes the wheel to the focused value control,
    // and to nobody when the focused one is not value-bound.
    dialog->controls[0]->valueBound = true;
    log.clear();
    CGenericDialog::RouteMessage(*dialog, fine);
    EXPECT_TRUE(log.empty());
    dialog->controls[1]->valueBound = true;
    dialog->controls[1]->TakeFocus();
    // Asserted because the wheel is passed on by focus; without it the next check would fail for
    // an unrelated reason.
    ASSERT_TRUE(dialog->controls[1]->HasFocus());
    CGenericDialog::RouteMessage(*dialog, fine);
    EXPECT_TRUE(Has(log, "b wheel 0"));
}

// The walk wraps at both ends and skips controls that are disabled or not tab stops. Changes made
// between key presses take effect on the next Tab, so the order cannot be fixed when the dialog is
// created.
TEST_F(DialogRoutingTest, TabAndShiftTabWalkTheTabStopsInRegistrationOrder) {
    Open();
    auto focused = [&] { return dialog->FocusedControl(); };
    EXPECT_EQ(focused(), nullptr);
    Key(ui::kKeyTab, true);  // no focus: both directions take the first tab stop
    EXPECT_EQ(focused(), dialog->controls[0]);
    Key(ui::kKeyTab);
    EXPECT_EQ(focused(), dialog->controls[1]);
    dialog->controls[2]->Enable(false);
    Key(ui::kKeyTab);  // c is disabled: wraps to a
    EXPECT_EQ(focused(), dialog->controls[0]);
    Key(ui::kKeyTab, true);  // Shift+Tab from the first goes to the last qualifying
    EXPECT_EQ(focused(), dialog->controls[1]);
    dialog->controls[0]->tabStop = false;
    Key(ui::kKeyTab);  // b is the only tab stop left: the focus stays
    EXPECT_EQ(focused(), dialog->controls[1]);
}

// A handler that returns true stops the chain. With takesKeys false, 'K' (75) passes a, then the
// dialog, then the accelerators; with it true, a is the last to see the key. Comparing the whole
// log also shows that the key release adds nothing.
TEST_F(DialogRoutingTest, KeysGoToTheFocusedControlThenTheDialogThenTheAccelerators) {
    Open();
    dialog->controls[0]->TakeFocus();
    RouteWaiting(*dialog);
    EXPECT_EQ(log, (Log{"a focus"}));  // the window procedure reports the focus
    log.clear();
    Key('K');
    EXPECT_EQ(log, (Log{"a key 75", "dialog key 75", "accelerator 75"}));
    log.clear();
    dialog->controls[0]->takesKeys = true;
    Key('K');
    EXPECT_EQ(log, (Log{"a key 75"}));
}

TEST_F(DialogRoutingTest, EscapeEndsAModalDialogOnlyWhenItAgrees) {
    Open();
    dialog->allowCancel = false;
    Key(ui::kKeyEscape);
    EXPECT_TRUE(Has(log, "cancel?"));
    EXPECT_TRUE(ui::IsLiveWindow(dialog->GetDialogWindow()));
    // A refused cancel must leave no trace: the window stays alive and the result is still 0. Once
    // the dialog agrees, the result becomes 2 and the window is gone.
    EXPECT_EQ(dialog->GetResult(), 0);
    dialog->allowCancel = true;
    ui::SendKey(dialog->GetDialogWindow(), ui::kKeyEscape, true);
    RouteWaiting(*dialog);
    EXPECT_EQ(dialog->GetResult(), 2);
    EXPECT_EQ(dialog->GetDialogWindow(), nullptr);
}

// The accelerators see Enter (13) first and decline it; then CanOK is asked, and its consent gives
// result 1.
TEST_F(DialogRoutingTest, EnterInAModalDialogReachesTheDialogManagerAsOK) {
    Open();
    Key(ui::kKeyEnter);
    EXPECT_TRUE(Has(log, "accelerator 13"));
    EXPECT_TRUE(Has(log, "ok?"));
    EXPECT_EQ(dialog->GetResult(), 1);
}

TEST_F(DialogRoutingTest, EnterAndEscapeInAModelessDialogOnlyReachTheKeyHandlers) {
    Open(true);
    dialog->controls[0]->TakeFocus();
    RouteWaiting(*dialog);
    log.clear();
    Key(ui::kKeyEscape);
    Key(ui::kKeyEnter);
    // The exact comparison matters: in a modeless dialog neither key reaches the accelerators, and
    // neither asks CanCancel or CanOK.
    EXPECT_EQ(log, (Log{"a key 27", "dialog key 27", "a key 13", "dialog key 13"}));
    EXPECT_TRUE(ui::IsLiveWindow(dialog->GetDialogWindow()));
    EXPECT_EQ(dialog->GetResult(), 0);
}

// The close box asks CanCancel with fromClose true and leaves the result at 0, which lets a caller
// tell it from Escape, whose result is 2.
TEST_F(DialogRoutingTest, TheCloseBoxCancelsWithoutSettingAResult) {
    Open();
    ui::SendCloseRequest(dialog->GetDialogWindow());
    RouteWaiting(*dialog);
    EXPECT_TRUE(Has(log, "cancel? close"));
    EXPECT_EQ(dialog->GetDialogWindow(), nullptr);
    EXPECT_EQ(dialog->GetResult(), 0);
}

TEST_F(DialogRoutingTest, FocusMovingIntoTheOpenPopupIsNoLossAndFocusElsewhereIs) {
    Open();
    // The pop-up logs elsewhere, so its own entries cannot disturb the exact checks on the
    // dialog's log.
    Log popupLog;
    TestDialog popup(&popupLog);
    ASSERT_TRUE(popup.CreateModeless(dialog.get(), u"Popup", false));
    popup.Place();
    DropWaiting();
    log.clear();
    // The loss of focus as the window procedure of a receives it, the focus going to the
    // pop-up's list or to another control.
    auto loseFocusTo = [&](ui::NativeWindow* receiver) {
        ui::WindowMessage loss;
        loss.kind = ui::MessageKind::kKillFocus;
        loss.window = dialog->controls[0]->GetWindow();
        loss.otherWindow = receiver;
        // Dispatched straight to the window procedure, without moving the real focus, which would
        // add messages of its own.
        ui::DispatchWindowMessage(loss);
    };
    dialog->SetActivePopup(&popup);
    loseFocusTo(popup.controls[0]->GetWindow());
    loseFocusTo(popup.GetDialogWindow());
    EXPECT_TRUE(log.empty());
    loseFocusTo(dialog->controls[1]->GetWindow());
    EXPECT_EQ(log, (Log{"a blur"}));
    // The same receiver now counts as a loss, so the exemption comes from the active pop-up
    // setting and not from ownership. Clearing it also matters because the local popup is
    // destroyed before the fixture's dialog.
    dialog->SetActivePopup(nullptr);
    log.clear();
    loseFocusTo(popup.controls[0]->GetWindow());
    EXPECT_EQ(log, (Log{"a blur"}));
}

// Codes posted before the window exists are kept without duplicates and replayed in ascending
// order, so 7, 3, 7 becomes 3, 7. The replay happens inside CreateModeless, before any routing
// here. Later codes are ordinary messages, so both 9s arrive.
TEST(DialogCodesTest, EarlyCodesAreReplayedAfterInitAndLaterOnesArriveAsMessages) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    TestDialog dialog(&log);
    dialog.PostUserMessage(7);
    dialog.PostUserMessage(3);
    dialog.PostUserMessage(7);
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Codes", false));
    EXPECT_EQ(log, (Log{"code 3", "code 7"}));
    dialog.PostUserMessage(9);
    dialog.PostUserMessage(9);
    RouteWaiting(dialog);
    EXPECT_EQ(log, (Log{"code 3", "code 7", "code 9", "code 9"}));
    DropWaiting();
}

// A code may be kept for the replay or sent as a message, depending on when the thread posts it.
// The codes are distinct, so merging duplicates cannot hide a lost one, and the set ignores the
// order of arrival.
TEST(DialogCodesTest, NoCodeIsLostWhileAThreadPostsDuringInitialisation) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    TestDialog dialog(&log);
    constexpr int kCodes = 300;
    std::atomic<bool> go{false};
    std::thread poster([&] {
        while (!go.load()) {
        }
        for (int code = 1; code <= kCodes; ++code)
            dialog.PostUserMessage(code);
    });
    go.store(true);
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Race", false));
    // Joining before the drain ensures that the last codes are already posted when the queue is
    // emptied.
    poster.join();
    RouteWaiting(dialog);
    std::set<std::string> seen(log.begin(), log.end());
    for (int code = 1; code <= kCodes; ++code)
        EXPECT_EQ(seen.count("code " + std::to_string(code)), 1u) << code;
    DropWaiting();
}

TEST(DialogRegistryTest, AControlPastTheFiveHundredAndTwelfthIsNotRegistered) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    TestDialog dialog(&log);
    // Queued before creation because CreateControls runs these additions, after a, b and c are
    // registered. The 600 children alone exceed the limit, yet creation still succeeds and the
    // count stops at 512.
    dialog.extraControls.push_back([](TestDialog& d) {
        auto* group =
            static_cast<CGenericContainer*>(d.AddChildOrDelete(new CGenericContainer(&d, nullptr)));
        for (int i = 0; i < 600; ++i)
            group->AddChildOrDelete(new CGenericControl(group, nullptr));
    });
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Many", false));
    EXPECT_EQ(dialog.RegisteredControls().Count(), 512);
    DropWaiting();
}

}  // namespace
}  // namespace qv::controls::test
