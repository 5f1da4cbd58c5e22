/*
 * Checks the number editor and the drop-down box that show a bound value. Keys, mouse events and
 * timer ticks are sent by direct calls, with HeldKeys setting the Shift and Ctrl state the box
 * reads, and the results are compared with the bound integer, the caret and the selection anchor.
 * Painting goes to an offscreen canvas, through device contexts that record texts or lines.
 * Whether the editor counts as being edited depends on its owner's focus, which the tests control.
 */
#include <gtest/gtest.h>

#include <climits>

#include "foundation/TextHelpers.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CValueDropDownBox.h"
#include "ui/controls/CValueEditBox.h"
#include "ui/controls/KeyState.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/controls/tests/HeldKeys.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// An owner whose focus the test decides.
class FocusOwner : public CGenericControl {
public:
    FocusOwner() : CGenericControl(nullptr, nullptr) {}
    // The box asks its owner for the focus, so flipping this field switches between the edited and
    // the idle state without a real window.
    bool HasFocus() override { return focused; }
    bool focused = true;
};

class ValueEditBoxTest : public ::testing::Test {
protected:
    // The tests paint, use the clipboard and run the blink timer, so the widget application has to
    // exist first.
    void SetUp() override { ASSERT_TRUE(ui::EnsureWidgetApplication()); }
    // Builds a new holder and box on the value, so a test or table row starts with the caret at 0
    // and no selection. An integer has no limits of its own, so the range is set on the holder.
    void Make(int32_t min, int32_t max, int32_t start, int32_t kind = 0) {
        value = start;
        holder = std::make_unique<CValueHolder>(&value, kind);
        holder->SetOwnMin(min);
        holder->SetOwnMax(max);
        owner.SetRect({0, 0, 60, 22});
        box = std::make_unique<CValueEditBox>(&owner, holder.get());
        box->SetRect({0, 0, 60, 22});
    }
    // Members are destroyed in reverse order, so the box goes before the holder and the owner
    // whose addresses it was given.
    FocusOwner owner;
    int32_t value = 0;
    std::unique_ptr<CValueHolder> holder;
    std::unique_ptr<CValueEditBox> box;
};

// Bits used only in the tables here; the loops turn them into the Shift and Ctrl arguments of
// HeldKeys.
constexpr int32_t kShift = 1;
constexpr int32_t kCtrl = 2;

// The default of 0 lets a table write a plain key as a single entry in braces.
struct KeyStep {
    int32_t key;
    int32_t modifiers = 0;
};

