// Sizes and places of the element tree without any window: controls made without a
// container carry only their limits.

#include <gtest/gtest.h>

#include <vector>

#include "ui/declarative/Ux2Element.h"

namespace ux2 {
namespace {

// A control element with limits and no native control.
class Box : public Control {};

std::shared_ptr<Box> AddBox(Panel& panel, Size minW, Size maxW, Size minH = {}, Size maxH = {}) {
    auto box = std::make_shared<Box>();
    box->minWidth = minW;
    box->maxWidth = maxW;
    box->minHeight = minH;
    box->maxHeight = maxH;
    box->parent = panel.weak_from_this();
    panel.children.emplace_back(static_cast<int64_t>(panel.children.size()), box);
    return box;
}

struct Place {
    float x, y, w, h;
    bool operator==(const Place&) const = default;
};

void PrintTo(const Place& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ", " << p.w << ", " << p.h << ")";
}

std::vector<Place> Places(const LayoutEntries& entries) {
    std::vector<Place> places;
    for (const LayoutEntry& e : *entries)
        places.push_back({e.x, e.y, e.w, e.h});
    return places;
}

TEST(Ux2LayoutTest, ABlankIsItsSizeAlongItsStackAndUnconstrainedAcross) {
    auto row = std::make_shared<Stack>(Stack::kRow);
    const auto inRow = row->AddBlank(20);
    EXPECT_EQ(Places(row->Layout(300, 50)), (std::vector<Place>{{0, 0, 20, 50}}));
    EXPECT_EQ(inRow->MinHeight(), Size{});
    EXPECT_EQ(inRow->MaxHeight(), Size{});

    auto column = std::make_shared<Stack>(Stack::kColumn);
    column->AddBlank(20);
    EXPECT_EQ(Places(column->Layout(70, 300)), (std::vector<Place>{{0, 0, 70, 20}}));

    // Without a parent stack it is its size both ways; without a size it limits nothing.
    Blank loose(12);
    EXPECT_EQ(loose.MinWidth(), Size{12});
    EXPECT_EQ(loose.MinHeight(), Size{12});
    EXPECT_EQ(Blank({}).MaxWidth(), Size{});
}

TEST(Ux2LayoutTest, TheSpareLengthIsSharedEquallyUntilAnItemReachesItsMaximum) {
    struct Case {
        const char* what;
        float length;
        std::vector<std::pair<Size, Size>> items;  // min, max along the row
        std::vector<float> widths;
    } cases[] = {
        // Pass 1: sum 228, share 24, the button is fixed at 80; pass 2 over 220: share 12,
        // so each grows by 36 from its minimum.
        {"fixed button", 300, {{80, 80}, {28, {}}, {120, {}}}, {80, 64, 156}},
        // The first stops at 50; the other two share the 250 left.
        {"maximum reached", 300, {{0, 50}, {{}, {}}, {{}, {}}}, {50, 125, 125}},
        // Minima beyond the length: nobody grows, nobody shrinks, and the loop ends.
        {"minima too big", 100, {{80, {}}, {60, {}}}, {80, 60}},
        // A maximum below the minimum counts as the minimum.
        {"max below min", 100, {{30, 10}, {{}, {}}}, {30, 70}},
        // No length: everything at its minimum.
        {"no length", 0, {{10, {}}, {{}, 5}}, {10, 0}},
        // Every item fixed: the remainder stays unused.
        {"all fixed", 100, {{20, 20}, {30, 30}}, {20, 30}},
    };
    for (const Case& c : cases) {
        auto row = std::make_shared<Stack>(Stack::kRow);
        for (const auto& [min, max] : c.items)
            AddBox(*row, min, max);
        const LayoutEntries entries = row->Layout(c.length, 28);
        ASSERT_TRUE(entries) << c.what;
        std::vector<float> widths;
        float x = 0;
        for (const LayoutEntry& e : *entries) {
            widths.push_back(e.w);
            EXPECT_EQ(e.x, x) << c.what;  // placed one after the other
            EXPECT_EQ(e.h, 28) << c.what;
            x += e.w;
        }
        EXPECT_EQ(widths, c.widths) << c.what;
    }
}

TEST(Ux2LayoutTest, CrossSizesAreClampedAndNestedStacksGetTheFullCrossSize) {
    auto column = std::make_shared<Stack>(Stack::kColumn);
    AddBox(*column, 10, 40, 20, 20);  // narrower than the column
    const auto row = column->AddStack(Stack::kRow);
    AddBox(*row, 30, 30);
    AddBox(*row, {}, {});
    const LayoutEntries entries = column->Layout(100, 120);
    ASSERT_TRUE(entries);
    EXPECT_EQ(Places(entries), (std::vector<Place>{{0, 0, 40, 20}, {0, 20, 100, 100}}));
    ASSERT_TRUE((*entries)[1].nested);
    EXPECT_EQ(Places((*entries)[1].nested),
              (std::vector<Place>{{0, 0, 30, 100}, {30, 0, 70, 100}}));
    EXPECT_FALSE((*entries)[0].nested);  // a control lays nothing out
}

TEST(Ux2LayoutTest, AFilterListLaysOutOnlyTheChildrenWithThoseIds) {
    auto row = std::make_shared<Stack>(Stack::kRow);
    AddBox(*row, {}, {})->id = 7;
    AddBox(*row, {}, {})->id = 8;
    AddBox(*row, {}, {})->id = 9;
    row->filter = {9, 7};
    const LayoutEntries entries = row->Layout(100, 10);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].index, 0);  // in child order, not filter order
    EXPECT_EQ((*entries)[1].index, 2);
    EXPECT_EQ((*entries)[1].x, 50);
}

