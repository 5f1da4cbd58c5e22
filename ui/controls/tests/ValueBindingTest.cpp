/*
 * Checks how controls read and write the values behind them. CValueHolder comes first, bound to
 * nothing, to a plain integer or to a CValue that keeps one number per level; then the parameter
 * button, which tells its dialog about changes, and the parameter panel, whose label shows and
 * forwards what belongs to the panel. The tests change the bound variable directly as well as
 * through the control, so they also show which changes the control notices. LabelledValue takes
 * the minimum, maximum, value, step and kind, in that order.
 */
#include <gtest/gtest.h>

#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CFilterParameterButton.h"
#include "ui/controls/CFilterParameterControl.h"
#include "ui/controls/CValueHolder.h"
#include "ui/controls/tests/ValueTestSupport.h"

namespace qv::controls::test {
namespace {

TEST(ValueHolderTest, AHolderBoundToNothingReadsZeroAndKeepsItsOwnLimits) {
    CValueHolder holder;
    // With nothing bound the write is dropped without error, and the next read gives 0.
    holder.SetValue(9);
    EXPECT_EQ(holder.GetValue(), 0);
    EXPECT_EQ(holder.GetMin(), 0);
    EXPECT_EQ(holder.GetMax(), 0);
    holder.SetOwnMin(-3);
    holder.SetOwnMax(12);
    EXPECT_EQ(holder.GetMin(), -3);
    EXPECT_EQ(holder.GetMax(), 12);
    // Starts with old text to prove that GetCaption clears its output when there is nothing to
    // name.
    std::u16string caption = u"stale";
    holder.GetCaption(caption);
    EXPECT_TRUE(caption.empty());
}

// A kind of -1 asks for the binding's own kind. An integer has none and gives 0, a CValue gives
// its own kind, and a null CValue leaves -1 in place. An explicit kind wins over the one in the
// value.
TEST(ValueHolderTest, AnIntBindingWritesTheVariableAndTakesKindMinusOneAsZero) {
    int32_t variable = 4;
    CValueHolder holder(&variable, -1);
    EXPECT_EQ(holder.GetKind(), 0);
    EXPECT_EQ(holder.GetValue(), 4);
    holder.SetValue(-8);
    EXPECT_EQ(variable, -8);
    CValue value = LabelledValue(0, 100, 5, 1, 3);
    EXPECT_EQ(CValueHolder(&value, -1).GetKind(), 3);
    EXPECT_EQ(CValueHolder(&value, 2).GetKind(), 2);
    // The cast chooses the CValue constructor, because a bare null pointer would fit the integer
    // one as well.
    EXPECT_EQ(CValueHolder(static_cast<CValue*>(nullptr), -1).GetKind(), -1);
}

TEST(ValueHolderTest, ReadingAnotherLevelFallsBackToTheDefaultWithoutAddingAnEntry) {
    CValue value = LabelledValue(0, 100, 30);
    CValueHolder holder(&value, 0);
    // The holder is now tied to level 3, for which the value has no entry, so reads fall back to
    // the default stored under key -1.
    holder.SetValueLevel(3);
    EXPECT_EQ(holder.GetValue(), 30);
    // Painting reads values; a read must leave the level map as it was.
    EXPECT_EQ(value.values.count(3), 0u);
    // A write through a holder tied to a level touches that level alone: level 3 becomes 44 while
    // the default stays 30.
    holder.SetValue(44);
    EXPECT_EQ(value.values.at(3), 44);
    EXPECT_EQ(value.values.at(-1), 30);
    EXPECT_EQ(holder.GetValue(), 44);
}

// This holder has no level of its own, so a write follows the value's current level and also
// updates the default under -1, unlike the write to a fixed level above.
TEST(ValueHolderTest, WritesAtTheCurrentLevelGoToThatLevelAndTheDefault) {
    CValue value = LabelledValue(0, 100, 30);
    CValueHolder holder(&value, 0);
    value.currentLevel = 2;
    holder.SetValue(7);
    EXPECT_EQ(value.values.at(2), 7);
    EXPECT_EQ(value.values.at(-1), 7);
    EXPECT_EQ(holder.GetValue(), 7);
    value.values.erase(2);
    // With a current level of -1, the level and the default are the same entry, so the write
    // leaves one entry in the map.
    value.currentLevel = -1;
    holder.SetValue(9);
    EXPECT_EQ(value.values.size(), 1u);
    EXPECT_EQ(value.values.at(-1), 9);
}

// Limits are multiplied by the step before they are shown: 0 to 50 with step 2 reads 0% to 100%.
// Kinds 1 and 3 carry the percent sign, 0 and 2 do not, and a plain 0 to 1 switch shows no range.
TEST(ValueHolderTest, CaptionsNameTheValueWithItsRangeTimesTheStep) {
    struct Case {
        int32_t min, max, step, kind;
        std::u16string caption;
    } cases[] = {
        {0, 100, 1, 3, u"Grain (0%...100%)"},
        {0, 50, 2, 1, u"Grain (0%...100%)"},
        {0, 1, 1, 0, u"Grain"},
        {-50, 50, 2, 0, u"Grain (-100...100)"},
        {-5, 5, 1, 2, u"Grain (-5...5)"},
    };
    for (const Case& c : cases) {
        CValue value = LabelledValue(c.min, c.max, 0, c.step, c.kind);
        CValueHolder holder(&value, c.kind);
        std::u16string caption;
        holder.GetCaption(caption);
        EXPECT_EQ(caption, c.caption) << c.kind << " " << c.max;
    }
}

class Button : public CFilterParameterButton {
public:
    using CFilterParameterButton::CFilterParameterButton;
};

// A notification reaches the dialog on the first call, when the value differs from the one last
// reported, or when SetValue was called since then. Repeated calls with none of these are dropped,
// so callers may notify freely.
TEST(ParameterButtonTest, ValueBoundButtonsNotifyOnceForEachRealChangeOrWrite) {
    Log log;
    ValueDialog dialog(&log);
    CValue value = LabelledValue(0, 100, 10);
    auto* button =
        static_cast<Button*>(dialog.AddChildOrDelete(new Button(&dialog, u"Amount", &value, 0)));
    EXPECT_TRUE(button->IsValueBound());
    EXPECT_TRUE(button->IsNotifyEnabled());
    // The first call always reaches the dialog, even without a change.
    button->NotifyValueChanged();
    EXPECT_EQ(dialog.changes, 1);
    button->NotifyValueChanged();
    EXPECT_EQ(dialog.changes, 1);
    value.SetValue(20);  // a change made behind the control's back still counts
    button->NotifyValueChanged();
    EXPECT_EQ(dialog.changes, 2);
    // The value was already reported as 20, so only the write itself can cause the third
    // notification; the second of the two calls below finds nothing new.
    button->SetValue(20);  // a write of the same value counts once
    // The dialog receives this flag along with the change.
    button->SetSecondaryFlag(true);
    button->NotifyValueChanged();
    button->NotifyValueChanged();
    EXPECT_EQ(dialog.changes, 3);
    EXPECT_TRUE(dialog.lastSecondary);
}

// Writes reach the variable, but the dialog is not told, not even on the first call, which does
// get through for a button bound to a CValue.
TEST(ParameterButtonTest, IntBoundButtonsNeverCallTheDialog) {
    Log log;
    ValueDialog dialog(&log);
    int32_t variable = 0;
    auto* button =
        static_cast<Button*>(dialog.AddChildOrDelete(new Button(&dialog, u"Show", &variable, 0)));
    button->SetValue(1);
    button->NotifyValueChanged();
    EXPECT_EQ(variable, 1);
    EXPECT_EQ(dialog.changes, 0);
    EXPECT_EQ(button->GetTooltipText(), u"Show");
}

// Kind -1 takes kind 1 from the value, hence the percent range. With a null value the button's own
// caption is used.
TEST(ParameterButtonTest, TooltipsAreTheValuesCaptionOrTheButtonsCaption) {
    CValue labelled = LabelledValue(0, 100, 0, 1, 1);
    Button a(nullptr, u"Amount", &labelled, -1);
    EXPECT_EQ(a.GetTooltipText(), u"Grain (0%...100%)");
    Button b(nullptr, u"Amount", static_cast<CValue*>(nullptr), 0);
    EXPECT_EQ(b.GetTooltipText(), u"Amount");
}

// Records the mouse events that reach the panel, so the label's forwarding can be checked. The
// panel value itself plays no part in these tests.
class Panel : public CFilterParameterControl {
public:
    using CFilterParameterControl::CFilterParameterControl;
    int32_t GetPanelValue() override { return 0; }
    void OnMouseMove(UiPoint point) override { moves.push_back(point); }
    void OnMouseEnter() override { ++enters; }
    void OnMouseLeave() override { ++leaves; }
    std::vector<UiPoint> moves;
    int enters = 0;
    int leaves = 0;
};

TEST(ParameterPanelTest, TheLabelShowsTheCaptionOrTheValuesLabelWithAColon) {
    CValue value = LabelledValue(0, 100, 0);
    // An empty caption makes the label fall back to the value's own text and add a colon; a given
    // caption is shown as it is.
    Panel unnamed(nullptr, u"", &value);
    EXPECT_EQ(unnamed.GetLabel()->GetText(), u"Grain amount:");
    Panel named(nullptr, u"Strength", &value);
    EXPECT_EQ(named.GetLabel()->GetText(), u"Strength");
    EXPECT_EQ(named.GetText(), u"Strength");
    EXPECT_TRUE(named.IsValueBound());
    EXPECT_EQ(named.GetEditedValue(), &value);
    CValue other = LabelledValue(0, 1, 0);
    CValue* pointed = &other;
    // Takes the address of a value pointer, not of a value. From here on the panel edits the other
    // value.
    named.SetValueRef(&pointed);
    EXPECT_EQ(named.GetEditedValue(), &other);
}

// The flags go with the form of the range: 1 for percent, 2 for -100 to 100 and 0 when no range is
// shown. The tooltip shows limits times the step, while GetMin and GetMax return them unscaled, so
// -50 to 50 with step 2 reads -100 to 100.
TEST(ParameterPanelTest, TooltipsUseThePercentFormOnlyForPercentages) {
    struct Case {
        int32_t min, max, step, kind;
        std::u16string tooltip;
        int32_t flags;
    } cases[] = {
        {0, 100, 1, 1, u"Grain strength (0%...100%)", 1},
        {-50, 50, 2, 0, u"Grain strength (-100...100)", 2},
        {0, 1, 1, 0, u"Grain strength", 0},
        {0, 3, 1, 4, u"Grain strength", 0},
    };
    for (const Case& c : cases) {
        CValue value = LabelledValue(c.min, c.max, 0, c.step, c.kind);
        Panel panel(nullptr, u"Strength", &value);
        EXPECT_EQ(panel.GetTooltipText(), c.tooltip) << c.kind;
        EXPECT_EQ(panel.GetLabel()->GetTooltipText(), c.tooltip) << c.kind;
        EXPECT_EQ(panel.GetFlags(), c.flags) << c.kind;
        EXPECT_EQ(panel.GetMin(), c.min);
        EXPECT_EQ(panel.GetMax(), c.max);
        EXPECT_EQ(panel.GetStep(), c.step);
    }
}

TEST(ParameterPanelTest, TheLabelHandsMouseEventsToItsPanelAndFollowsItsState) {
    CValue value = LabelledValue(0, 100, 0);
    Panel panel(nullptr, u"Strength", &value);
    CParamLabel* label = panel.GetLabel();
    EXPECT_TRUE(label->IsMouseTarget());
    label->OnMouseEnter();
    // The point arrives at the panel unchanged, with no offset added for the label's position.
    label->OnMouseMove({3, 4});
    label->OnMouseLeave();
    EXPECT_EQ(panel.enters, 1);
    EXPECT_EQ(panel.leaves, 1);
    ASSERT_EQ(panel.moves.size(), 1u);
    EXPECT_EQ(panel.moves[0], (UiPoint{3, 4}));
    panel.Enable(false);
    EXPECT_FALSE(label->IsEnabled());
    panel.Enable(true);
    EXPECT_TRUE(label->IsEnabled());
    // Interactivity outranks enabling: once it is off, Enable(true) no longer enables the label.
    panel.SetInteractive(false);
    panel.Enable(true);
    EXPECT_FALSE(label->IsEnabled());
    panel.Show(false);
    EXPECT_FALSE(label->IsVisible());
}

// Stands in as the target of a label's double clicks and records the points it is handed.
class DoubleClicks : public CGenericControl {
public:
    DoubleClicks() : CGenericControl(nullptr, nullptr) {}
    void OnLButtonDblClk(UiPoint point) override { points.push_back(point); }
    std::vector<UiPoint> points;
};

// The label's text serves as its tooltip too. A double click goes to the target with its point
// unchanged, and the target may be missing.
TEST(FilterLabelTest, ALabelIsEighteenHighAndHandsDoubleClicksToItsTarget) {
    CFilterLabel label(nullptr, u"Radius");
    EXPECT_EQ(label.GetHeight(), 18);
    EXPECT_EQ(label.GetTooltipText(), u"Radius");
    EXPECT_TRUE(label.GetWordWrap());
    label.OnLButtonDblClk({1, 1});  // no target: nothing happens
    DoubleClicks target;
    label.SetDoubleClickTarget(&target);
    label.OnLButtonDblClk({5, 6});
    ASSERT_EQ(target.points.size(), 1u);
    EXPECT_EQ(target.points[0], (UiPoint{5, 6}));
}

}  // namespace
}  // namespace qv::controls::test