// An edit is applied to the text first and kept only if the new number lies within the range. With
// 12 and a maximum of 100, typing 7 at the end would give 127, so the value and the caret stay,
// yet the key still counts as used. Shifted minus, plain plus and letters are left to others and
// return false.
TEST_F(ValueEditBoxTest, KeysEditTheNumberAndOnlyResultsInsideTheRangeApply) {
    HeldKeys held;
    const KeyStep end{ui::kKeyEnd}, home{ui::kKeyHome};
    struct Case {
        const char* what;
        int32_t min, max, start, kind;
        // Keys that place the caret or make a selection before the tested key. For the selection
        // case, End and Shift+Left select the 2 of 12, and typing 5 then gives 15.
        std::vector<KeyStep> before;
        KeyStep key;
        // What OnKeyDown must return. True means the key was consumed, not that the value changed.
        bool used;
        // Expected after the key. For the sign-shown case, 5 reads +5, so End puts the caret at 2;
        // deleting the digit leaves the value 0 and the caret at 1. In the 32-bit case, appending
        // 8 to 214748364 would give 2147483648, one above the largest integer, so nothing changes.
        int32_t value, caret;
    } cases[] = {
        {"127 is out of range", 0, 100, 12, 0, {end}, {'7'}, true, 12, 2},
        {"a digit at the end", 0, 200, 12, 0, {end}, {'0'}, true, 120, 3},
        {"a keypad digit", 0, 200, 1, 0, {end}, {ui::kKeyNumpad0 + 5}, true, 15, 2},
        {"a digit at the start", 0, 999, 12, 0, {home}, {'3'}, true, 312, 1},
        {"backspace at the start", 0, 100, 12, 0, {home}, {ui::kKeyBackspace}, true, 12, 0},
        {"delete at the end", 0, 100, 12, 0, {end}, {ui::kKeyDelete}, true, 12, 2},
        {"backspace at the end", 0, 100, 12, 0, {end}, {ui::kKeyBackspace}, true, 1, 1},
        {"delete at the start", 0, 100, 12, 0, {home}, {ui::kKeyDelete}, true, 2, 0},
        {"keypad minus", -100, 100, 15, 0, {}, {ui::kKeySubtract}, true, -15, 0},
        {"keypad minus out of range", 0, 100, 15, 0, {}, {ui::kKeySubtract}, true, 15, 0},
        {"minus key", -100, 100, 15, 0, {}, {ui::kKeyMinus}, true, -15, 0},
        {"shifted minus key", -100, 100, 15, 0, {}, {ui::kKeyMinus, kShift}, false, 15, 0},
        {"keypad plus", -100, 100, -15, 0, {}, {ui::kKeyAdd}, true, 15, 0},
        {"shifted plus key", -100, 100, -15, 0, {}, {ui::kKeyPlus, kShift}, true, 15, 0},
        {"plain plus key", -100, 100, -15, 0, {}, {ui::kKeyPlus}, false, -15, 0},
        {"a letter", 0, 100, 12, 0, {}, {'A'}, false, 12, 0},
        {"typing over a selection keeps two digits",
         0,
         100,
         12,
         0,
         {end, {ui::kKeyLeft, kShift}},
         {'5'},
         true,
         15,
         2},
        {"deleting a whole selection",
         0,
         999,
         123,
         0,
         {home, {ui::kKeyEnd, kShift}},
         {ui::kKeyDelete},
         true,
         0,
         0},
        {"a sign-shown number loses its digit",
         -10,
         10,
         5,
         2,
         {end},
         {ui::kKeyBackspace},
         true,
         0,
         1},
        // Past the 32-bit range the text is refused, not wrapped into it.
        {"beyond 32 bits", INT_MIN, INT_MAX, 214748364, 0, {end}, {'8'}, true, 214748364, 9},
        {"far beyond 32 bits", INT_MIN, INT_MAX, 2147483647, 0, {end}, {'9'}, true, 2147483647, 10},
        // The clipboard keys need Ctrl; F7 and F9 are no clipboard keys.
        {"V without Ctrl", 0, 100, 12, 0, {}, {'V'}, false, 12, 0},
        {"F7 with Ctrl", 0, 100, 12, 0, {}, {0x76, kCtrl}, false, 12, 0},
        {"F9 with Ctrl", 0, 100, 12, 0, {}, {0x78, kCtrl}, false, 12, 0},
    };
    for (const Case& c : cases) {
        Make(c.min, c.max, c.start, c.kind);
        for (const KeyStep& step : c.before) {
            // Set again for every step, because End must move without Shift while the step after
            // it may select.
            held.Set(step.modifiers & kShift, step.modifiers & kCtrl);
            box->OnKeyDown(step.key);
        }
        held.Set(c.key.modifiers & kShift, c.key.modifiers & kCtrl);
        EXPECT_EQ(box->OnKeyDown(c.key.key), c.used) << c.what;
        // Releases the keys, so the modifiers of one case do not carry over.
        held.Set(false, false);
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(box->GetCaret(), c.caret) << c.what;
    }
}

