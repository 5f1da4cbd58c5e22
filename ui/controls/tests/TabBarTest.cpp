/*
 * Tests a bar of tabs, from layout and drawing to mouse handling and the pages that belong to the
 * tabs. The fixture puts the bar into a real dialog but paints it into a canvas in memory, and
 * painting is also what gives the tabs and their close buttons their rectangles. A test that aims
 * the mouse at a tab therefore calls Paint first and takes its points from the rectangles. What
 * the bar reports outwards is recorded by two small subclasses: the tabs asked to close, and the
 * number of changes told to the dialog.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

class LoggingTabBar : public CTabBar {
public:
    using CTabBar::CTabBar;
    // Only notes the index and removes no tab, so the tabs and references to their buttons stay
    // valid after a close.
    void OnCloseTab(int32_t index) override { closed.push_back(index); }
    std::vector<int32_t> closed;
};

class TabDialog : public TestDialog {
public:
    using TestDialog::TestDialog;
    void OnHistoryChanged(bool changed) override { ++historyChanges; }
    int historyChanges = 0;
};

class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TabDialog>(&log);
        dialog->extraControls.push_back([this](TestDialog& d) {
            bar = static_cast<LoggingTabBar*>(d.AddChildOrDelete(new LoggingTabBar(&d)));
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Tabs", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        bar->SetRect({0, 0, 300, 35});
        DropWaiting();
    }
    void TearDown() override {
        dialog.reset();
        DropWaiting();
    }
    // A paint lays the tabs out.
    std::unique_ptr<ui::Canvas> Paint() {
        auto canvas = ui::Canvas::Create(300, 35);
        WinControlDC dc(bar, canvas.get());
        bar->Paint(dc);
        // Whatever the bar saves on the drawing context while painting, it must also restore, so
        // the depth is back at 0.
        EXPECT_EQ(dc.Nesting(), 0);
        return canvas;
    }
    int32_t TextWidth(const char16_t* text) {
        int32_t w = 0, h = 0;
        // Measured in the bar's own font, so the expected widths hold for whatever font the
        // machine has.
        bar->MeasureText(text, bar->GetFontKind(), w, h, false);
        return w;
    }
    // Each name serves as caption and as tooltip; withPages decides whether a tab also gets a
    // page.
    void AddThree(bool withPages) {
        for (const char16_t* name : {u"One", u"Two", u"Three"})
            ASSERT_NE(bar->AddTab(name, nullptr, name, withPages), nullptr);
    }
    Log log;
    LoggingTabBar* bar = nullptr;
    std::unique_ptr<TabDialog> dialog;
};

TEST_F(TabBarTest, TabsSitOnTheBottomEdgeSizedByTheirCaptionsThreeApart) {
    EXPECT_EQ(bar->GetHeight(), 35);
    AddThree(false);
    Paint();
    // The first tab starts at 6 and each next one 3 units after the right edge of the one before.
    int32_t x = 6;
    for (int32_t i = 0; i < 3; ++i) {
        CTabStrip* tab = bar->GetTab(i);
        const int32_t width = TextWidth(tab->GetText().c_str()) + 2 + 16;  // h / 2 = 16
        // A tab is 2 units lower than the tab height: 32 - 2 = 30, so it reaches from 5 down to
        // the bar's bottom edge at 35.
        EXPECT_EQ(tab->GetRect(), (UiRect{x, 5, x + width, 35})) << i;
        EXPECT_FALSE(tab->GetCloseButton().IsVisible());
        x += width + 3;
    }
    // A tab height of 0 takes the text's height + 6.
    bar->SetTabHeight(0);
    Paint();
    int32_t w = 0, h = 0;
    bar->MeasureText(u"One", bar->GetFontKind(), w, h, false);
    // The same 2 units come off here: (h + 6) - 2 = h + 4.
    EXPECT_EQ(bar->GetTab(0)->GetRect().top, 35 - (h + 4));
}

TEST_F(TabBarTest, CloseButtonsShowOnAllTabsThatFitElseOnlyOnTheSelectedAndNeverOnALoneTab) {
    bar->SetClosable(true);
    bar->AddTab(u"Only", nullptr, nullptr, false);
    Paint();
    EXPECT_FALSE(bar->GetTab(0)->GetCloseButton().IsVisible());
    bar->AddTab(u"Second", nullptr, nullptr, false);
    Paint();
    for (int32_t i = 0; i < 2; ++i) {
        CTabStrip* tab = bar->GetTab(i);
        EXPECT_TRUE(tab->GetCloseButton().IsVisible()) << i;
        // No room for the 2 units of a tab without buttons, 15 more for the button.
        EXPECT_EQ(tab->GetRect().Width(), TextWidth(tab->GetText().c_str()) + 16 + 15);
    }
    // The width is changed after a layout, so the next Paint has to decide anew which buttons are
    // shown.
    bar->SetRect({0, 0, 60, 35});  // too narrow for all
    ASSERT_TRUE(bar->SelectTab(1));
    Paint();
    EXPECT_FALSE(bar->GetTab(0)->GetCloseButton().IsVisible());
    EXPECT_TRUE(bar->GetTab(1)->GetCloseButton().IsVisible());
}

TEST_F(TabBarTest, APressAndReleaseOnACloseButtonClosesAndAReleaseOutsideDoesNot) {
    bar->SetClosable(true);
    AddThree(false);
    Paint();
    // Belongs to the second tab and is kept by reference, so the flags below are read live after
    // each mouse call.
    CTabCloseButton& button = bar->GetTab(1)->GetCloseButton();
    const UiRect r = button.GetRect();
    EXPECT_EQ(r.Width(), 15);
    const UiPoint inside{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    bar->OnMouseMove(inside);
    EXPECT_TRUE(button.hot);
    EXPECT_TRUE(button.IsHighlighted());
    bar->OnLButtonDown(inside);
    EXPECT_TRUE(button.IsPressed());
    EXPECT_EQ(bar->GetSelectedIndex(), 0);  // a press on the button selects nothing
    bar->OnLButtonUp(inside);
    EXPECT_EQ(bar->closed, (std::vector<int32_t>{1}));
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.clicked);

    bar->OnLButtonDown(inside);
    // 100 is below the bar, which ends at 35. The release must clear both the pressed and the hot
    // state, although nothing is closed.
    bar->OnLButtonUp({inside.x, 100});
    EXPECT_EQ(bar->closed, (std::vector<int32_t>{1}));
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.hot);
    // A release on the button without a press on it closes nothing either.
    bar->OnLButtonUp(inside);
    EXPECT_EQ(bar->closed.size(), 1u);
}

TEST_F(TabBarTest, SelectingShowsOnlyTheSelectedPageAndAnIndexOffTheTabsChangesNothing) {
    AddThree(true);
    ASSERT_NE(bar->GetPageHost(), nullptr);
    // The pages live in a host that is a child of the dialog, beside the bar and not inside it.
    // That is why the bar has to show and hide them itself.
    EXPECT_EQ(bar->GetPageHost()->GetParent(), dialog.get());
    EXPECT_EQ(bar->GetPageHost()->ChildCount(), 3);
    bar->SetPageHeight(120);
    EXPECT_EQ(bar->GetPageHost()->GetHeight(), 120);
    ASSERT_TRUE(bar->SelectTab(2));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(bar->GetTab(i)->GetPage()->IsVisible(), i == 2) << i;
    // One below the first index, one past the last, and one far off.
    for (int32_t index : {-1, 3, 50}) {
        EXPECT_FALSE(bar->SelectTab(index)) << index;
        EXPECT_EQ(bar->GetSelectedIndex(), 2);
        EXPECT_TRUE(bar->GetTab(2)->GetPage()->IsVisible());
    }
    // Hiding the bar hides every page; showing it brings back only the selected one.
    bar->Show(false);
    EXPECT_FALSE(bar->GetTab(2)->GetPage()->IsVisible());
    bar->Show(true);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(bar->GetTab(i)->GetPage()->IsVisible(), i == 2) << i;
    // A tab without a page is selected all the same and shows none.
    CTabStrip* bare = bar->AddTab(u"Bare", nullptr, nullptr, false);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetPage(), nullptr);
    EXPECT_TRUE(bar->SelectTab(3));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(bar->GetTab(i)->GetPage()->IsVisible()) << i;
    // Compares addresses, not characters: the answer points to the tab's own text. An index past
    // the last tab gives null.
    EXPECT_EQ(bar->GetTabText(3, false), bare->GetText().c_str());
    EXPECT_EQ(bar->GetTabText(4, false), nullptr);
}

TEST_F(TabBarTest, AClickOnATabSelectsItAndTellsTheDialogAndARightClickSelectsFirst) {
    int data = 7;
    AddThree(false);
    bar->AddTab(u"Data", &data, nullptr, false);
    // With true as the second argument the call answers the pointer given to AddTab instead of the
    // caption.
    EXPECT_EQ(bar->GetTabText(3, true), &data);
    Paint();
    const UiRect two = bar->GetTab(1)->GetRect();
    bar->OnLButtonDown({two.left, two.top});  // the edge belongs to the tab
    EXPECT_EQ(bar->GetSelectedIndex(), 1);
    // Exactly one change, from the press; adding the four tabs told the dialog nothing.
    EXPECT_EQ(dialog->historyChanges, 1);
    // The first tab starts at 6, so 2 is still free ground: the selection stays and the dialog
    // hears nothing.
    bar->OnLButtonDown({2, 30});  // left of the first tab
    EXPECT_EQ(bar->GetSelectedIndex(), 1);
    EXPECT_EQ(dialog->historyChanges, 1);
    const UiRect three = bar->GetTab(2)->GetRect();
    bar->OnRButtonDown({three.left + 3, three.top + 3});
    EXPECT_EQ(bar->GetSelectedIndex(), 2);
    UiRect copied;
    bar->CopyRect({three.left + 3, three.top + 3}, copied);
    EXPECT_EQ(copied, three);
    // Row 1 is above the tabs, which start at 5, so the bar's whole rectangle is the answer.
    bar->CopyRect({299, 1}, copied);
    EXPECT_EQ(copied, bar->GetRect());
}

TEST_F(TabBarTest, TheTooltipFollowsTheTabUnderTheMouseAndComesBackToTheBarsOwn) {
    bar->SetTooltipText(u"Pages");
    bar->AddTab(u"One", nullptr, u"First page", false);
    bar->AddTab(u"Two", nullptr, u"Second page", false);
    Paint();
    const UiRect two = bar->GetTab(1)->GetRect();
    bar->OnMouseMove({two.left + 2, two.top + 2});
    EXPECT_EQ(bar->GetTooltipText(), u"Second page");
    const UiRect one = bar->GetTab(0)->GetRect();
    // The right and bottom edges count as part of the tab too. The gap of 3 keeps this point clear
    // of the second tab.
    bar->OnMouseMove({one.right, one.bottom});
    EXPECT_EQ(bar->GetTooltipText(), u"First page");
    bar->OnMouseMove({290, 2});
    // Off the tabs the bar's own text must return, so it has to survive the tab texts shown in
    // between.
    EXPECT_EQ(bar->GetTooltipText(), u"Pages");
    EXPECT_EQ(bar->GetTooltipText({290, 2}), u"Pages");
}

TEST_F(TabBarTest, TheTallestPageLosesItsLastExpandedGroupAndTabsWithoutPagesArePassedOver) {
    bar->AddTab(u"Bare", nullptr, nullptr, false);
    // The only tab so far has no page, so there is nothing to collapse and the answer is false.
    EXPECT_FALSE(bar->CollapseTallestPage());
    CTabStrip* low = bar->AddTab(u"Low", nullptr, nullptr, true);
    CTabStrip* tall = bar->AddTab(u"Tall", nullptr, nullptr, true);
    auto addGroup = [](CTabStrip* tab, int32_t height) {
        CFilterParamGroup* page = tab->GetPage();
        auto* group = static_cast<CFilterParamGroup*>(
            page->AddChildOrDelete(new CFilterParamGroup(page, u"Group")));
        group->SetCollapsible(true);
        group->SetHeight(height);
        return group;
    };
    addGroup(low, 10);
    CFilterParamGroup* lowLast = addGroup(low, 10);
    addGroup(tall, 40);
    CFilterParamGroup* tallLast = addGroup(tall, 40);
    // The premise of the test: two groups of 40 must make a taller page than two of 10, or the
    // next call would pick the other tab.
    ASSERT_GT(tall->GetPage()->GetLayoutHeight(), low->GetPage()->GetLayoutHeight());
    EXPECT_TRUE(bar->CollapseTallestPage());
    EXPECT_FALSE(tallLast->IsExpanded());
    EXPECT_TRUE(lowLast->IsExpanded());
    // A tab without a page hands over null, which is answered with false.
    EXPECT_FALSE(bar->CollapseLastExpandedGroup(nullptr));
}

TEST_F(TabBarTest, TheSelectedTabIsDrawnOnTopWithItsCloseCross) {
    bar->SetClosable(true);
    AddThree(false);
    ASSERT_TRUE(bar->SelectTab(1));
    auto canvas = Paint();
    // The bar's ground above the tabs and the bottom line below them differ from the tab
    // fill of the dialog's ground.
    const UiRect two = bar->GetTab(1)->GetRect();
    const ui::CanvasColor ground = canvas->PixelAt(299, 2);
    // Taken 3 units inside the left edge at half height, clear of the caption and of the close
    // button at the other end.
    const ui::CanvasColor inside = canvas->PixelAt(two.left + 3, (two.top + two.bottom) / 2);
    EXPECT_NE(ground, inside);
    const UiRect cross = bar->GetTab(1)->GetCloseButton().GetRect();
    const int32_t x0 = cross.left + (cross.Width() - 5) / 2 + 1;  // moved up-left by one
    const int32_t y0 = cross.top + (cross.Height() - 5) / 2 - 1;
    // The cross is 5 by 5, so (2, 2) is its centre, where the strokes meet, and (2, 4) lies in the
    // bottom row between them. In a button 15 wide it starts at left + 5 + 1 = left + 6.
    EXPECT_NE(canvas->PixelAt(x0 + 2, y0 + 2), canvas->PixelAt(x0 + 2, y0 + 4));
}

}  // namespace
}  // namespace qv::controls::test
