/*
 * Checks the tree control in its row layout and its tile layout by building items under the root,
 * calling the control's handlers directly and comparing rows, hit tests, selection, scroll offsets
 * and edits. The trees have null parents, so no text is measured and heights stay predictable: 20
 * for a name line, plus what a description adds. Layout tests set the control's rectangle first,
 * then add items, and often call GetRows so that the geometry exists before they scroll or hit
 * test. Overrides in the derived trees and drawers record the calls the control makes back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Canvas.h"
#include "ui/controls/CTreeControl.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/HeldKeys.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// Counts notifications and can reject edits.
class Tree : public CTreeControl {
public:
    // The defaults give the row layout; the tile tests pass false and true instead.
    Tree(bool fitToWidth = true, bool tiles = false)
        : CTreeControl(nullptr, nullptr, fitToWidth, tiles) {}
    // The flags are kept in order rather than counted, so a test can tell a mouse selection from a
    // keyboard one.
    void OnSelectionChanged(bool byUser) override { selections.push_back(byUser); }
    void OnExpandedChanged() override { ++expansions; }
    void OnItemDoubleClicked() override { ++doubleClicks; }
    // Returning false makes the control keep the old text and leave the edit open, which the
    // in-place edit test relies on.
    bool OnItemEdited(int32_t) override { return acceptEdits; }
    std::vector<bool> selections;
    int expansions = 0;
    int doubleClicks = 0;
    bool acceptEdits = true;
};

// Draws nothing; every item measures the given cell.
class CellDrawer : public CTreeItemDrawer {
public:
    CellDrawer(int32_t w, int32_t h) : w(w), h(h) {}
    // The size is fixed, so tile positions follow by plain arithmetic: with a width of 30, the
    // third tile covers x 60 to 90.
    void Measure(CTreeControl*, CTreeItem*, int32_t, int32_t* width, int32_t* height) override {
        *width = w;
        *height = h;
    }
    void Draw(CTreeControl*, CTreeItem* item, ControlDraw&, const UiRect& rect, uint32_t, uint32_t,
              uint32_t) override {
        // Rectangles are kept in painting order, so drawn[1] is the second visible cell.
        drawn.push_back(rect);
    }
    // Counted apart from Draw, to show that the begin and end calls come once for a whole paint
    // and not once per cell.
    void BeginPaint() override { ++begins; }
    void EndPaint() override { ++ends; }
    int32_t w, h;
    std::vector<UiRect> drawn;
    int begins = 0, ends = 0;
};

// Finds an item by its exact name. The name is recorded before it is compared, so the match itself
// is the last entry in visited and the list shows where the search stopped.
class NamedFinder : public CTreeItemFinder {
public:
    explicit NamedFinder(std::u16string name) : name(std::move(name)) {}
    bool Match(CTreeItem* item) override {
        visited.push_back(item->GetName());
        return item->GetName() == name;
    }
    std::u16string name;
    std::vector<std::u16string> visited;
};

// Builds a with the children a1 and a2, a1x below a1, and b beside a. The visiting order then
// tells a depth-first search, which reaches a1x before a2, from one that goes level by level.
TEST(TreeItemTest, ChildrenKeepTheirOrderAndSearchesGoDepthFirst) {
    Tree tree;
    CTreeItem* a = tree.root.AddChild(u"a", 1);
    CTreeItem* a1 = a->AddChild(u"a1", 2);
    a1->AddChild(u"a1x", 3)->checked = 1;
    // Checked states of 1 and -1 are both collected below, so a test of the state against 1 alone
    // would lose a2.
    a->AddChild(u"a2", 4)->checked = -1;
    tree.root.AddChild(u"b", 5)->checked = 1;
    a1->checked = 1;
    EXPECT_EQ(tree.root.GetChildCount(), 2);
    // Valid indexes here are 0 and 1. An index equal to the count, or a negative one, gives null
    // instead of reading outside the list.
    EXPECT_EQ(tree.root.GetChild(2), nullptr);
    EXPECT_EQ(tree.root.GetChild(-1), nullptr);
    EXPECT_EQ(a1->GetParent(), a);
    NamedFinder finder(u"a2");
    EXPECT_EQ(tree.root.FindItem(finder)->value, 4);
    // The search ends at the match: b comes after a2 and is not visited.
    EXPECT_EQ(finder.visited, (std::vector<std::u16string>{u"a", u"a1", u"a1x", u"a2"}));
    NamedFinder none(u"zz");
    EXPECT_EQ(tree.root.FindItem(none), nullptr);
    auto names = [](const std::vector<CTreeItem*>& items) {
        std::vector<std::u16string> out;
        for (CTreeItem* item : items)
            out.push_back(item->GetName());
        return out;
    };
    std::vector<CTreeItem*> all, leaves;
    tree.root.CollectChecked(all, false);
    // With true, a checked item that has children is left out. That drops a1, which has a1x below
    // it, while a1x, a2 and b stay.
    tree.root.CollectChecked(leaves, true);
    EXPECT_EQ(names(all), (std::vector<std::u16string>{u"a1", u"a1x", u"a2", u"b"}));
    EXPECT_EQ(names(leaves), (std::vector<std::u16string>{u"a1x", u"a2", u"b"}));
    a->DeleteChildren();
    EXPECT_EQ(a->GetChildCount(), 0);
}

// With a open, the rows are a at 0 to 20, a1 at 20 to 40 and b at 40 to 60, with a1 one level
// deeper.
TEST(TreeControlTest, RowsFollowTheExpandedItemsAndMeasureTwentyPlusTheDescription) {
    Tree tree;
    tree.SetRect({0, 0, 200, 300});
    CTreeItem* a = tree.root.AddChild(u"a", 0);
    a->AddChild(u"a1", 0);
    CTreeItem* b = tree.root.AddChild(u"b", 0);
    // An empty description takes no space, not even the gap, so b keeps a height of 20.
    b->SetDescription(u"");
    EXPECT_EQ(tree.GetRows().size(), 2u);
    a->SetExpanded(true);
    const std::vector<CTreeControl::Row>& rows = tree.GetRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].item->GetName(), u"a1");
    EXPECT_EQ(rows[1].depth, 1);
    EXPECT_EQ(rows[2].top, 40);
    EXPECT_EQ(rows[2].bottom, 60);
    b->SetDescription(u"Fine grain");
    // The rows already built still hold the old height of b, so they are dropped here before being
    // read again.
    tree.ResetRowCache();
    // Without a window no text is measured: the description adds its gap of 4.
    EXPECT_EQ(tree.GetRows()[2].bottom - tree.GetRows()[2].top, 24);
    EXPECT_EQ(tree.RowIndexOf(b), 2);
    // Closing a takes a1 out of the rows, which moves b from index 2 to index 1.
    tree.root.GetChild(0)->SetExpanded(false);
    EXPECT_EQ(tree.RowIndexOf(b), 1);
}

// Records the items a layout measures.
class LayoutRecorder : public Tree {
public:
    // Layout asks for the indent of the items it places, so this override sees which ones it
    // handles. It stores the pointers without reading through them, so even a pointer to a deleted
    // item could be compared.
    int32_t GetRowIndent(CTreeItem* item) override {
        measured.push_back(item);
        return 0;
    }
    std::vector<CTreeItem*> measured;
};

TEST(TreeControlTest, LayoutAfterItemsWereDeletedMeasuresOnlyTheItemsLeft) {
    LayoutRecorder tree;
    tree.SetRect({0, 0, 200, 300});
    for (const char16_t* name : {u"a", u"b", u"c"})
        tree.root.AddChild(name, 0);
    ASSERT_EQ(tree.GetRows().size(), 3u);
    // The rows were built from a, b and c just before. A layout that still walked those rows would
    // hand deleted items to GetRowIndent.
    tree.root.DeleteChildren();
    CTreeItem* kept = tree.root.AddChild(u"x", 0);
    kept->SetDescription(u"Fine grain");
    // Forgets what the first GetRows measured, so that only the coming layout is judged.
    tree.measured.clear();
    tree.Layout(200);
    // Without this check the loop below would pass if nothing had been measured.
    ASSERT_FALSE(tree.measured.empty());
    for (CTreeItem* item : tree.measured)
        EXPECT_EQ(item, kept);
    const std::vector<CTreeControl::Row>& rows = tree.GetRows();
    ASSERT_EQ(rows.size(), 1u);
    // The name line of 20 and the description's gap of 4 (no text is measured without a window).
    EXPECT_EQ(rows[0].top, 0);
    EXPECT_EQ(rows[0].bottom, 24);
}

// Four rows of 20: A at 0, B at 20, C at 40 and D at 60. B and D cannot be selected, which leaves
// a gap between A and C and an unselectable row at the end.
struct SelectionFixture {
    SelectionFixture() {
        tree.SetRect({0, 0, 200, 300});
        for (const char16_t* name : {u"A", u"B", u"C", u"D"})
            items.push_back(tree.root.AddChild(name, 0));
        items[1]->selectable = false;
        items[3]->selectable = false;
    }
    // A dash stands for no selection, so the tests can compare plain text in either case.
    std::u16string Selected() {
        return tree.GetSelectedItem() ? tree.GetSelectedItem()->GetName() : u"-";
    }
    Tree tree;
    std::vector<CTreeItem*> items;
};

// Direction 1 goes down and 0 goes up: from A, 1 skips B and lands on C, and from C it finds only
// D and stays. From A, 3 ends on the last selectable row; from C, 2 ends on the first. With
// nothing selected, both 0 and 1 choose A.
TEST(TreeControlTest, SelectionMovesSkipUnselectableRowsAndStopAtTheEnds) {
    struct Case {
        int start;  // -1 none
        int32_t direction;
        std::u16string selected;
    } cases[] = {
        {-1, 0, u"A"}, {-1, 1, u"A"}, {0, 1, u"C"}, {2, 1, u"C"},
        {0, 0, u"A"},  {2, 0, u"A"},  {0, 3, u"C"}, {2, 2, u"A"},
    };
    for (const Case& c : cases) {
        SelectionFixture f;
        if (c.start >= 0)
            f.tree.SetSelectedItem(f.items[c.start], false, false);
        f.tree.MoveSelection(c.direction, true, false);
        EXPECT_EQ(f.Selected(), c.selected) << c.start << " " << c.direction;
    }
    SelectionFixture empty;
    empty.tree.root.DeleteChildren();
    // With no items left the move still reports one selection change, carrying the by-user flag.
    empty.tree.MoveSelection(1, true, true);
    EXPECT_EQ(empty.tree.selections, (std::vector<bool>{true}));
}

TEST(TreeControlTest, KeysMoveTheSelectionAndOpenOrCloseItems) {
    SelectionFixture f;
    f.items[2]->AddChild(u"C1", 0);
    // End lands on C because D is not selectable and C1 is still hidden under its closed parent.
    EXPECT_TRUE(f.tree.OnKeyDown(ui::kKeyEnd));
    EXPECT_EQ(f.Selected(), u"C");
    EXPECT_TRUE(f.tree.OnKeyDown(ui::kKeyRight));
    EXPECT_TRUE(f.items[2]->IsExpanded());
    EXPECT_EQ(f.tree.expansions, 1);
    // C1 became the row after C when Right opened C, so Down now reaches it.
    EXPECT_TRUE(f.tree.OnKeyDown(ui::kKeyDown));
    EXPECT_EQ(f.Selected(), u"C1");
    EXPECT_TRUE(f.tree.OnKeyDown(ui::kKeyHome));
    EXPECT_EQ(f.Selected(), u"A");
    // Left acts on the selected item, so C must be selected again after Home moved to A.
    f.tree.SetSelectedItem(f.items[2], false, false);
    EXPECT_TRUE(f.tree.OnKeyDown(ui::kKeyLeft));
    EXPECT_FALSE(f.items[2]->IsExpanded());
    // Keys the tree does not use return false.
    EXPECT_FALSE(f.tree.OnKeyDown(ui::kKeyPageDown));
    EXPECT_FALSE(f.tree.OnKeyDown(ui::kKeyDelete));
    // Selection changes made with the keyboard are not reported as made by the user; the mouse
    // test below expects true.
    for (bool byUser : f.tree.selections)
        EXPECT_FALSE(byUser);
}

TEST(TreeControlTest, ReleasesSelectToggleOnTheArrowAndCtrlClearsTheSelection) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    SelectionFixture f;
    CTreeItem* parent = f.items[2];
    parent->AddChild(u"C1", 0);
    f.tree.OnContentLButtonUp({5, 45}, {5, 45});  // the arrow cell of C (depth 0)
    EXPECT_TRUE(parent->IsExpanded());
    // A release on the arrow opens the item but leaves the selection alone.
    EXPECT_EQ(f.Selected(), u"-");
    // The toggle by the arrow also raises the double-click notification, although there was one
    // release.
    EXPECT_EQ(f.tree.doubleClicks, 1);
    f.tree.OnContentLButtonUp({50, 45}, {50, 45});
    EXPECT_EQ(f.Selected(), u"C");
    EXPECT_EQ(f.tree.selections.back(), true);
    f.tree.OnContentLButtonUp({50, 25}, {50, 25});  // B is not selectable
    EXPECT_EQ(f.Selected(), u"C");
    {
        // The first argument of Set is Shift and the second is Ctrl. This release falls on C,
        // which is already selected, and clears the selection.
        HeldKeys held;
        held.Set(false, true);
        f.tree.OnContentLButtonUp({50, 45}, {50, 45});
    }
    EXPECT_EQ(f.Selected(), u"-");
    // Selects A first, so that the release below the rows has a selection to clear. Without it the
    // last check would hold even if that release did nothing.
    f.tree.OnContentLButtonUp({50, 5}, {50, 5});
    f.tree.OnContentLButtonUp({50, 500}, {50, 500});  // below every row
    EXPECT_EQ(f.Selected(), u"-");
}

TEST(TreeControlTest, TheWheelScrollsByItsNotchesAndWithShiftMovesOneRow) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Tree tree;
    tree.SetRect({0, 0, 200, 100});
    for (int i = 0; i < 25; ++i)
        tree.root.AddChild(u"row", i);
    tree.GetRows();  // 500 high: scrolls to 400
    // One notch scrolls 16, and a negative count goes down: 3 notches give 48, and one notch back
    // gives 32.
    tree.OnMouseWheel({}, -3);
    EXPECT_EQ(tree.GetScrollPos().y, 48);
    tree.OnMouseWheel({}, 1);
    EXPECT_EQ(tree.GetScrollPos().y, 32);
    tree.OnMouseWheel({}, 0);
    EXPECT_EQ(tree.GetScrollPos().y, 32);
    // 100 notches would be 1600, so the offset is held at 400, the content height of 500 less the
    // view of 100.
    tree.OnMouseWheel({}, -100);
    EXPECT_EQ(tree.GetScrollPos().y, 400);
    HeldKeys held;
    held.Set(true, false);
    tree.SetSelectedItem(tree.root.GetChild(3), false, false);
    // With Shift only the sign of the notches counts: -5 moves from row 3 to row 4, and 2 moves
    // one row back.
    tree.OnMouseWheel({}, -5);
    EXPECT_EQ(tree.GetSelectedItem(), tree.root.GetChild(4));
    tree.OnMouseWheel({}, 2);
    EXPECT_EQ(tree.GetSelectedItem(), tree.root.GetChild(3));
}

TEST(TreeControlTest, TheItemUnderAPointHasItsRowCellOrHeadingAsItsPlace) {
    Tree rowsTree;
    rowsTree.SetRect({10, 20, 210, 120});
    for (int i = 0; i < 25; ++i)
        rowsTree.root.AddChild(u"row", i);
    rowsTree.GetRows();
    rowsTree.ScrollTo(0, 30);
    UiRect out;
    rowsTree.CopyRect({50, 45}, out);  // content y 55: the third row, 40..60
    // Row 2 spans 40 to 60 in the content. Less the scroll offset of 30 and plus the control's top
    // of 20, that is 30 to 50. The right edge is 210 less 17 for the vertical scroll bar.
    EXPECT_EQ(out, (UiRect{10, 30, 193, 50}));
    rowsTree.root.DeleteChildren();
    // With no item under the point, the result is the control's whole rectangle.
    rowsTree.CopyRect({50, 45}, out);
    EXPECT_EQ(out, (UiRect{10, 20, 210, 120}));
    // Declared before the tree, so it is destroyed after the items that were given its address.
    CellDrawer drawer(30, 40);
    Tree tilesTree(false, true);
    tilesTree.SetRect({0, 0, 200, 300});
    CTreeItem* group = tilesTree.root.AddChild(u"Group", 0);
    group->SetExpanded(true);
    for (int i = 0; i < 3; ++i)
        group->AddChild(u"t", i)->drawer = &drawer;
    tilesTree.GetRows();
    tilesTree.CopyRect({40, 30}, out);
    // The heading takes 0 to 20 and the tiles start below it. At a width of 30, x 40 falls in the
    // second tile, 30 to 60.
    EXPECT_EQ(out, (UiRect{30, 20, 60, 60}));
    tilesTree.CopyRect({40, 5}, out);
    EXPECT_EQ(out, (UiRect{0, 0, 200, 20}));
}

TEST(TreeControlTest, EnsureVisibleScrollsTheSelectedRowIntoTheView) {
    Tree tree;
    tree.SetRect({0, 0, 200, 100});
    for (int i = 0; i < 25; ++i)
        tree.root.AddChild(u"row", i);
    tree.SetSelectedItem(tree.root.GetChild(10), false, false);  // 200..220
    // Null stands for the selected item. Its row ends at 220, so a view of 100 must scroll to 120
    // to show it whole.
    tree.EnsureVisible(nullptr);
    EXPECT_EQ(tree.GetScrollPos().y, 120);
    // This row, 40 to 60, lies above the view, so its top becomes the scroll offset.
    tree.EnsureVisible(tree.root.GetChild(2));
    EXPECT_EQ(tree.GetScrollPos().y, 40);
    // The view now shows 40 to 140, and row 60 to 80 lies inside it, so nothing moves.
    tree.EnsureVisible(tree.root.GetChild(3));  // already shown
    EXPECT_EQ(tree.GetScrollPos().y, 40);
}

TEST(TreeControlTest, GroupedTilesHaveHeadingsAndCollapsedGroupsOnlyTheirHeading) {
    CellDrawer drawer(30, 40);
    Tree tree(false, true);
    tree.SetRect({0, 0, 200, 300});
    CTreeItem* first = tree.root.AddChild(u"First", 0);
    CTreeItem* second = tree.root.AddChild(u"Second", 0);
    first->SetExpanded(true);
    for (int i = 0; i < 3; ++i)
        first->AddChild(u"t", i)->drawer = &drawer;
    second->AddChild(u"u", 9)->drawer = &drawer;
    tree.GetRows();
    int32_t index = 0, group = 0;
    // First: heading 0..20, tiles 20..60; Second (collapsed): heading 60..80.
    EXPECT_EQ(tree.HitTest({5, 5}, &index, &group), first);
    // An index of -1 marks a hit on the heading rather than on a tile.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(tree.HitTest({65, 30}, &index, &group), first->GetChild(2));
    EXPECT_EQ(index, 2);
    // Three tiles of 30 end at x 90, so the space to their right belongs to no item.
    EXPECT_EQ(tree.HitTest({95, 30}, &index, &group), nullptr);
    EXPECT_EQ(tree.HitTest({5, 70}, &index, &group), second);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(tree.HitTest({5, 85}, &index, &group), nullptr);
    // A release on a collapsed group's arrow square opens it.
    tree.OnContentLButtonUp({5, 70}, {5, 70});
    EXPECT_TRUE(second->IsExpanded());
    // Once opened, Second has its tiles at 80 to 120, where the earlier hit at y 85 found nothing.
    EXPECT_EQ(tree.HitTest({5, 105}, &index, &group), second->GetChild(0));
}

// Without groups the four cells form a single line, 200 wide and 40 high, even though the view is
// only 120 wide. The group pointer may be null here.
TEST(TreeControlTest, UngroupedTilesDrawEveryVisibleCellWithItsDrawer) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    CellDrawer drawer(50, 40);
    Tree tree(false, true);
    tree.SetRect({0, 0, 120, 80});
    for (int i = 0; i < 4; ++i)
        tree.root.AddChild(u"t", i)->drawer = &drawer;
    int32_t index;
    EXPECT_EQ(tree.HitTest({160, 10}, &index, nullptr), tree.root.GetChild(3));
    EXPECT_EQ(tree.HitTest({210, 10}, &index, nullptr), nullptr);
    EXPECT_EQ(tree.HitTest({10, 41}, &index, nullptr), nullptr);
    auto canvas = ui::Canvas::Create(120, 80);
    WinControlDC dc(&tree, canvas.get());
    tree.Paint(dc);
    // The content is 200 wide: a horizontal bar; cells at 0, 50 and 100 are visible.
    ASSERT_EQ(drawer.drawn.size(), 3u);
    EXPECT_EQ(drawer.drawn[1], (UiRect{50, 0, 100, 40}));
    EXPECT_EQ(drawer.begins, 1);
    EXPECT_EQ(drawer.ends, 1);
    tree.OnMouseWheel({}, -1);  // wider than the view: the wheel scrolls sideways
    EXPECT_EQ(tree.GetScrollPos(), (UiPoint{16, 0}));
}

TEST(TreeControlTest, InPlaceEditsStoreAcceptedTextAndRefuseRejectedOrLongText) {
    Tree tree;
    tree.SetRect({0, 0, 200, 100});
    CTreeItem* item = tree.root.AddChild(u"Old", 0);
    EXPECT_FALSE(tree.BeginItemEdit(0));  // nothing selected
    tree.SetSelectedItem(item, false, false);
    // Argument 0 edits the name and 1 the description; the control edits whichever item is
    // selected.
    ASSERT_TRUE(tree.BeginItemEdit(0));
    EXPECT_FALSE(tree.BeginItemEdit(1));  // one edit at a time
    EXPECT_EQ(tree.GetEditBox()->GetText(), u"Old");
    EXPECT_EQ(tree.GetEditBox()->GetRect(), (UiRect{24, 0, 200, 20}));
    // A refused edit keeps both the old name and the open edit box, so the user's text is not
    // lost.
    tree.acceptEdits = false;
    tree.GetEditBox()->SetText(u"Rejected");
    tree.EndItemEdit(false);
    EXPECT_EQ(item->GetName(), u"Old");
    EXPECT_TRUE(tree.IsEditing());
    tree.acceptEdits = true;
    // 255 characters is the longest name accepted. With one more, the edit is refused although
    // OnItemEdited would accept it.
    const std::u16string longest(255, u'x');
    tree.GetEditBox()->SetText((longest + u"y").c_str());
    tree.EndItemEdit(false);
    EXPECT_EQ(item->GetName(), u"Old");
    EXPECT_TRUE(tree.IsEditing());
    tree.GetEditBox()->SetText(longest.c_str());
    tree.EndItemEdit(false);
    EXPECT_EQ(item->GetName(), longest);
    EXPECT_FALSE(tree.IsEditing());
    ASSERT_TRUE(tree.BeginItemEdit(1));
    // The description editor sits directly below the name line of 20 and is 60 high.
    EXPECT_EQ(tree.GetEditBox()->GetRect(), (UiRect{24, 20, 200, 80}));
    tree.GetEditBox()->SetText(u"Notes");
    // True cancels: the typed text is dropped and the edit closes.
    tree.EndItemEdit(true);
    EXPECT_TRUE(item->GetDescription().empty());
    EXPECT_FALSE(tree.IsEditing());
}

}  // namespace
}  // namespace qv::controls::test