// The anchor is where a selection began and is -1 when there is none. Shift+Left twice from 3
// keeps the anchor at 3 and moves the caret to 1; a move without Shift drops the selection.
TEST_F(ValueEditBoxTest, NavigationMovesTheCaretAndShiftSelects) {
    HeldKeys held;
    Make(0, 1000, 123);
    box->OnKeyDown(ui::kKeyEnd);
    EXPECT_EQ(box->GetCaret(), 3);
    box->OnKeyDown(ui::kKeyRight);
    EXPECT_EQ(box->GetCaret(), 3);  // stays at the end
    held.Set(true, false);
    box->OnKeyDown(ui::kKeyLeft);
    box->OnKeyDown(ui::kKeyLeft);
    EXPECT_EQ(box->GetAnchor(), 3);
    EXPECT_EQ(box->GetCaret(), 1);
    held.Set(false, false);
    box->OnKeyDown(ui::kKeyHome);
    EXPECT_EQ(box->GetAnchor(), -1);
    EXPECT_EQ(box->GetCaret(), 0);
    box->OnKeyDown(ui::kKeyLeft);
    EXPECT_EQ(box->GetCaret(), 0);
    EXPECT_EQ(value, 123);
}

TEST_F(ValueEditBoxTest, CtrlCXAndVUseTheClipboard) {
    HeldKeys held;
    Make(0, 99999, 1234);
    box->OnKeyDown(ui::kKeyHome);
    held.Set(true, false);
    box->OnKeyDown(ui::kKeyRight);
    box->OnKeyDown(ui::kKeyRight);  // "12" selected
    held.Set(false, true);
    // Copying leaves the value alone, while the cut below removes the first two digits and turns
    // 1234 into 34.
    EXPECT_TRUE(box->OnKeyDown('C'));
    EXPECT_EQ(GetClipboardText(), u"12");
    EXPECT_EQ(value, 1234);
    EXPECT_TRUE(box->OnKeyDown('X'));
    EXPECT_EQ(value, 34);
    EXPECT_EQ(box->GetCaret(), 0);
    held.Set(false, false);
    // Moves the caret behind 34 with Ctrl released, so the paste appends 12 and gives 3412.
    box->OnKeyDown(ui::kKeyEnd);
    held.Set(false, true);
    EXPECT_TRUE(box->OnKeyDown('V'));
    held.Set(false, false);
    EXPECT_EQ(value, 3412);
    EXPECT_EQ(box->GetCaret(), 4);
    // A paste that would make the text longer than 20 characters is refused.
    ASSERT_TRUE(SetClipboardText(u"12345678901234567890"));
    held.Set(false, true);
    // The 4 digits present and the 20 pasted would make 24 characters. The key is still reported
    // as used.
    EXPECT_TRUE(box->OnKeyDown('V'));
    held.Set(false, false);
    EXPECT_EQ(value, 3412);
}

// Kinds 2 and 3 put a plus before positive numbers; zero gets no sign, and kind 4 produces no text
// at all.
TEST_F(ValueEditBoxTest, TheTextFollowsTheKindWithASignForPositiveSignedValues) {
    struct Case {
        int32_t kind, value;
        std::u16string text;
    } cases[] = {{2, 5, u"+5"}, {2, -5, u"-5"}, {2, 0, u"0"}, {3, 40, u"+40"},
                 {0, 5, u"5"},  {1, -7, u"-7"}, {4, 3, u""}};
    for (const Case& c : cases) {
        Make(-100, 100, c.value, c.kind);
        EXPECT_EQ(box->FormatValue(20), c.text) << c.kind << " " << c.value;
    }
    Make(-100, 100, -55);
    // The argument counts the end mark, so a size of 3 leaves two characters of -55.
    EXPECT_EQ(box->FormatValue(3), u"-5");  // cut to the buffer, with room for the end
    EXPECT_EQ(box->FormatValue(0), u"");
}