TEST(Ux2LayoutTest, StacksReportOnlyWhatHoldsForAllTheirChildren) {
    auto column = std::make_shared<Stack>(Stack::kColumn);
    column->ownMinHeight = 5;
    column->ownMaxHeight = 500;
    AddBox(*column, 10, 60, 3, 30);
    AddBox(*column, 30, 90, 4, 40);
    EXPECT_EQ(column->MinWidth(), Size{30});  // the largest child minimum
    EXPECT_EQ(column->MaxWidth(), Size{60});  // the smallest child maximum
    EXPECT_EQ(column->MinHeight(), Size{5});  // its own along its direction
    EXPECT_EQ(column->MaxHeight(), Size{500});

    auto row = std::make_shared<Stack>(Stack::kRow);
    AddBox(*row, {}, {}, 28, 28);
    AddBox(*row, {}, {}, 40, {});
    EXPECT_EQ(row->MinHeight(), Size{40});
    EXPECT_EQ(row->MaxHeight(), Size{40});  // never below its own minimum
    EXPECT_EQ(row->MinWidth(), Size{});
    EXPECT_EQ(std::make_shared<Stack>(Stack::kColumn)->MinWidth(), Size{0});
}

TEST(Ux2LayoutTest, AGroupLaysItsColumnOverItsWholeSize) {
    const auto group = Group::Create(nullptr);
    group->stack->AddBlank(30);
    const LayoutEntries entries = group->Layout(200, 100);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].element, group->stack.get());
    EXPECT_EQ(Places(entries), (std::vector<Place>{{0, 0, 200, 100}}));
    EXPECT_EQ(Places((*entries)[0].nested), (std::vector<Place>{{0, 0, 200, 30}}));
}

TEST(Ux2LayoutTest, LinksUpAndSelfLinksFollowTheSharedPointers) {
    auto column = std::make_shared<Stack>(Stack::kColumn);
    const auto row = column->AddStack(Stack::kRow);
    const auto blank = row->AddBlank(4);
    EXPECT_EQ(blank->Parent(), row);
    EXPECT_EQ(row->Parent()->AsPanel(), column);
    EXPECT_EQ(blank->AsPanel(), nullptr);  // a blank is no panel
    EXPECT_EQ(column->children[0].first, 0);
    EXPECT_EQ(row->children[0].first, 0);
    column.reset();
    EXPECT_EQ(row->Parent(), nullptr);  // the parent is gone

    Stack loose(Stack::kRow);  // not held by a shared pointer
    EXPECT_THROW(loose.AsPanel(), std::bad_weak_ptr);
    EXPECT_THROW(loose.AddBlank(3), std::bad_weak_ptr);
    EXPECT_TRUE(loose.children.empty());
}

TEST(Ux2LayoutTest, HidingAStackHidesEverythingInIt) {
    auto column = std::make_shared<Stack>(Stack::kColumn);
    const auto row = column->AddStack(Stack::kRow);
    const auto blank = row->AddBlank(4);
    column->SetHidden(true);
    EXPECT_TRUE(row->IsHidden());
    EXPECT_TRUE(blank->IsHidden());
    row->SetHidden(false);
    EXPECT_FALSE(blank->IsHidden());
    EXPECT_TRUE(column->IsHidden());
}

}  // namespace
}  // namespace ux2
