#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/declarative/UxLeafElements.h"
#include "ui/declarative/UxStrip.h"

namespace {

using namespace ux;

// A vertical or horizontal strip with spacers of the given minimum lengths along it.
struct Strip {
    explicit Strip(int32_t orientation) { s.set_orientation(orientation); }
    spacer* Add(float minLength) {
        auto* child = new spacer;
        if (s.orientation() == 1)
            child->min_height(minLength);
        else
            child->min_width(minLength);
        s.add({child});
        return child;
    }
    hvstrip s;
};

TEST(UxStripLayoutTest, LengthIsSharedByMinimumsThenByRoomAndCentred) {
    Strip column(1);
    column.Add(20);
    column.Add(60);
    const layout_result r = column.s.Layout(300, 200);
    // avail 170: trunc(20 x 170 / 80) = 42, trunc(60 x 170 / 80) = 127; the unit left
    // over gives trunc(1 x 99958 / 200000) = 0 and 0; total 199, start trunc(0.5 + 10).
    EXPECT_EQ(r.rectangles.at(0), (rect_f{2, 10, 296, 42}));
    EXPECT_EQ(r.rectangles.at(1), (rect_f{2, 62, 296, 127}));
    EXPECT_TRUE(r.nested.at(0).rectangles.empty());
}

TEST(UxStripLayoutTest, AChildKeepsItsMaximumAndLeftoverUnitsStayUnused) {
    Strip column(1);
    column.Add(20)->max_height(30);
    column.Add(20);
    const layout_result r = column.s.Layout(100, 200);
    // avail 170: shares 85 and 85; the first is clamped to 30 (used 115); the room shares
    // trunc(55 x 0 / 100030) = 0 and trunc(55 x 99915 / 100030) = 54 -> 139.
    EXPECT_EQ(r.rectangles.at(0).h, 30.0f);
    EXPECT_EQ(r.rectangles.at(1).h, 139.0f);
    // total 10 + 40 + 149 = 199: start 10; the second starts after 30 + 10.
    EXPECT_EQ(r.rectangles.at(0).y, 10.0f);
    EXPECT_EQ(r.rectangles.at(1).y, 50.0f);
}

TEST(UxStripLayoutTest, AspectLimitsNarrowAChild) {
    Strip row(0);
    row.s.margin(0);
    row.Add(1)->aspect(0.0001f, 1.0f);
    const layout_result r = row.s.Layout(120, 30);
    // The whole share, 100 x 30, is wider than 1:1: the width becomes the height, 30, and
    // stays so when the room is shared out.
    EXPECT_EQ(r.rectangles.at(0).w, 30.0f);
    EXPECT_EQ(r.rectangles.at(0).h, 30.0f);
}

TEST(UxStripLayoutTest, HiddenChildrenTakeTheWholeSizeAndMoveTheContentToTheSpacing) {
    Strip column(1);
    column.Add(20);
    column.Add(20)->set_hidden(1);
    column.Add(20);
    const layout_result r = column.s.Layout(100, 300);
    EXPECT_EQ(r.rectangles.at(1).w, 100.0f);
    EXPECT_EQ(r.rectangles.at(1).h, 300.0f);
    // avail 260 over the two visible minimums of 20: 130 each; the total counts the hidden
    // child's 300, so the content starts at the spacing.
    EXPECT_EQ(r.rectangles.at(0), (rect_f{2, 10, 96, 130}));
    EXPECT_EQ(r.rectangles.at(2).y, 150.0f);
}

TEST(UxStripLayoutTest, ZeroMinimumsShareTheLengthEqually) {
    Strip row(0);
    row.Add(0);
    row.Add(0);
    const layout_result r = row.s.Layout(230, 40);
    // avail 200 shared equally: 100 each (the division by the sum of 0 is never made).
    EXPECT_EQ(r.rectangles.at(0).w, 100.0f);
    EXPECT_EQ(r.rectangles.at(1).w, 100.0f);
    EXPECT_EQ(r.rectangles.at(1).x, 120.0f);
}

TEST(UxStripLayoutTest, ZeroMaximumsShareTheRestEquallyAndAnEmptyStripLaysOutNothing) {
    Strip row(0);
    row.Add(0)->max_width(0);
    const layout_result r = row.s.Layout(100, 40);
    // Nothing divided by 0: the width stays at its limit of 0 until the aspect limit lifts
    // it to a sliver.
    EXPECT_FALSE(std::isnan(r.rectangles.at(0).w));
    EXPECT_LT(r.rectangles.at(0).w, 1.0f);
    hvstrip empty;
    const layout_result none = empty.Layout(100, 100);
    EXPECT_TRUE(none.rectangles.empty());
    EXPECT_TRUE(none.nested.empty());
}

TEST(UxStripLayoutTest, NestedStripsGetTheirOwnLayout) {
    hvstrip outer;
    auto* inner = new hvstrip;
    inner->set_orientation(0);
    auto* leaf = new spacer;
    leaf->min_width(10);
    inner->add({leaf});
    outer.add({inner});
    const layout_result r = outer.Layout(200, 100);
    ASSERT_EQ(r.nested.count(0), 1u);
    EXPECT_EQ(r.nested.at(0).rectangles.size(), 1u);
}

}  // namespace
