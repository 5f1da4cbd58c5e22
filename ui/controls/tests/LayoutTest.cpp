/*
 * Checks how a container places its children for each layout mode, alignment code and margin. Each
 * test builds a container from a short table of children, runs one or more layouts over an area,
 * and compares the rectangles that result. Children start with a marker rectangle, so a child that
 * the layout skipped can be told from one it placed. Modes 0 and 3 stack in a column, 1 and 4 in a
 * row, 2 overlays, and the other modes tried give each child the whole area.
 */
#include <gtest/gtest.h>

#include "ui/controls/CGenericContainer.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

struct Child {
    // The alignment codes apply per axis: 0 stretches, 1 to 4 place the child as the alignment
    // test shows, and 99 leaves it out.
    int32_t w, h, hAlign, vAlign;
    int32_t inner = 0;
    int32_t margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
};

// A container with the given children; their rectangles start out as a marker.
class Layout {
public:
    explicit Layout(std::initializer_list<Child> children) : root(nullptr, nullptr) {
        for (const Child& c : children) {
            auto* control = root.AddChildOrDelete(new CGenericControl(&root, nullptr));
            control->SetWidth(c.w);
            control->SetHeight(c.h);
            control->SetHAlign(c.hAlign);
            control->SetVAlign(c.vAlign);
            control->SetInnerMargin(c.inner);
            control->SetMarginLeft(c.margins[0]);
            control->SetMarginTop(c.margins[1]);
            control->SetMarginRight(c.margins[2]);
            control->SetMarginBottom(c.margins[3]);
            control->SetRect(kUnplaced);
            controls.push_back(control);
        }
    }
    UiRect At(size_t i) { return controls[i]->GetRect(); }

    // The areas used with this marker start at 0, so a rectangle with -1 on its edges means that
    // the layout never set it.
    static constexpr UiRect kUnplaced{-1, -1, -1, -1};
    CGenericContainer root;
    std::vector<CGenericControl*> controls;
};

constexpr UiRect kArea{0, 0, 100, 100};

TEST(LayoutTest, EachModePlacesItsChildrenAlongItsAxis) {
    struct Case {
        const char* what;
        int32_t mode;
        bool reverse;
        // These follow the order in which the children were added, not the order on screen; bottom
        // up, the second child takes 80 to 100 and the first ends a gap of 5 above it, at 75.
        UiRect first, second;
    } cases[] = {
        // Heights 10 and 20, widths 10 and 20, stretched on the other axis; gap 5.
        {"column top down", 0, false, {0, 0, 100, 10}, {0, 15, 100, 35}},
        {"row left to right", 1, false, {0, 0, 10, 100}, {15, 0, 35, 100}},
        {"column bottom up: the last child at the bottom",
         3,
         false,
         {0, 65, 100, 75},
         {0, 80, 100, 100}},
        {"row right to left: the last child at the right",
         4,
         false,
         {65, 0, 75, 100},
         {80, 0, 100, 100}},
        {"row right to left reversed: the first child at the right",
         4,
         true,
         {90, 0, 100, 100},
         {65, 0, 85, 100}},
        {"column top down reversed", 0, true, {0, 25, 100, 35}, {0, 0, 100, 20}},
        {"overlay: both stretched over the whole area", 2, false, kArea, kArea},
        {"mode 5: the whole area", 5, false, kArea, kArea},
        {"mode 9: the whole area", 9, false, kArea, kArea},
    };
    for (const Case& c : cases) {
        // Both alignments are 0, so a child keeps its own size only along the mode's axis and
        // fills the area across it.
        Layout layout({{10, 10, 0, 0}, {20, 20, 0, 0}});
        layout.root.LayoutChildren(&kArea, c.mode, 5, nullptr, nullptr, c.reverse);
        EXPECT_EQ(layout.At(0), c.first) << c.what;
        EXPECT_EQ(layout.At(1), c.second) << c.what;
    }
}

