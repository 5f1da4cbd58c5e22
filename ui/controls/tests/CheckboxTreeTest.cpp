/*
 * Checks a tree control that puts check boxes on its rows: where the boxes sit, how a check
 * spreads up and down the tree, which clicks toggle and which select, and what is painted. The
 * fixture builds a six-row tree under a test root; its clicks enter through the tree's content
 * mouse handlers at the centre of a box, so the tree itself has to find the box that was hit.
 * Results are read from the items' checked values (1 checked, 0 clear, -1 mixed) and from two
 * notification counters.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CCheckboxTreeControl.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// Replaces the two notifications with counters, so a test can tell one call from several and a
// selection change from a check change.
class CountingTree : public CCheckboxTreeControl {
public:
    using CCheckboxTreeControl::CCheckboxTreeControl;
    void OnCheckChanged() override { ++checkChanges; }
    void OnSelectionChanged(bool byUser) override { ++selectionChanges; }
    int checkChanges = 0;
    int selectionChanges = 0;
};

// Group A with A1 (holding x and y) and A2, then B; everything expanded.
struct TreeFixture {
    TreeFixture() {
        EXPECT_TRUE(ui::EnsureWidgetApplication());
        tree = static_cast<CountingTree*>(root.AddChildOrDelete(new CountingTree(&root, u"Tree")));
        tree->SetRect({0, 0, 240, 300});
        a = tree->root.AddChild(u"A", 0);
        a1 = a->AddChild(u"A1", 0);
        x = a1->AddChild(u"x", 0);
        y = a1->AddChild(u"y", 0);
        a2 = a->AddChild(u"A2", 0);
        b = tree->root.AddChild(u"B", 0);
        // Both A and A1 must be open before x and y count as rows; with either one closed there
        // would be fewer than the six boxes the tests rely on.
        a->SetExpanded(true);
        a1->SetExpanded(true);
    }
    // Searches the current boxes afresh on each call, since expanding or collapsing changes which
    // boxes there are; null means the item has no box now.
    CTreeFilterCheckbox* BoxOf(CTreeItem* item) {
        for (const auto& box : tree->GetCheckboxes())
            if (box->GetItem() == item)
                return box.get();
        return nullptr;
    }
    // A press and release in the middle of the item's box, through the tree's routing.
    void ClickBox(CTreeItem* item) {
        CTreeFilterCheckbox* box = BoxOf(item);
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(box, nullptr);
        const UiRect& r = box->GetRect();
        const UiPoint p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        tree->OnContentLButtonDown(p, p);
        tree->OnContentLButtonUp(p, p);
    }
    std::vector<int32_t> States() {
        return {a->checked, a1->checked, x->checked, y->checked, a2->checked, b->checked};
    }
    TestRoot root;
    CountingTree* tree = nullptr;
    CTreeItem *a, *a1, *x, *y, *a2, *b;
};

TEST(CheckboxTreeTest, EveryRowHasABoxBesideItsIndentInRowOrder) {
    TreeFixture f;
    const auto& boxes = f.tree->GetCheckboxes();
    const std::vector<CTreeControl::Row>& rows = f.tree->GetRows();
    ASSERT_EQ(boxes.size(), 6u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i]->GetItem(), rows[i].item) << i;
        const UiRect& r = boxes[i]->GetRect();
        const int32_t h = boxes[i]->GetHeight();
        // A row at depth 2 has its box at 2 * 20 + 20 = 60, and a box 14 high would sit (20 - 14)
        // / 2 = 3 below the top of its row.
        EXPECT_EQ(r.left, rows[i].depth * 20 + 20) << i;
        EXPECT_EQ(r.top, rows[i].top + (20 - h) / 2) << i;
        EXPECT_EQ(r.Width(), h);
        EXPECT_EQ(r.Height(), h);
    }
    EXPECT_EQ(f.tree->GetRowIndent(f.x), 20);
}

TEST(CheckboxTreeTest, ACheckReachesEveryDescendantAndAncestorsFollowOverThreeLevels) {
    TreeFixture f;
    f.ClickBox(f.a);
    EXPECT_EQ(f.States(), (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
    // Five items changed, yet the click is reported once.
    EXPECT_EQ(f.tree->checkChanges, 1);
    f.ClickBox(f.x);  // one grandchild cleared: its parent and grandparent are mixed
    EXPECT_EQ(f.States(), (std::vector<int32_t>{-1, -1, 0, 1, 1, 0}));
    f.ClickBox(f.y);  // both clear: A1 clear, A mixed by A1 clear and A2 checked
    EXPECT_EQ(f.States(), (std::vector<int32_t>{-1, 0, 0, 0, 1, 0}));
    f.ClickBox(f.a2);
    EXPECT_EQ(f.States(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
    f.ClickBox(f.x);
    f.ClickBox(f.y);
    f.ClickBox(f.a2);
    EXPECT_EQ(f.States(), (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(f.tree->root.checked, 0);  // the invisible root is never changed
    // A mixed box clicked becomes checked, and so does all below it.
    f.ClickBox(f.x);
    // Clearing x made A1 mixed, so this click sets x again; A2 was still checked, which brings A
    // back from mixed to checked.
    f.ClickBox(f.a1);
    EXPECT_EQ(f.States(), (std::vector<int32_t>{1, 1, 1, 1, 1, 0}));
    // Nine clicks in all, one notification for each, however many items a click changed.
    EXPECT_EQ(f.tree->checkChanges, 9);
}

TEST(CheckboxTreeTest, AClickOnABoxTogglesOnlyItAndAClickBesideItSelectsTheRow) {
    TreeFixture f;
    f.ClickBox(f.b);
    EXPECT_EQ(f.b->checked, 1);
    EXPECT_EQ(f.tree->GetSelectedItem(), nullptr);
    EXPECT_EQ(f.tree->selectionChanges, 0);
    const UiRect& r = f.BoxOf(f.b)->GetRect();
    const UiPoint beside{r.right + 30, (r.top + r.bottom) / 2};
    f.tree->OnContentLButtonDown(beside, beside);
    f.tree->OnContentLButtonUp(beside, beside);
    EXPECT_EQ(f.tree->GetSelectedItem(), f.b);
    EXPECT_EQ(f.b->checked, 1);
}

TEST(CheckboxTreeTest, CollapsingAnItemLeavesOneBoxPerVisibleRow) {
    TreeFixture f;
    EXPECT_EQ(f.tree->GetCheckboxes().size(), 6u);
    f.a1->SetExpanded(false);
    EXPECT_EQ(f.tree->GetCheckboxes().size(), 4u);
    f.a->SetExpanded(false);
    EXPECT_EQ(f.tree->GetCheckboxes().size(), 2u);
    // A1 keeps its collapsed state while hidden: opening A brings back A1 and A2 but not x and y,
    // so 2 + 2 = 4 boxes.
    f.a->SetExpanded(true);
    EXPECT_EQ(f.tree->GetCheckboxes().size(), 4u);
}

TEST(CheckboxTreeTest, ThePaintDrawsTheBoxesOfTheRowsInView) {
    TreeFixture f;
    f.ClickBox(f.b);
    auto canvas = ui::Canvas::Create(240, 300);
    WinControlDC dc(f.tree, canvas.get());
    f.tree->Paint(dc);
    EXPECT_EQ(dc.Nesting(), 0);
    const UiRect& checkedBox = f.BoxOf(f.b)->GetRect();
    const UiRect& clearBox = f.BoxOf(f.a)->GetRect();
    // Somewhere inside the checked box differs from the same place in a clear one.
    bool differs = false;
    for (int dy = 0; dy < checkedBox.Height(); ++dy)
        for (int dx = 0; dx < checkedBox.Width(); ++dx)
            differs = differs || canvas->PixelAt(checkedBox.left + dx, checkedBox.top + dy) !=
                                     canvas->PixelAt(clearBox.left + dx, clearBox.top + dy);
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace qv::controls::test
