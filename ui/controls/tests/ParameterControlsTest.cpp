/*
 * Google Test cases that call the handlers of sliders, check boxes, drop-downs and preview tabs
 * directly and then read back what changed. A control is bound to a CValue or a plain int, and a
 * ValueDialog counts the changes and previews reported to it. Most checks therefore compare the
 * bound value with dialog.changes, which shows both that an input took effect and that it was
 * reported the right number of times. Values carry over from step to step within a test, so the
 * order of the calls matters. The last fixture opens a real dialog window and picks menu entries
 * from a timer while the menu is open.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterPreviewButton.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/KeyState.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ValueTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// Records the command ids in the order they arrive, so a test can compare the whole sequence at
// once and notice a missing or doubled command as well as a wrong one.
class Commands : public CControlActionHandler {
public:
    bool HandleAction(CGenericControl*, intptr_t, int32_t command) override {
        ids.push_back(command);
        return true;
    }
    std::vector<int32_t> ids;
};

// A dialog without a window holding the controls under test.
class ParameterControlsTest : public ::testing::Test {
protected:
    // A fatal failure here makes Google Test skip the test body, so no control is built without
    // the widget application.
    void SetUp() override { ASSERT_TRUE(ui::EnsureWidgetApplication()); }
    template <typename T>
    T* Add(T* control) {
        // The cast restores the concrete type, because the dialog hands the control back as a more
        // general one. Tests keep the pointer for their calls and leave deletion to the dialog.
        return static_cast<T*>(dialog.AddChildOrDelete(control));
    }
    // Holds Shift through a real key event for the rest of the scope.
    struct ShiftHeld {
        ShiftHeld() {
            // The key event needs a window as its target, and the dialog of this fixture has none.
            window = ui::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 50, 50);
            ui::SendKey(window, ui::kKeyShift, true);
            DropWaiting();
        }
        ~ShiftHeld() {
            // The release goes out while its target window still exists. Without it Shift would
            // stay down for the tests that follow, since IsShiftKeyDown asks about no particular
            // window.
            ui::SendKey(window, ui::kKeyShift, false);
            DropWaiting();
            ui::DestroyWindow(window);
        }
        ui::NativeWindow* window;
    };
    // Must stay declared before the dialog, which receives its address: members are destroyed in
    // reverse order, so the log outlives the dialog.
    Log log;
    ValueDialog dialog{&log};
};

// The final count of 5 is made of two steps with Shift, one wheel turn, one key and one OnStep.
// The direct SetValue calls add nothing to it, and neither does the refused letter.
TEST_F(ParameterControlsTest, StepsClampToTheRangeAndEachNotifies) {
    CValue value = LabelledValue(0, 100, 95);
    auto* slider = Add(new CFilterSlider(&dialog, u"Amount", &value));
    {
        ShiftHeld shift;
        // Stops the test early if the key event did not register; a plain step of 1 would only
        // reach 96 and look like a fault in the slider.
        ASSERT_TRUE(IsShiftKeyDown());
        EXPECT_TRUE(slider->OnKeyDown(ui::kKeyUp));
        EXPECT_EQ(value.GetValue(-1), 100);
        value.SetValue(3);
        slider->OnMouseWheel({}, -1);
        EXPECT_EQ(value.GetValue(-1), 0);
    }
    EXPECT_EQ(dialog.changes, 2);
    // Three notches move the value from 0 to 1, not to 3, because without Shift the size of the
    // turn does not count.
    slider->OnMouseWheel({}, 3);  // by the sign of the notches
    EXPECT_EQ(value.GetValue(-1), 1);
    EXPECT_TRUE(slider->OnKeyDown(ui::kKeyDown));
    EXPECT_EQ(value.GetValue(-1), 0);
    value.SetValue(50);
    // Unlike the wheel, the amount matters here: -2 takes 50 down to 40.
    slider->OnStep({}, -2);
    EXPECT_EQ(value.GetValue(-1), 40);
    EXPECT_FALSE(slider->OnKeyDown('A'));
    EXPECT_EQ(dialog.changes, 5);
}

TEST_F(ParameterControlsTest, ADoubleClickResetsToTheRangesValueNearestZero) {
    // Not the declared default (the start here): 0, or the range's end nearest to it.
    struct Case {
        // In the last row the whole range lies below zero, so the nearest end is the maximum: -20
        // goes to -10. In the first row it lies above, and 50 goes to the minimum, 20.
        int32_t min, max, start, reset;
    } cases[] = {{20, 80, 50, 20}, {-100, 100, 50, 0}, {0, 10, 7, 0}, {-50, -10, -20, -10}};
    for (const Case& c : cases) {
        CValue value = LabelledValue(c.min, c.max, c.start);
        auto* slider = Add(new CFilterSlider(&dialog, u"Amount", &value));
        slider->OnLButtonDblClk({});
        EXPECT_EQ(value.GetValue(-1), c.reset) << c.min;
    }
}

TEST_F(ParameterControlsTest, ADisabledSliderIgnoresThePointer) {
    CValue value = LabelledValue(0, 100, 50);
    auto* slider = Add(new CFilterSlider(&dialog, u"Amount", &value));
    slider->SetRect({0, 0, 300, 26});
    slider->Enable(false);
    // Both x positions lie on the bar, which spans 80..234 at this width, so an enabled slider
    // would jump and drag. The double click would reset 50 to 0. An unchanged value and a count of
    // 0 rule out all of these.
    slider->OnLButtonDown({90, 13});
    slider->OnMouseDrag({200, 13});
    slider->OnLButtonUp({200, 13});
    slider->OnLButtonDblClk({90, 13});
    EXPECT_EQ(value.GetValue(-1), 50);
    EXPECT_EQ(dialog.changes, 0);
}

// The thumb track is 140 wide for 100 units, so x = 94 is 7 along it and gives 7 x 100 / 140 = 5.
// The press at 87 sets 0, the first drag 5 and the last one 100, which makes three notifications;
// the repeated drag adds none.
TEST_F(ParameterControlsTest, PressesOnTheBarJumpAndDragsNotifyEveryChange) {
    CValue value = LabelledValue(0, 100, 50);
    auto* slider = Add(new CFilterSlider(&dialog, u"Amount", &value));
    slider->SetRect({0, 0, 300, 26});  // bar 80..234: thumb track 87..227
    slider->OnLButtonDown({87, 13});
    EXPECT_EQ(value.GetValue(-1), 0);
    EXPECT_EQ(dialog.changes, 1);
    slider->OnMouseDrag({94, 13});
    slider->OnMouseDrag({94, 13});  // no change: no notification
    slider->OnMouseDrag({227, 13});
    slider->OnLButtonUp({227, 13});
    EXPECT_EQ(value.GetValue(-1), 100);
    EXPECT_EQ(dialog.changes, 3);
    slider->OnLButtonDown({260, 13});  // the edit box places its caret, the value stays
    slider->OnLButtonUp({260, 13});
    EXPECT_EQ(value.GetValue(-1), 100);
    EXPECT_EQ(dialog.changes, 3);
}

TEST_F(ParameterControlsTest, TypedDigitsReachTheValueThroughTheEditBox) {
    CValue value = LabelledValue(0, 100, 5);
    auto* slider = Add(new CFilterSlider(&dialog, u"Amount", &value));
    // Puts the caret behind the 5, so that the digit typed next is appended and gives 57.
    slider->OnKeyDown(ui::kKeyEnd);
    EXPECT_EQ(dialog.changes, 0);  // the value did not change
    EXPECT_TRUE(slider->OnKeyDown('7'));
    EXPECT_EQ(value.GetValue(-1), 57);
    EXPECT_EQ(dialog.changes, 1);
    // The key counts as handled although its result is refused. The value keeps its last valid
    // number instead of being clamped to 100.
    EXPECT_TRUE(slider->OnKeyDown('7'));  // 577 is out of range
    EXPECT_EQ(value.GetValue(-1), 57);
    EXPECT_EQ(dialog.changes, 1);
}

// Child rectangles are relative to the row, which is 300 wide here. From the right come the unit
// column of 12 (288..300), a gap of 7, the edit box of 40 (241..281) and another gap of 7. The bar
// takes what is left between the label's 80 and 234.
TEST_F(ParameterControlsTest, TheRowIsLaidOutFromTheRightEdgeWithAUnitColumn) {
    CValue percent = LabelledValue(0, 100, 5, 1, 1);
    CValue plain = LabelledValue(0, 100, 5);
    auto* a = Add(new CFilterSlider(&dialog, u"Amount", &percent, 1));
    auto* b = Add(new CFilterSlider(&dialog, u"Amount", &plain));
    EXPECT_EQ(a->GetHeight(), 26);
    a->SetRect({10, 10, 310, 36});
    b->SetRect({10, 40, 310, 66});
    EXPECT_EQ(a->Caption().GetRect(), (UiRect{0, 0, 80, 26}));
    EXPECT_EQ(a->Bar().GetRect(), (UiRect{80, 0, 234, 26}));
    EXPECT_EQ(a->EditBox().GetRect(), (UiRect{241, 0, 281, 26}));
    ASSERT_NE(a->UnitLabel(), nullptr);
    EXPECT_EQ(std::u16string(a->UnitLabel()->GetText()), u"%");
    EXPECT_EQ(a->UnitLabel()->GetRect(), (UiRect{288, 0, 300, 26}));
    // No unit for a plain number, but its column stays free.
    EXPECT_EQ(b->UnitLabel(), nullptr);
    EXPECT_EQ(b->EditBox().GetRect(), (UiRect{241, 0, 281, 26}));
    b->SetUnitColumn(false);
    b->SetEditWidth(50);
    b->SetLabelWidth(60);
    // The rectangle is set again after the three setters so that the row is laid out with the new
    // widths. Without the unit column the edit box ends at 300 and starts at 300 - 50 = 250, and
    // the bar runs from 60 to 250 - 7 = 243.
    b->SetRect({10, 40, 310, 66});
    EXPECT_EQ(b->EditBox().GetRect(), (UiRect{250, 0, 300, 26}));
    EXPECT_EQ(b->Bar().GetRect(), (UiRect{60, 0, 243, 26}));
    a->SetWideUnit(true);
    a->SetRect({10, 10, 310, 36});
    // A wide unit is 16 instead of 12 and grows by 2 on both sides, so it stays centred on 294 and
    // reaches 2 past the row's right edge.
    EXPECT_EQ(a->UnitLabel()->GetRect(), (UiRect{286, 0, 302, 26}));
}

// Supplies a fixed line through the UpdateText override, which leaves the layout test independent
// of any text computed from a value.
class TextSlider : public CFilterSliderWithText {
public:
    using CFilterSliderWithText::CFilterSliderWithText;
    void UpdateText() override { TextLabel().SetText(u"below"); }
};

TEST_F(ParameterControlsTest, ASliderWithTextPutsItsLineUnderTheBar) {
    CValue value = LabelledValue(0, 100, 0, 1, 1);
    auto* slider = Add(new TextSlider(&dialog, u"Amount", &value, 1));
    // The usual row of 26 plus 18 for the line of text. The line takes the bar's left and right
    // edges, 80 and 234.
    EXPECT_EQ(slider->GetHeight(), 44);
    EXPECT_EQ(slider->GetFontKind(), 7);
    EXPECT_TRUE(slider->GetEditFlag());
    slider->SetEditWidth(70);  // not consulted by this row
    slider->SetRect({0, 0, 300, 44});
    EXPECT_EQ(slider->Bar().GetRect(), (UiRect{80, 0, 234, 26}));
    EXPECT_EQ(slider->EditBox().GetRect(), (UiRect{241, 0, 281, 26}));
    EXPECT_EQ(slider->UnitLabel()->GetRect(), (UiRect{288, 0, 300, 26}));
    EXPECT_EQ(slider->TextLabel().GetRect(), (UiRect{80, 26, 234, 44}));
}

// Undo and redo are switched off one after the other to show that each item follows its own flag.
// Command 7 stays enabled with both off, so the dialog's state restricts nothing but those two.
TEST_F(ParameterControlsTest, HistoryItemsFollowTheDialogsUndoState) {
    CValue value = LabelledValue(0, 100, 0);
    auto* slider = Add(new CFilterSlider(&dialog, u"Amount", &value));
    dialog.canUndo = false;
    EXPECT_FALSE(slider->IsMenuCommandEnabled(CFilterTrackBar::kMenuUndo));
    EXPECT_TRUE(slider->IsMenuCommandEnabled(CFilterTrackBar::kMenuRedo));
    dialog.canRedo = false;
    EXPECT_FALSE(slider->IsMenuCommandEnabled(CFilterTrackBar::kMenuRedo));
    EXPECT_TRUE(slider->IsMenuCommandEnabled(7));
}

// With a plain int the limits come from the constructor, here 1 and 10. A step from 8 ends at 10,
// and the double click goes to 1 because zero lies below the range. Both write the variable, yet
// the dialog's count stays at 0.
TEST_F(ParameterControlsTest, IntBoundSlidersKeepTheirOwnLimitsAndNeverNotify) {
    int32_t variable = 8;
    auto* slider = Add(new CFilterSlider(&dialog, u"Size", &variable, u"Brush size", 1, 10, 0, 0));
    EXPECT_EQ(slider->GetTooltipText(), u"Brush size");
    EXPECT_EQ(slider->GetMin(), 1);
    EXPECT_EQ(slider->GetMax(), 10);
    slider->OnStep({}, 1);
    EXPECT_EQ(variable, 10);
    slider->OnLButtonDblClk({});
    EXPECT_EQ(variable, 1);
    EXPECT_EQ(dialog.changes, 0);
}

TEST_F(ParameterControlsTest, ToggleBoxesTurnAnyValueButOneIntoOne) {
    CValue value = LabelledValue(-1, 1, -1);
    auto* box = Add(new CFilterCheckbox(&dialog, u"Mono", &value));
    EXPECT_EQ(box->GetHeight(), 16);
    EXPECT_TRUE(box->GetFlagB());
    Commands commands;
    box->SetActionHandler(&commands);
    box->SetCommandId(300);
    struct Step {
        int32_t after;
        int changes;
    } steps[] = {{1, 1}, {0, 2}, {1, 3}};  // from mixed -1
    for (const Step& s : steps) {
        box->OnClick(UiPoint{});
        EXPECT_EQ(value.GetValue(-1), s.after);
        EXPECT_EQ(dialog.changes, s.changes);
    }
    EXPECT_EQ(commands.ids, (std::vector<int32_t>{300, 300, 300}));
    box->Enable(false);
    box->OnClick(UiPoint{});
    EXPECT_EQ(value.GetValue(-1), 1);
    EXPECT_EQ(commands.ids.size(), 3u);  // a disabled box ignores the click entirely
    int32_t variable = 0;
    auto* plain = Add(new CFilterCheckbox(&dialog, u"Grid", &variable));
    plain->OnClick(UiPoint{});
    EXPECT_EQ(variable, 1);
    // The click on the int-bound box changed its variable but left the count at the 3 reached by
    // the first box.
    EXPECT_EQ(dialog.changes, 3);
}

// The boxes share one value and differ in the number they stand for, so a box is checked when the
// value equals its own number. Clicking the selected box still sends its command, 501, but neither
// changes the value nor notifies.
TEST_F(ParameterControlsTest, RadioBoxesSelectTheirValueAndTheSelectedOneChangesNothing) {
    CValue value = LabelledValue(0, 2, 1);
    CFilterCheckbox* boxes[3];
    Commands commands;
    for (int32_t i = 0; i < 3; ++i) {
        boxes[i] = Add(new CImageCheckbox(&dialog, u"Mode", &value));
        boxes[i]->SetRadioMode(true);
        boxes[i]->SetCheckedValue(i);
        boxes[i]->SetCommandId(500 + i);
        boxes[i]->SetActionHandler(&commands);
    }
    boxes[0]->NotifyValueChanged();  // the first notification always goes out
    // Taken after the explicit notification, so that the checks below count nothing but what the
    // clicks cause.
    const int before = dialog.changes;
    boxes[1]->OnClick(UiPoint{});
    EXPECT_EQ(value.GetValue(-1), 1);
    EXPECT_EQ(dialog.changes, before);
    EXPECT_EQ(commands.ids, (std::vector<int32_t>{501}));
    boxes[2]->OnClick(UiPoint{});
    EXPECT_EQ(value.GetValue(-1), 2);
    EXPECT_EQ(dialog.changes, before + 1);
    int checked = 0;
    for (CFilterCheckbox* box : boxes)
        checked += box->IsChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(boxes[2]->IsChecked());
}

// Paints a box without a dialog straight onto a canvas. The lambda sets the bound variable before
// each painting, so one box shows all three states in turn, and it returns the pixel in the middle
// of the box.
TEST_F(ParameterControlsTest, TheBoxDrawsATickForOnAndASquareForMixed) {
    int32_t variable = 0;
    CFilterCheckbox box(nullptr, nullptr, &variable);
    box.SetRect({0, 0, 20, 16});
    auto canvas = ui::Canvas::Create(20, 16);
    // The box is 14 units at (1, 1); inside it the tick area is (3, 3)..(13, 13).
    auto centre = [&](int32_t v) {
        variable = v;
        WinControlDC dc(&box, canvas.get());
        box.Paint(dc);
        return canvas->PixelAt(8, 8);
    };
    WinControlDC dc(&box, canvas.get());
    uint32_t bright, mixed;
    dc.BrightTextColor(bright);
    dc.ThemeColor9(mixed);
    // The low byte of a theme colour is its red part, which is compared with the red channel of
    // the pixel.
    EXPECT_EQ(centre(0).r, static_cast<int>(bright & 0xFF));
    EXPECT_EQ(centre(-1).r, static_cast<int>(mixed & 0xFF));
    EXPECT_EQ(canvas->PixelAt(1, 1).r, 0);  // the black outline
    // The tick's lowest stroke passes 45 degrees down from (3, 8) to (7, 12).
    centre(1);
    // This pixel is on that stroke, 3 right and 3 down from its start. Being darker than the
    // middle grey is enough, so the check does not depend on how the stroke's edge is smoothed.
    EXPECT_LT(canvas->PixelAt(6, 11).r, 128);
}

TEST_F(ParameterControlsTest, DropDownKeysAndTheWheelStepThroughTheRange) {
    CValue value = LabelledValue(0, 3, 3, 1, 4);
    for (const char16_t* item : {u"Fine", u"Medium", u"Coarse", u"Huge"})
        value.AddItem(item);
    auto* drop = Add(new CFilterDropDown(&dialog, u"Grain", &value));
    EXPECT_EQ(drop->GetHeight(), 23);
    ASSERT_EQ(drop->GetItemCount(), 4);
    std::u16string text;
    drop->Box()->GetItemText(text);
    EXPECT_EQ(text, u"Huge");
    ASSERT_NE(drop->CaptionLabel(), nullptr);
    // A row with key 0 turns the wheel instead, and each row continues from the value the previous
    // one left. Positive notches move towards the first item, negative ones towards the last. Keys
    // count as handled even where the value cannot move, as with Down at 3 in the first row.
    struct Step {
        int32_t key, notches, value;
    } steps[] = {{ui::kKeyDown, 0, 3}, {0, -1, 3},         {ui::kKeyHome, 0, 0},
                 {ui::kKeyUp, 0, 0},   {0, 2, 0},          {0, -1, 1},
                 {ui::kKeyDown, 0, 2}, {ui::kKeyEnd, 0, 3}};
    for (const Step& s : steps) {
        if (s.key)
            EXPECT_TRUE(drop->OnKeyDown(s.key));
        else
            drop->OnMouseWheel({}, s.notches);
        EXPECT_EQ(value.GetValue(-1), s.value) << s.key << " " << s.notches;
    }
    EXPECT_FALSE(drop->OnKeyDown(ui::kKeyLeft));
    // A drop-down without caption has no label; the box still starts at the label width.
    auto* bare = Add(new CFilterDropDown(&dialog, u"", &value));
    EXPECT_EQ(bare->CaptionLabel(), nullptr);
    bare->SetLabelWidth(50);
    bare->SetRect({0, 0, 200, 23});
    EXPECT_EQ(bare->Box()->GetRect(), (UiRect{50, 0, 200, 23}));
    bare->SetFaceStyle(4);
    EXPECT_EQ(bare->GetFaceStyle(), 4);
    EXPECT_EQ(bare->Box()->GetCornerShape(), 7);
}

// The caption's alignment is set to 1 before the control's goes back to 0. Had the control passed
// its own alignment on to the caption, the last check would find 0.
TEST_F(ParameterControlsTest, TheCaptionKeepsItsAlignmentWhenTheControlsChanges) {
    int32_t variable = 0;
    auto* drop = Add(new CFilterDropDown(&dialog, u"Size", &variable));
    drop->SetStyleValue(2);
    EXPECT_EQ(drop->CaptionLabel()->GetAlignment(), 0);
    EXPECT_EQ(drop->Box()->GetAlignment(), 2);
    drop->SetCaptionAlignment(1);
    drop->SetStyleValue(0);
    EXPECT_EQ(drop->CaptionLabel()->GetAlignment(), 1);
}

// A click on the selected tab still counts as a change, unlike one on a selected radio box. The
// way through -1 is not reported separately: one click gives one change, one preview and one
// command.
TEST_F(ParameterControlsTest, APreviewTabPassesThroughNoneAndTellsTheDialog) {
    int32_t current = 1;
    auto* tab = Add(new CFilterPreviewButton(&dialog, u"2", &current));
    EXPECT_EQ(tab->GetStyleValue(), 1);
    EXPECT_EQ(tab->GetCheckedValue(), -1);
    tab->SetRadioMode(true);
    tab->SetCheckedValue(1);
    tab->SetPreviewIndex(1);
    tab->SetCommandId(41004);
    Commands commands;
    tab->SetActionHandler(&commands);
    tab->OnClick(UiPoint{});  // the selected tab: to -1, then back to its own number
    EXPECT_EQ(current, 1);
    EXPECT_EQ(dialog.previews, (std::vector<int32_t>{1}));
    EXPECT_EQ(dialog.changes, 1);
    EXPECT_EQ(commands.ids, (std::vector<int32_t>{41004}));
    current = 0;
    tab->OnClick(UiPoint{});
    EXPECT_EQ(current, 1);
    EXPECT_EQ(dialog.previews, (std::vector<int32_t>{1, 1}));
    tab->Enable(false);
    tab->OnClick(UiPoint{});
    EXPECT_EQ(dialog.previews.size(), 2u);
}

// The drop-down's menu needs a window to open from.
class DropDownMenuTest : public ::testing::Test {
protected:
    // The callback that creates the drop-down has to be registered before CreateModeless, because
    // drop is used right after it. If the creation fails, the assertion leaves SetUp before the
    // null pointer is touched.
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<ValueDialog>(&log);
        dialog->extraControls.push_back([this](TestDialog& d) {
            drop = static_cast<CFilterDropDown*>(
                d.AddChildOrDelete(new CFilterDropDown(&d, u"Mode", &value)));
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Drop", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        drop->SetRect({10, 40, 210, 63});
        drop->AddValueItem(u"Below", -2, true);
        // In 16 bits -2 and 0xFFFE are the same number, so this pair would be mixed up if item
        // values were cut down to menu ids of that size.
        drop->AddValueItem(u"Mark", 0xFFFE, true);
        drop->AddSeparator();
        drop->AddValueItem(u"Off", 5, true);
        drop->AddValueItem(u"Hidden", 9, false);
        DropWaiting();
    }
    void TearDown() override {
        // The dialog goes first because its drop-down is bound to value and it was given the
        // address of log; both must still exist at that point.
        dialog.reset();
        DropWaiting();
    }
    // A click on the box while the timer picks the entry with the id in the open menu; an
    // entry that cannot be picked dismisses the menu. Answers whether the pick was taken.
    bool ClickChoosing(int32_t id) {
        bool taken = false;
        // The timer is set before the click because the pick has to happen while the menu opened
        // by OnClick is showing. It writes to a local variable by reference, so it must have fired
        // before this method returns.
        After(30, [id, &taken] {
            taken = ui::ChooseInOpenMenu(id);
            if (!taken)
                ui::ChooseInOpenMenu(0);
        });
        drop->OnClick(UiPoint{150, 10});
        DropWaiting();
        return taken;
    }
    Log log;
    // The range covers every item value used above, from -2 to 0xFFFE, so no choice is altered by
    // clamping.
    CValue value = LabelledValue(-5, 0xFFFF, 5);
    CFilterDropDown* drop = nullptr;
    std::unique_ptr<ValueDialog> dialog;
};

// Separators and hidden items take a number too: Below is 1, Mark 2, the separator 3, Off 4 and
// Hidden 5.
TEST_F(DropDownMenuTest, EveryItemValueCanBeChosenAndDisabledOnesCannot) {
    ClickChoosing(1);  // entries are numbered by item
    EXPECT_EQ(value.GetValue(-1), -2);
    ClickChoosing(2);
    EXPECT_EQ(value.GetValue(-1), 0xFFFE);
    const int changes = dialog->changes;
    // Items are disabled by value, not by entry number: the 5 here is Off, which is entry 4 in the
    // menu.
    drop->SetItemDisabled(5, true);
    EXPECT_FALSE(ClickChoosing(4));
    EXPECT_EQ(value.GetValue(-1), 0xFFFE);
    ClickChoosing(0);  // dismissed
    EXPECT_EQ(value.GetValue(-1), 0xFFFE);
    EXPECT_EQ(dialog->changes, changes);
    drop->SetItemDisabled(5, false);
    ClickChoosing(4);
    EXPECT_EQ(value.GetValue(-1), 5);
    EXPECT_FALSE(ClickChoosing(5));  // the hidden item is not in the menu
    EXPECT_EQ(value.GetValue(-1), 5);
}

}  // namespace
}  // namespace qv::controls::test