TEST_F(ValueEditBoxTest, ZeroShowsAsAutoOnlyWhileNotEdited) {
    Make(0, 100, 0);
    box->SetShowsAuto(true);
    auto canvas = ui::Canvas::Create(60, 22);
    // Uses a new recorder for each paint, so the list holds the texts of that paint alone.
    auto drawn = [&] {
        TextRecorder dc(&owner, canvas.get());
        box->Paint(dc);
        return dc.texts;
    };
    owner.focused = false;
    EXPECT_EQ(drawn(), (std::vector<std::u16string>{u"Auto"}));
    owner.focused = true;
    EXPECT_EQ(drawn(), (std::vector<std::u16string>{u"0"}));
    // The variable is changed behind the box, which reads it again when it paints. A number other
    // than zero is shown even with the Auto text switched on.
    value = 12;
    owner.focused = false;
    EXPECT_EQ(drawn(), (std::vector<std::u16string>{u"12"}));
}

TEST_F(ValueEditBoxTest, PressAndDragPlaceTheCaretAndSelectByCharacterPositions) {
    Make(0, 99999, 1234);
    auto canvas = ui::Canvas::Create(60, 22);
    {
        WinControlDC dc(&owner, canvas.get());
        // Mouse positions are turned into character indexes from what the last paint measured, so
        // a paint must come before the presses below.
        box->Paint(dc);  // measures the character positions
    }
    // Right-aligned in the box less 2: the text ends at 58.
    EXPECT_EQ(box->CharIndexAt(58), 4);
    EXPECT_EQ(box->CharIndexAt(0), 0);  // left of the text
    box->OnLButtonDown({59, 10});
    EXPECT_EQ(box->GetCaret(), 4);
    EXPECT_EQ(box->GetAnchor(), -1);
    // The anchor becomes the place of the press, 4, and the caret follows the mouse to 0.
    box->OnMouseDrag({0, 10});
    EXPECT_EQ(box->GetAnchor(), 4);
    EXPECT_EQ(box->GetCaret(), 0);
    box->OnMouseDrag({59, 10});  // back onto the anchor: no selection
    EXPECT_EQ(box->GetAnchor(), -1);
    box->OnLButtonUp({59, 10});
    // The same drag selected the whole text while the button was down, so an unmoved caret shows
    // that the release ended it.
    box->OnMouseDrag({0, 10});
    EXPECT_EQ(box->GetCaret(), 4);  // released: drags no longer select
}

// The boxes share one timer that appears with the first box and goes with the last. The three
// orders remove the oldest, the newest and the middle box first, so the timer cannot depend on a
// particular box.
TEST_F(ValueEditBoxTest, TheBlinkTimerLivesWhileAnyBoxDoes) {
    Make(0, 100, 0);
    // The fixture's own box would keep the timer alive and spoil the counts below.
    box.reset();
    EXPECT_EQ(CValueEditBoxTimer::Instance(), nullptr);
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, {2, 0, 1}, {1, 2, 0}}) {
        std::unique_ptr<CValueEditBox> boxes[3];
        for (auto& b : boxes)
            b = std::make_unique<CValueEditBox>(&owner, nullptr);
        ASSERT_NE(CValueEditBoxTimer::Instance(), nullptr);
        EXPECT_NE(CValueEditBoxTimer::Instance()->GetTimerId(), 0);
        for (size_t i = 0; i < order.size(); ++i) {
            // Checked before each removal, so the timer must still be there when a single box is
            // left.
            EXPECT_NE(CValueEditBoxTimer::Instance(), nullptr);
            boxes[order[i]].reset();
        }
        EXPECT_EQ(CValueEditBoxTimer::Instance(), nullptr);
    }
}

TEST_F(ValueEditBoxTest, ABlinkTogglesTheCaretOnlyWhileEdited) {
    Make(0, 100, 0);
    EXPECT_TRUE(box->IsCaretVisible());
    // Calls the timer handler directly, so the test does not have to wait for a tick.
    CValueEditBoxTimer::Instance()->OnTimer();
    EXPECT_FALSE(box->IsCaretVisible());
    owner.focused = false;
    CValueEditBoxTimer::Instance()->OnTimer();
    EXPECT_FALSE(box->IsCaretVisible());
    owner.focused = true;
    // The owner has the focus again but is disabled, and the caret still does not toggle: blinking
    // needs both.
    owner.Enable(false);
    CValueEditBoxTimer::Instance()->OnTimer();
    EXPECT_FALSE(box->IsCaretVisible());
}