TEST(LayoutTest, AlignmentCodesPlaceAChildAcrossTheAxis) {
    // A child 4 wide (margins 2 left, 3 right, inner margin 1) in the column mode over an
    // area from 10 to 21 (11 wide).
    struct Case {
        const char* what;
        int32_t hAlign;
        int32_t left, right;
    } cases[] = {
        {"stretch less the inner margin", 0, 11, 20},
        {"left after margin and inner margin", 1, 13, 17},
        {"right before margin and inner margin: 21 - (3 + 1)", 2, 13, 17},
        {"centre: (11 - 4) / 2 = 3 in", 3, 13, 17},
        {"stretch inside the margins", 4, 13, 17},
        {"any other code keeps the area's edges", 7, 10, 21},
    };
    const UiRect area{10, 0, 21, 50};
    for (const Case& c : cases) {
        // Margins, inner margins and width add up to the whole area, 2 + 1 + 4 + 1 + 3 = 11, which
        // is why codes 1 to 4 all end at 13 to 17. Code 0 ignores the outer margins: 10 + 1 = 11
        // and 21 - 1 = 20.
        Layout layout({{4, 6, c.hAlign, 0, 1, {2, 0, 3, 0}}});
        layout.root.LayoutChildren(&area, 0, 0, nullptr, nullptr, false);
        // The inner margin of 1 does not move the child along the column: it still runs from 0 to
        // its height of 6.
        EXPECT_EQ(layout.At(0), (UiRect{c.left, 0, c.right, 6})) << c.what;
    }
}

TEST(LayoutTest, CentringRoundsTowardZeroAlsoWhenTheChildIsWiderThanTheArea) {
    // (3 - 4) / 2 rounds to 0, not -1.
    Layout layout({{4, 2, 3, 3}});
    const UiRect area{0, 0, 3, 3};
    layout.root.LayoutChildren(&area, 2, 0, nullptr, nullptr, false);
    // The child starts at the area's edge and sticks out by one on the right; downwards (3 - 2) /
    // 2 is 0 as well.
    EXPECT_EQ(layout.At(0), (UiRect{0, 0, 4, 2}));
}

TEST(LayoutTest, CodeNinetyNineLeavesAChildOutOfTheModesOfItsAxis) {
    struct Case {
        int32_t mode;
        bool hOut, vOut;  // which child is left out: hAlign 99 (first), vAlign 99 (second)
    } cases[] = {
        {0, true, false}, {3, true, false}, {2, true, true}, {1, false, true}, {4, false, true},
    };
    for (const Case& c : cases) {
        // What counts is the alignment across the mode's axis: a column skips hAlign 99, a row
        // skips vAlign 99, and the overlay skips both. Each child has 99 on one axis only, so the
        // other modes still place it.
        Layout layout({{10, 10, 99, 0}, {10, 10, 0, 99}});
        layout.root.LayoutChildren(&kArea, c.mode, 0, nullptr, nullptr, false);
        EXPECT_EQ(layout.At(0) == Layout::kUnplaced, c.hOut) << "mode " << c.mode;
        EXPECT_EQ(layout.At(1) == Layout::kUnplaced, c.vOut) << "mode " << c.mode;
    }
}

TEST(LayoutTest, BoundsOnlyMeasureAndFrozenOrUnlistedChildrenAreSkipped) {
    Layout layout({{10, 10, 0, 0}, {20, 20, 0, 0}, {30, 30, 0, 0}});
    UiRect bounds;
    // Passing a bounds rectangle turns the call into a measurement: the union of the would-be
    // positions is returned and no child moves.
    layout.root.LayoutChildren(&kArea, 1, 5, &bounds, nullptr, false);
    EXPECT_EQ(bounds, (UiRect{0, 0, 70, 100}));  // 0..10, 15..35, 40..70
    EXPECT_EQ(layout.At(0), Layout::kUnplaced);

    layout.controls[1]->SetFrozen(true);
    const std::vector<CGenericControl*> only{layout.controls[1], layout.controls[2]};
    layout.root.LayoutChildren(&kArea, 1, 5, nullptr, &only, false);
    EXPECT_EQ(layout.At(0), Layout::kUnplaced);
    EXPECT_EQ(layout.At(1), Layout::kUnplaced);
    // The frozen child takes up neither room nor gap, so the third child starts at 0 instead of
    // 25.
    EXPECT_EQ(layout.At(2), (UiRect{0, 0, 30, 100}));

    // An empty list means no children, while null means all of them. The bounds then come back
    // inside out, with left greater than right, which a caller has to expect.
    const std::vector<CGenericControl*> none;
    layout.root.LayoutChildren(&kArea, 1, 5, &bounds, &none, false);
    EXPECT_EQ(bounds, (UiRect{32767, 32767, -32767, -32767}));
}

TEST(LayoutTest, WithoutAnAreaTheContainersClientRectangleIsUsed) {
    Layout layout({{10, 10, 0, 0}});
    layout.root.SetRect({40, 50, 60, 90});
    layout.root.LayoutChildren(nullptr, 0, 0, nullptr, nullptr, false);
    // The client rectangle starts at 0, 0 whatever the container's position: 60 - 40 = 20 wide,
    // with the child's own height of 10.
    EXPECT_EQ(layout.At(0), (UiRect{0, 0, 20, 10}));
}

}  // namespace
