/*
 * Tests a titled group of controls that stacks its children under a caption, draws itself in
 * several styles and can collapse to the caption alone. Sizes come from the style, the title, the
 * frame and the paddings, and the layout tests compare them with sums worked out by hand.
 * Collapsed states live as bits in one integer preference, and each collapsible group claims its
 * bit from a counter shared by the groups alive at the time. A click on the arrow does not toggle
 * at once but after a delay, so those tests run the event loop. The paint tests read pixels or
 * record the order of drawing calls.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// An application whose preferences also hold 'prCg'.
class GroupApplication : public TestApplication {
public:
    explicit GroupApplication(int32_t collapsed) : TestApplication(0, 80, 50, 20) {
        // The range spans all of int32 because the value is a set of bits rather than a quantity.
        preferences.entries.emplace_back(qv::FourCC("prCg"), INT32_MIN, INT32_MAX, collapsed, 1,
                                         100);
    }
    int32_t Bits() { return preferences.GetLevelValue(-1, qv::FourCC("prCg")); }
};

// Adds a child of fixed size without a window of its own, so the group heights expected in the
// tests depend only on the height given here.
CGenericControl* FixedChild(CGenericContainer* parent, int32_t height) {
    auto* child = new CGenericControl(parent, nullptr);
    child->SetHeight(height);
    child->SetWidth(60);
    child->SetWantsWindow(false);
    return parent->AddChildOrDelete(child);
}

TEST(ParamGroupTest, CaptionHeightsFollowTheStyle) {
    struct Case {
        int32_t style;
        bool titled, framed, stripChild;
        int32_t height;
    } cases[] = {
        {0, true, true, false, 26}, {1, true, true, false, 22}, {2, true, true, false, 26},
        {2, true, true, true, 32},  {3, true, true, false, 0},  {4, true, true, false, 56},
        {5, true, true, false, 48}, {6, true, true, false, 56}, {0, false, true, false, 0},
        {1, true, false, false, 0},
    };
    // Style 3 has no caption at all, and a missing title or frame also brings the height to 0. In
    // style 2 a button on the strip raises it from 26 to 32.
    for (const Case& c : cases) {
        CFilterParamGroup group(nullptr, c.titled ? u"Grain" : u"");
        group.SetStyle(c.style);
        group.SetFramed(c.framed);
        if (c.stripChild)
            group.AddCaptionButton(7, 1, 2, u"Reset");
        EXPECT_EQ(group.GetCaptionHeight(), c.height) << c.style << c.titled << c.framed;
    }
}

TEST(ParamGroupTest, AnUntitledGroupHasNoCaptionStripAndATitledOneTakesButtons) {
    CFilterParamGroup untitled(nullptr, u"");
    EXPECT_EQ(untitled.GetCaptionStrip(), nullptr);
    // Without a title there is no strip to hold a button, so the result is null and a caller has
    // to allow for that.
    EXPECT_EQ(untitled.AddCaptionButton(7, 1, 2, u"Reset"), nullptr);
    // This inner margin is what adds 5 above and below a nested group in the row and overlay test
    // further down.
    EXPECT_EQ(untitled.GetInnerMargin(), 5);
    EXPECT_EQ(untitled.GetFontKind(), 3);
    CFilterParamGroup titled(nullptr, u"Grain");
    ASSERT_NE(titled.GetCaptionStrip(), nullptr);
    // The strip is a real child and comes first, so a titled group's own content starts at child
    // index 1.
    EXPECT_EQ(titled.FirstChild(), titled.GetCaptionStrip());
    CImagePushButton* button = titled.AddCaptionButton(7, 1, 2, u"Reset");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetCommandId(), 7);
    EXPECT_EQ(button->GetWidth(), 17);
    EXPECT_EQ(button->GetHeight(), 17);
    EXPECT_EQ(button->GetVAlign(), 3);
    EXPECT_EQ(button->GetTooltipText(), u"Reset");
    EXPECT_EQ(titled.GetCaptionStrip()->ChildCount(), 1);
}

TEST(ParamGroupTest, ChildrenStackUnderTheCaptionInsideTheFramePadding) {
    TestRoot root;
    CFilterParamGroup* group = AddFilterParamGroup(&root, u"Grain");
    ASSERT_NE(group, nullptr);
    CGenericControl* a = FixedChild(group, 20);
    CGenericControl* b = FixedChild(group, 30);
    // Across, the frame padding of 5 leaves 5 to 195 of the 200. Downwards the first child starts
    // right at the caption's 26, and the second follows a gap of 2: 46 + 2 = 48.
    group->SetRect({0, 0, 200, 300});
    EXPECT_EQ(a->GetRect(), (UiRect{5, 26, 195, 46}));  // inside the frame padding of 5
    EXPECT_EQ(b->GetRect(), (UiRect{5, 48, 195, 78}));
    EXPECT_EQ(group->GetCaptionStrip()->GetRect(), (UiRect{0, 1, 198, 25}));
    // Caption 26, children 20 + 2 + 30, and the far padding 5.
    EXPECT_EQ(group->GetLayoutHeight(), 83);
    EXPECT_EQ(group->GetLayoutWidth(), 60 + 2);  // the widest child and the gap
    group->SetLeadPadding(4);
    // Marks the layout as due, so that the next SetRect places the children again with the new
    // setting.
    group->SetLayoutPending(true);
    group->SetRect({0, 0, 200, 300});
    // The lead padding goes between caption and first child, 26 + 4 = 30, and raises the height by
    // the same 4, from 83 to 87.
    EXPECT_EQ(a->GetRect().top, 30);
    EXPECT_EQ(group->GetLayoutHeight(), 87);
    // Direction 1 lays the children in a row, and the lead padding moves from the top to the left.
    group->SetDirection(1);
    group->SetLayoutPending(true);
    group->SetRect({0, 0, 300, 100});
    // Lead padding on the left, frame padding above and below, the caption on top.
    EXPECT_EQ(a->GetRect(), (UiRect{4, 31, 64, 95}));
    EXPECT_EQ(b->GetRect(), (UiRect{66, 31, 126, 95}));
    // The caption 26, the frame padding 5 above and below, and the tallest child.
    EXPECT_EQ(group->GetLayoutHeight(), 26 + 5 + 30 + 5);
}

TEST(ParamGroupTest, ARowOrOverlayLaidOutAtItsOwnHeightHoldsItsTallestChildWhole) {
    // Blocks of 115 and 160 with the inner margin of 5 a group has; the second is the
    // tallest. A framed, titled group sets them below its caption, inside its frame padding.
    struct Case {
        int32_t direction, style;
        const char16_t* title;
        bool framed;
        // An end padding of -1 means not set, and the frame padding is then used at the far side
        // too.
        int32_t framePadding, endPadding, vAlign;
        int32_t height;
    } cases[] = {
        // A rounded section of overlaid blocks: caption 48, 10 above, 5 below.
        {2, 5, u"Grain Size", true, 10, 5, 0, 48 + 10 + 170 + 5},
        {2, 5, u"Grain Size", true, 10, 5, 1, 48 + 10 + 170 + 5},
        {1, 0, u"Grain", true, 5, -1, 0, 26 + 5 + 170 + 5},
        {1, 2, u"Grain", true, 4, 2, 1, 26 + 4 + 170 + 2},
        {2, 4, u"", true, 3, -1, 0, 3 + 170 + 3},     // untitled: the frame padding alone
        {2, 5, u"Grain Size", false, 10, 5, 0, 170},  // unframed: no caption, no padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.style << " " << c.framed);
        TestRoot root;
        CFilterParamGroup* group = AddFilterParamGroup(&root, c.title);
        ASSERT_NE(group, nullptr);
        group->SetStyle(c.style);
        group->SetFramed(c.framed);
        group->SetFramePadding(c.framePadding);
        group->SetEndPadding(c.endPadding);
        group->SetDirection(c.direction);
        CFilterParamGroup* blocks[2] = {};
        for (int32_t i = 0; i < 2; ++i) {
            // The blocks have no title and no frame, so they add no caption or padding of their
            // own. Their height in the sum is the set height plus twice the inner margin: 160 + 10
            // = 170.
            blocks[i] = AddFilterParamGroup(group, u"");
            ASSERT_NE(blocks[i], nullptr);
            blocks[i]->SetFramed(false);
            blocks[i]->SetHeight(i == 0 ? 115 : 160);
            blocks[i]->SetWidth(100);
            blocks[i]->SetVAlign(c.vAlign);
        }
        const int32_t height = group->GetLayoutHeight();
        EXPECT_EQ(height, c.height);
        // Gives the group exactly the height it asked for, so a block cut short would show that
        // the measurement and the placement disagree.
        group->SetRect({0, 0, 290, height});
        // Repeats the group's own rule for the far side: nothing when unframed, else the end
        // padding, else the frame padding.
        const int32_t farPadding =
            c.framed ? (c.endPadding != -1 ? c.endPadding : c.framePadding) : 0;
        const UiRect tallest = blocks[1]->GetRect();
        EXPECT_EQ(tallest.Height(), 160);
        // In the first case the group is 48 + 10 + 170 + 5 = 233 high, so the tallest block ends
        // at 233 - 5 - 5 = 223 and starts at 63, which is 48 + 10 + 5.
        EXPECT_EQ(tallest.bottom, height - farPadding - 5);
        // The shorter block may end higher or be stretched to the same bottom, depending on
        // vAlign, but must not reach lower.
        EXPECT_LE(blocks[0]->GetRect().bottom, tallest.bottom);
    }
}

TEST(ParamGroupTest, BackgroundsFollowStyleAndFrame) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    TestRoot root;
    CFilterParamGroup* group = AddFilterParamGroup(&root, u"Grain");
    // Nothing is painted here; the canvas only gives the drawing context something to stand on
    // while colours are looked up.
    auto canvas = ui::Canvas::Create(4, 4);
    WinControlDC dc(group, canvas.get());
    uint32_t row6, window, out;
    dc.GetThemeColor(row6, 6);
    dc.WindowColor(window);
    // A framed group in style 0 uses theme colour 6, so the window colour expected in the next
    // cases can only come from the changed style or frame.
    EXPECT_EQ(*group->GetBackgroundColor(out, dc), row6);
    group->SetStyle(1);  // outside a dialog: the parent's background
    EXPECT_EQ(*group->GetBackgroundColor(out, dc), window);
    group->SetStyle(5);
    group->SetFramed(false);
    EXPECT_EQ(*group->GetBackgroundColor(out, dc), window);
    uint32_t frame;
    group->SetStyle(0);
    // The strip takes its background from its group's frame colour, so caption and frame look like
    // one piece.
    EXPECT_EQ(*group->GetCaptionStrip()->GetBackgroundColor(out, dc),
              *group->GetFrameColor(frame, dc));
}

class CollapseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui::EnsureWidgetApplication()); }
    // Collapsible groups made and created in order, as a window does.
    std::vector<CFilterParamGroup*> MakeGroups(TestRoot& root, int count) {
        std::vector<CFilterParamGroup*> groups;
        for (int i = 0; i < count; ++i) {
            CFilterParamGroup* group = AddFilterParamGroup(&root, u"Group");
            group->SetCollapsible(true);
            FixedChild(group, 20);
            groups.push_back(group);
        }
        // A second pass, so that all the groups are already children of the root when the first is
        // created. Their order decides which bit each one gets.
        for (CFilterParamGroup* group : groups)
            group->Create(false);
        return groups;
    }
};

TEST_F(CollapseTest, TheNthGroupKeepsBitTwoNPlusOneAndTheCounterStopsAtThirtyOne) {
    {
        // The inner block matters: at its end the root and its groups are destroyed before the
        // application they use, and the counter of bits can start over.
        GroupApplication app(0b10);  // the first group was collapsed
        TestRoot root(&app, true);
        std::vector<CFilterParamGroup*> groups = MakeGroups(root, 17);
        EXPECT_FALSE(groups[0]->IsExpanded());
        // Index 1 is the fixed child, since the caption strip is child 0.
        EXPECT_FALSE(groups[0]->GetChild(1)->IsVisible());  // collapsed from the start
        EXPECT_TRUE(groups[0]->GetCaptionStrip()->IsVisible());
        EXPECT_EQ(groups[0]->GetCollapseBit(), 1);
        EXPECT_TRUE(groups[1]->IsExpanded());
        EXPECT_EQ(groups[1]->GetCollapseBit(), 3);
        EXPECT_EQ(groups[14]->GetCollapseBit(), 29);
        // By the rule 2N + 1 the sixteenth group would get bit 31, but the counter stops at 31 and
        // hands out 30. The next group gets -1, which stands for no bit.
        EXPECT_EQ(groups[15]->GetCollapseBit(), 30);
        EXPECT_EQ(groups[16]->GetCollapseBit(), -1);
        EXPECT_EQ(groups[0]->GetLayoutHeight(), 26);  // collapsed: the caption alone
        // Collapsing still works without a bit; it just leaves the preference as it was.
        groups[16]->SetExpanded(false);
        EXPECT_EQ(app.Bits(), 0b10);  // no bit: no lasting effect
        groups[15]->SetExpanded(false);
        // The new bit is added to the first group's bit, which must survive. The cast makes both
        // sides of the comparison unsigned.
        EXPECT_EQ(static_cast<uint32_t>(app.Bits()), 0b10u | (1u << 30));
    }
    {
        // The groups are gone, so the next window starts at bit 0 again.
        GroupApplication app(0);
        TestRoot root(&app, true);
        std::vector<CFilterParamGroup*> groups = MakeGroups(root, 2);
        EXPECT_TRUE(groups[0]->IsExpanded());
        EXPECT_EQ(groups[0]->GetCollapseBit(), 1);
        EXPECT_EQ(groups[1]->GetCollapseBit(), 3);
    }
}

TEST_F(CollapseTest, CollapsingHidesTheChildrenButTheCaptionAndWritesThePreference) {
    GroupApplication app(0);
    // With level 2 current, the collapsed bits must be written both to that level's entry and to
    // the one at -1.
    app.preferences.Find(qv::FourCC("prCg"))->currentLevel = 2;
    TestRoot root(&app, true);
    CFilterParamGroup* group = MakeGroups(root, 1)[0];
    CGenericControl* child = group->GetChild(1);
    group->SetExpanded(false);
    EXPECT_FALSE(child->IsVisible());
    EXPECT_TRUE(group->GetCaptionStrip()->IsVisible());
    const CValue* preference = app.preferences.Find(qv::FourCC("prCg"));
    EXPECT_EQ(preference->values.at(2), 0b10);
    EXPECT_EQ(preference->values.at(-1), 0b10);
    group->SetExpanded(true);
    EXPECT_TRUE(child->IsVisible());
    // Expanding clears the group's bit again, and 0b10 goes back to 0.
    EXPECT_EQ(preference->values.at(-1), 0);
}

TEST_F(CollapseTest, AClickOnTheArrowTogglesOnceAfterTheDelayAndASecondCancels) {
    GroupApplication app(0);
    TestRoot root(&app, true);
    CFilterParamGroup* group = MakeGroups(root, 1)[0];
    group->SetRect({0, 0, 200, 100});
    auto canvas = ui::Canvas::Create(200, 100);
    {
        WinControlDC dc(group, canvas.get());
        group->PaintContent(dc);
    }
    // The band runs from 1 to 26, so it is 25 high and the arrow's square is 25 wide.
    EXPECT_EQ(group->GetToggleRect(), (UiRect{0, 1, 25, 26}));  // the band's height square
    group->OnLButtonUp({5, 10});
    group->OnLButtonUp({5, 10});  // within the delay: cancelled
    // Waits so that a toggle still pending after the two clicks would have time to fire and be
    // noticed.
    ui::test::PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(group->IsExpanded());
    // The rectangle includes its left edge but not its right one, so x = 24 would be the last
    // pixel that counts.
    group->OnLButtonUp({25, 10});  // the right edge is outside
    EXPECT_FALSE(group->IsTogglePending());
    group->OnLButtonUp({5, 10});
    // The click only arms the toggle; the group is still expanded until the event loop runs.
    EXPECT_TRUE(group->IsTogglePending());
    EXPECT_TRUE(group->IsExpanded());
    // The two seconds are an upper limit for a slow machine, as the pumping is meant to end once
    // the group has collapsed.
    ASSERT_TRUE(
        ui::test::PumpUntil([&] { return !group->IsExpanded(); }, std::chrono::milliseconds(2000)));
    EXPECT_FALSE(group->IsTogglePending());
    // A double click works on the strip away from the arrow, here at x = 150, and its result is
    // awaited through the event loop in the same way.
    group->OnLButtonDblClk({150, 25});  // on the caption strip
    ASSERT_TRUE(
        ui::test::PumpUntil([&] { return group->IsExpanded(); }, std::chrono::milliseconds(2000)));
}

TEST_F(CollapseTest, TheLastCollapsibleUnpinnedChildGroupIsCollapsed) {
    GroupApplication app(0);
    TestRoot root(&app, true);
    CFilterParamGroup* panel = AddFilterParamGroup(&root, u"Panel");
    CFilterParamGroup* first = AddFilterParamGroup(panel, u"First");
    CFilterParamGroup* last = AddFilterParamGroup(panel, u"Last");
    first->SetCollapsible(true);
    last->SetCollapsible(true);
    // Pinning takes the last group out of the choice, so the walk from the end goes on to the
    // first one.
    last->SetPinned(true);
    EXPECT_TRUE(panel->CollapseLastExpanded(false));
    EXPECT_FALSE(first->IsExpanded());
    EXPECT_TRUE(last->IsExpanded());
    first->SetCollapsible(false);
    // Now one group is pinned and the other not collapsible, so nothing qualifies and the result
    // is false.
    EXPECT_FALSE(panel->CollapseLastExpanded(false));
    // A tab bar with nothing to collapse passes the walk on to the groups before it.
    first->SetCollapsible(true);
    first->SetExpanded(true);
    // The bar is added after the groups, so a walk from the end meets it first.
    ASSERT_NE(AddTabBar(panel), nullptr);
    EXPECT_TRUE(panel->CollapseLastExpanded(false));
    EXPECT_FALSE(first->IsExpanded());
}

TEST_F(CollapseTest, AGroupAlreadyCollapsedIsPassedOverForAnEarlierOpenOne) {
    GroupApplication app(0);
    TestRoot root(&app, true);
    CFilterParamGroup* panel = AddFilterParamGroup(&root, u"Panel");
    CFilterParamGroup* first = AddFilterParamGroup(panel, u"First");
    CFilterParamGroup* middle = AddFilterParamGroup(panel, u"Middle");
    CFilterParamGroup* last = AddFilterParamGroup(panel, u"Last");
    for (CFilterParamGroup* group : {first, middle, last})
        group->SetCollapsible(true);
    // A group that is already closed must not count as the one collapsed, or the call would return
    // true without any change.
    last->SetExpanded(false);
    EXPECT_TRUE(panel->CollapseLastExpanded(false));
    EXPECT_FALSE(middle->IsExpanded());
    // Each call closes one group only, the last open one.
    EXPECT_TRUE(first->IsExpanded());
    // Then the first group (the caption strip is the panel's first child); then nothing is
    // left to collapse, so a caller's loop ends.
    EXPECT_TRUE(panel->CollapseLastExpanded(false));
    EXPECT_FALSE(first->IsExpanded());
    EXPECT_FALSE(panel->CollapseLastExpanded(false));
}

TEST(ParamGroupPaintTest, TheFramedLookFillsTheCaptionBandWithTheFrameColour) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    TestRoot root;
    CFilterParamGroup* group = AddFilterParamGroup(&root, u"Grain");
    group->SetRect({0, 0, 120, 80});
    auto canvas = ui::Canvas::Create(120, 80);
    WinControlDC dc(group, canvas.get());
    group->Paint(dc);
    uint32_t frame, bg;
    group->GetFrameColor(frame, dc);
    group->GetBackgroundColor(bg, dc);
    // At y = 20 the pixel lies in the caption band, and x = 110 is far to the right of the short
    // title, so no text covers it. Only the lowest byte of the colour, its red part, is compared.
    EXPECT_EQ(canvas->PixelAt(110, 20).r, static_cast<int>(frame & 0xFF));
    // The middle of the area below the caption, clear of the frame.
    EXPECT_EQ(canvas->PixelAt(60, 60).r, static_cast<int>(bg & 0xFF));
}

// Logs the order of rounded fills and texts.
class OrderLog : public WinControlDC {
public:
    using WinControlDC::WinControlDC;
    // The fill is logged and then really drawn by the base class.
    void FillRoundRect(const UiRect& rect, uint32_t color, int32_t diameter, bool glow) override {
        order.push_back("round");
        WinControlDC::FillRoundRect(rect, color, diameter, glow);
    }
    // Texts are only logged, not drawn. The first letter is enough to tell an upper-cased "grain"
    // from the title as it was given.
    void DrawText(const char16_t* text, int32_t fontKind, const UiRect& rect, uint32_t color,
                  int32_t alignment, bool emphasis, uint32_t emphasisColor, bool wordWrap,
                  int32_t reserved) override {
        order.push_back(std::string("text ") + (text[0] == u'G' ? "G" : "?"));
    }
    std::vector<std::string> order;
};

TEST(ParamGroupPaintTest, TheRoundedLookKeepsItsUpperCaseCaptionAboveTheFrame) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    TestRoot root;
    CFilterParamGroup* group = AddFilterParamGroup(&root, u"grain");
    group->SetStyle(5);
    group->SetCornerDiameter(8);
    group->SetRect({0, 0, 120, 80});
    auto canvas = ui::Canvas::Create(120, 80);
    OrderLog dc(group, canvas.get());
    group->Paint(dc);
    // Comparing the whole list also checks that there is exactly one rounded fill and one text,
    // with the fill first so that it cannot cover the caption.
    EXPECT_EQ(dc.order, (std::vector<std::string>{"round", "text G"}));
}

}  // namespace
}  // namespace qv::controls::test