// An empty list answers 0 for both value and index. An item added by text alone takes its index as
// its value, and a separator uses up an index, so Fourth has value 3.
TEST(ValueDropDownBoxTest, ItemsAnswerValuesAndTextsWithoutIndexingAnEmptyList) {
    int32_t value = 7;
    CValueHolder holder(&value, 0);
    CGenericControl owner(nullptr, nullptr);
    CValueDropDownBox box(&owner, &holder);
    EXPECT_EQ(box.GetItemValue(0), 0);
    EXPECT_EQ(box.GetCurrentIndex(), 0);
    std::u16string text = u"stale";
    box.GetItemText(text);
    EXPECT_TRUE(text.empty());
    box.AddItemText(u"First");       // value 0
    box.AddItem(u"Seven", 7, true);  // value 7
    box.AddSeparator();
    box.AddItemText(u"Fourth");  // value 3, its index
    EXPECT_EQ(box.ItemCount(), 4);
    struct Case {
        // The separator answers 0xFFFF. Indexes outside the list, here 4 and -1, give the value of
        // the last item.
        int32_t index, value;
    } cases[] = {{0, 0}, {1, 7}, {2, 0xFFFF}, {3, 3}, {4, 3}, {-1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(box.GetItemValue(c.index), c.value) << c.index;
    EXPECT_EQ(box.GetCurrentIndex(), 1);
    box.GetItemText(text);
    EXPECT_EQ(text, u"Seven");
    // The variable takes 42 although no item holds it, and the current index falls back to 0.
    box.SelectValue(42);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(box.GetCurrentIndex(), 0);  // no item holds 42
    // The disabled state is kept by value, apart from the items, so clearing the list does not
    // reset it and it must be enabled again explicitly.
    box.SetItemEnabled(3, false);
    box.ClearItems();
    EXPECT_EQ(box.ItemCount(), 0);
    EXPECT_TRUE(box.IsItemDisabled(3));  // disabled values outlive the items
    box.SetItemEnabled(3, true);
    EXPECT_FALSE(box.IsItemDisabled(3));
}

// Remembers the x of every vertical line.
class VerticalLines : public WinControlDC {
public:
    using WinControlDC::WinControlDC;
    // Notes the line and then lets the base class draw it, so the painting itself is unchanged.
    void DrawLine(UiPoint from, UiPoint to, uint32_t color) override {
        if (from.x == to.x)
            xs.push_back(from.x);
        WinControlDC::DrawLine(from, to, color);
    }
    std::vector<int32_t> xs;
};

// Comparing the whole list also proves that no other vertical line is drawn through DrawLine,
// neither a second separator nor a border.
TEST(ValueDropDownBoxTest, TheRoundFaceSeparatesTheArrowPartWithOneLine) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    int32_t value = 0;
    CValueHolder holder(&value, 0);
    CGenericControl owner(nullptr, nullptr);
    owner.SetRect({0, 0, 100, 23});
    CValueDropDownBox box(&owner, &holder);
    box.SetRect({0, 0, 100, 23});
    box.SetStyle(CValueDropDownBox::kStyleRound);
    box.AddItemText(u"Fine");
    auto canvas = ui::Canvas::Create(100, 23);
    VerticalLines dc(&owner, canvas.get());
    box.Paint(dc);
    // The face is 99 x 22: the arrow part is 22 wide, the line at 99 x (1 - 22 / 99).
    EXPECT_EQ(dc.xs, (std::vector<int32_t>{77}));
}

}  // namespace
}  // namespace qv::controls::test
