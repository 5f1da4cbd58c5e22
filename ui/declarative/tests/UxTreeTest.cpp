/*
 * Checks the element tree without building any controls: default constraints, kind numbers,
 * ownership and lookup in bags, and the sizes a strip derives from its children. The last tests
 * cover the slider's delayed callback, which needs a running event loop, so their fixture sets up
 * a headless application. There, moves go in through the function from onValueChanged, and the
 * value comes out of changed once the moves have stopped for the slider's delay.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/loop/UiLoop.h"
#include "platform/loop/tests/PumpUntil.h"
#include "ui/declarative/UxBag.h"
#include "ui/declarative/UxLeafElements.h"
#include "ui/declarative/UxStrip.h"

namespace {

using namespace ux;

TEST(UxTreeTest, AFreshElementHasTheDefaultConstraintsAndTheNextId) {
    element first;
    label second;
    // Ids run on across element kinds in order of construction, so nothing may create another
    // element between these two declarations.
    EXPECT_EQ(second.id(), first.id() + 1);
    EXPECT_EQ(first.min_width(), 1.0f);
    EXPECT_EQ(first.min_height(), 1.0f);
    EXPECT_EQ(first.max_width(), 100000.0f);
    EXPECT_EQ(first.max_height(), 100000.0f);
    EXPECT_EQ(first.min_aspect(), 0.0001f);
    EXPECT_EQ(first.max_aspect(), 10000.0f);
    EXPECT_EQ(first.hidden(), 0);
    // One size call fixes both limits, so minimum and maximum become 34 and the element can't
    // stretch.
    first.size(34, 34);
    EXPECT_EQ(first.min_width(), 34.0f);
    EXPECT_EQ(first.max_height(), 34.0f);
    EXPECT_EQ(&first.text(u"OK"), &first);  // setters chain
    EXPECT_EQ(first.text(), u"OK");
}

TEST(UxTreeTest, KindsAreThoseTheBinderSelectsBy) {
    std::vector<std::pair<std::unique_ptr<element>, int32_t>> cases;
    cases.emplace_back(std::make_unique<spacer>(), 0);
    cases.emplace_back(std::make_unique<bag>(), 1);
    cases.emplace_back(std::make_unique<label>(), 2);
    cases.emplace_back(std::make_unique<static_box>(), 3);
    cases.emplace_back(std::make_unique<button>(), 4);
    cases.emplace_back(std::make_unique<checkbox>(), 5);
    cases.emplace_back(std::make_unique<radio_button>(), 6);
    cases.emplace_back(std::make_unique<slider>(), 7);
    cases.emplace_back(std::make_unique<generic_slider>(), 8);
    cases.emplace_back(std::make_unique<edit_box>(), 9);
    cases.emplace_back(std::make_unique<drop_down>(), 10);
    cases.emplace_back(std::make_unique<hvstrip>(), 14);
    // A vstrip shares kind 14 with hvstrip, so the kind alone doesn't tell the two apart.
    cases.emplace_back(std::make_unique<vstrip>(), 14);
    cases.emplace_back(std::make_unique<scroll_view>(), 15);
    for (const auto& [e, kind] : cases)
        EXPECT_EQ(e->kind(), kind);
}

TEST(UxTreeTest, BagsOwnTheirChildrenHandOnTheirListAndFindDescendants) {
    bag root;
    // The list is set before the children are added, since add is where a child receives it.
    root.parameters = std::make_shared<CValueList>();
    auto* middle = new vstrip;
    auto* inner = new hvstrip;
    auto* deep = new label;
    auto* moved = new slider;
    moved->key = 42;
    auto* plain = new label;
    // The bag takes ownership of the raw pointers, so root frees the whole tree at the end of the
    // test and nothing here may be deleted by hand.
    root.add({middle, moved, plain});
    middle->add({inner});
    inner->add({deep});
    EXPECT_TRUE(root.contains(*deep));
    // A bag counts as containing itself, which matters to callers that want descendants only.
    EXPECT_TRUE(root.contains(root));
    label stranger;
    EXPECT_FALSE(root.contains(stranger));
    // A parameter-binding child gets the bag's list and keeps its key; others get nothing.
    EXPECT_EQ(moved->parameters, root.parameters);
    EXPECT_EQ(moved->key, 42);
    EXPECT_EQ(deep->parent(), inner);
    EXPECT_EQ(root.child_count(), 3u);
    EXPECT_EQ(root.children().at(1).get(), moved);
}

TEST(UxTreeTest, StripsMeasureTheirChildrenWithSpacing) {
    hvstrip row;
    row.set_orientation(0);
    auto* a = new spacer;
    auto* b = new spacer;
    a->min_size(10, 5).natural_size(12, 7);
    b->min_size(20, 9).natural_size(25, 3);
    row.add({a, b});
    // Horizontal, spacing 10: 10 + 20 + 3 x 10; along its own axis the plain sum.
    EXPECT_EQ(row.min_width(), 60.0f);
    EXPECT_EQ(row.min_along(kHorizontal), 30.0f);
    // Across the strip the largest child counts and no spacing is added: max(5, 9) = 9.
    EXPECT_EQ(row.min_height(), 9.0f);
    EXPECT_EQ(row.min_along(kVertical), 9.0f);
    // Natural sizes follow the same rules: 12 + 25 + 3 x 10 = 67 wide, max(7, 3) = 7 high, and 12
    // + 25 = 37 along the axis without spacing.
    EXPECT_EQ(row.natural_width(), 67.0f);
    EXPECT_EQ(row.natural_height(), 7.0f);
    EXPECT_EQ(row.natural_along(kHorizontal), 37.0f);
    // Maximums add up along the axis as well, so two children at the default 100000 give 200000,
    // above the default limit of a single element.
    EXPECT_EQ(row.max_along(kHorizontal), 200000.0f);
    EXPECT_EQ(row.max_along(kVertical), 100000.0f);
}

class SliderDebounceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qv::platform::EnsureHeadlessApplication()); }
};

TEST_F(SliderDebounceTest, TenMovesGiveOneCallbackWithTheTenthValue) {
    slider s;
    std::vector<int> calls;
    s.changed = [&](int v) { calls.push_back(v); };
    // A delay far above the 20 ms between moves, so a loaded machine keeps the burst one.
    s.delay = 2000;
    const std::function<void(int)> moved = s.onValueChanged();
    for (int v = 1; v <= 10; ++v) {
        // Multiplying by 7 keeps the value apart from the number of moves: the last one must
        // arrive as 70.
        moved(v * 7);
        qv::platform::test::PumpFor(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(
        qv::platform::test::PumpUntil([&] { return !calls.empty(); }, std::chrono::seconds(30)));
    // Keeps the loop running after the first callback so that a second one would show. Timers
    // started separately by each move would come due about 20 ms apart, well within these 50 ms.
    qv::platform::test::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, std::vector<int>{70});
}

TEST_F(SliderDebounceTest, TheDefaultDelayFollowsTheLastMove) {
    slider s;
    EXPECT_EQ(s.delay, 100);
    std::vector<int> calls;
    s.changed = [&](int v) { calls.push_back(v); };
    const std::function<void(int)> moved = s.onValueChanged();
    // The loop isn't pumped between these moves, so no callback can run in the middle of the
    // burst, however slow the machine is.
    for (int v = 1; v <= 10; ++v)
        moved(v);
    EXPECT_TRUE(
        qv::platform::test::PumpUntil([&] { return !calls.empty(); }, std::chrono::seconds(30)));
    // Longer than the default delay of 100 ms, so a callback still pending from an earlier move
    // would have arrived by now.
    qv::platform::test::PumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(calls, std::vector<int>{10});
}

}  // namespace
