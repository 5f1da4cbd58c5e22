/*
 * Exercises the control tree without any native window: linking and ownership of children, the
 * climb of actions, and the state that spreads down from a container. Passing a parent to a
 * control's constructor does not link it; AddChild or InsertChild does, and from then on the
 * container deletes it. Most tests about lifetime use controls that count their deletions in a
 * local integer. That integer is declared before the root, because locals die in reverse order and
 * the root's destructor still causes writes to it.
 */
#include <gtest/gtest.h>

#include "ui/controls/CGenericContainer.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

// Takes the actions whose command id it was told to take, and remembers them.
class Taker : public CControlActionHandler {
public:
    explicit Taker(int32_t takes) : takes_(takes) {}
    // The id is recorded before the decision, so seen also lists the actions this handler refused.
    // That lets a test tell a handler that was asked and declined from one that was not asked at
    // all.
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override {
        seen.push_back(commandId);
        lastSender = sender;
        lastArg = arg;
        return commandId == takes_;
    }
    std::vector<int32_t> seen;
    CGenericControl* lastSender = nullptr;
    intptr_t lastArg = 0;

private:
    int32_t takes_;
};

// Follows the raw sibling links instead of asking by index, so the comparison shows the real chain
// order. It relies on the last sibling's link being null.
std::vector<CGenericControl*> Children(CGenericControl& parent) {
    std::vector<CGenericControl*> out;
    for (CGenericControl* c = parent.FirstChild(); c != nullptr; c = c->GetNextSibling())
        out.push_back(c);
    return out;
}

TEST(ControlTreeTest, AContainerHolds1024ChildrenAndRefusesTheNext) {
    int deletions = 0;
    {
        // The inner block ends the root's life before the last check, which can then count what
        // its destructor deleted.
        CGenericContainer root(nullptr, nullptr);
        for (int i = 0; i < 1024; ++i)
            ASSERT_NE(root.AddChildOrDelete(new CountedControl(&root, &deletions)), nullptr);
        EXPECT_EQ(root.ChildCount(), 1024);
        auto* extra = new CountedControl(&root, &deletions);
        // A refused AddChild or InsertChild leaves the control with the caller, which is why extra
        // can be offered again. Only the OrDelete variant disposes of it and answers null, so
        // extra must not be used after that call.
        EXPECT_FALSE(root.AddChild(extra));
        EXPECT_FALSE(root.InsertChild(nullptr, extra));
        EXPECT_EQ(root.InsertChildOrDelete(nullptr, extra), nullptr);
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(root.AddChildOrDelete(new CountedControl(&root, &deletions)), nullptr);
        EXPECT_EQ(deletions, 2);
        EXPECT_EQ(root.ChildCount(), 1024);
    }
    // 1024 linked children plus the two refused ones.
    EXPECT_EQ(deletions, 1026);  // the tree went with its root
}

TEST(ControlTreeTest, InsertPutsTheChildInFrontOfItsNeighbourOrFirstOrLast) {
    int deletions = 0;
    CGenericContainer root(nullptr, nullptr);
    CGenericContainer stranger(nullptr, nullptr);
    auto* a = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    auto* b = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    auto* first = new CountedControl(&root, &deletions);
    auto* middle = new CountedControl(&root, &deletions);
    auto* last = new CountedControl(&root, &deletions);
    auto* notAChild = stranger.AddChildOrDelete(new CountedControl(&stranger, &deletions));
    // A null neighbour means the front. The chain grows from a, b to first, a, b, then to first,
    // a, middle, b; a neighbour that is not a child of this root puts the new control at the end.
    EXPECT_TRUE(root.InsertChild(nullptr, first));
    EXPECT_TRUE(root.InsertChild(b, middle));
    EXPECT_TRUE(root.InsertChild(notAChild, last));
    EXPECT_EQ(Children(root), (std::vector<CGenericControl*>{first, a, middle, b, last}));
    EXPECT_EQ(root.GetChild(2), middle);
    EXPECT_EQ(root.GetChild(5), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    // A control already in a chain is not linked a second time.
    EXPECT_FALSE(root.AddChild(a));
}

TEST(ControlTreeTest, DetachAndDeleteWorkByIndexAndChangeNothingOutOfRange) {
    int deletions = 0;
    CGenericContainer root(nullptr, nullptr);
    auto* a = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    auto* b = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    auto* c = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    // Indexes start at 0, so 3 is the first one out of range for three children.
    EXPECT_EQ(root.DetachChild(3), nullptr);
    EXPECT_FALSE(root.DeleteChild(7));
    // Detaching hands the control back to the caller with its sibling link cleared. Nothing is
    // deleted, so the test has to delete it itself further down.
    CGenericControl* detached = root.DetachChild(1);
    EXPECT_EQ(detached, b);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(Children(root), (std::vector<CGenericControl*>{a, c}));
    EXPECT_TRUE(root.DeleteChild(0));
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(Children(root), (std::vector<CGenericControl*>{c}));
    delete detached;
    EXPECT_EQ(deletions, 2);
}

TEST(ControlTreeTest, DeletingALinkedChildKeepsItsLaterSiblingsInTheChain) {
    int deletions = 0;
    CGenericContainer root(nullptr, nullptr);
    auto* a = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    auto* b = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    auto* c = root.AddChildOrDelete(new CountedControl(&root, &deletions));
    // The destructor takes the control out of its parent's chain: a is relinked to c. Without that
    // the container would keep a pointer to freed memory and delete it again later.
    delete b;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(Children(root), (std::vector<CGenericControl*>{a, c}));
    // Deleting the head is the other case, where the container's first-child link has to move on
    // to c.
    delete a;
    EXPECT_EQ(Children(root), (std::vector<CGenericControl*>{c}));
    EXPECT_EQ(deletions, 2);
}

TEST(ControlTreeTest, DestroyingAVeryLongChainNeedsNoDeepRecursion) {
    // Far more siblings than a recursive destructor could take on the stack. The chain is
    // linked by hand, past the container's limit, as a raw chain may be.
    int deletions = 0;
    constexpr int kCount = 300000;
    auto* root = new CGenericContainer(nullptr, nullptr);
    CGenericControl* head = nullptr;
    // Each new control goes in front, so after three rounds the chain is third, second, first,
    // null. Adding at the head needs no walk to the end.
    for (int i = 0; i < kCount; ++i) {
        auto* control = new CountedControl(nullptr, &deletions);
        control->SetNextSibling(head);
        head = control;
    }
    // Bypasses the 1024 check of AddChild and hands the whole chain to the root, which deletes it
    // below.
    root->SetFirstChild(head);
    delete root;
    EXPECT_EQ(deletions, kCount);
}

TEST(ControlTreeTest, ActionsClimbToTheFirstHandlerThatTakesThemAndTheRootTakesTheRest) {
    CGenericContainer root(nullptr, nullptr);
    auto* group = static_cast<CGenericContainer*>(
        root.AddChildOrDelete(new CGenericContainer(&root, nullptr)));
    auto* button = group->AddChildOrDelete(new CGenericControl(group, u"OK"));
    // The handlers are stack objects that die before the root does, so the tree must neither
    // delete them nor call them while it is being destroyed.
    Taker own(1), groupHandler(2);
    button->SetActionHandler(&own);
    group->SetActionHandler(&groupHandler);

    // The button's own handler takes 1, so the climb ends there and the group's handler is not
    // asked.
    EXPECT_TRUE(button->HandleAction(button, 77, 1));
    EXPECT_EQ(own.seen, (std::vector<int32_t>{1}));
    EXPECT_TRUE(groupHandler.seen.empty());

    // The first handler declines 2 and the action moves up to the group. Sender and argument
    // arrive unchanged, so the group's handler can still tell which button it was.
    EXPECT_TRUE(button->HandleAction(button, 78, 2));
    EXPECT_EQ(groupHandler.seen, (std::vector<int32_t>{2}));
    EXPECT_EQ(groupHandler.lastSender, button);
    EXPECT_EQ(groupHandler.lastArg, 78);

    // Nobody takes 3: it reaches the root, which answers true.
    EXPECT_TRUE(button->HandleAction(button, 0, 3));
    EXPECT_EQ(own.seen.back(), 3);
    EXPECT_EQ(groupHandler.seen.back(), 3);
}

TEST(ControlTreeTest, HidingAndShowingAContainerReachesEveryDescendantAndReShowKeepsHidden) {
    CGenericContainer root(nullptr, nullptr);
    auto* group = static_cast<CGenericContainer*>(
        root.AddChildOrDelete(new CGenericContainer(&root, nullptr)));
    auto* shown = group->AddChildOrDelete(new CGenericControl(group, nullptr));
    auto* hidden = group->AddChildOrDelete(new CGenericControl(group, nullptr));

    hidden->Show(false);
    root.ReShow();
    EXPECT_TRUE(shown->IsVisible());
    EXPECT_FALSE(hidden->IsVisible());

    root.Show(false);
    EXPECT_FALSE(group->IsVisible());
    EXPECT_FALSE(shown->IsVisible());
    // Show writes the flag of every descendant, so it also uncovers the control that had been
    // hidden on its own. ReShow above left that one hidden.
    root.Show(true);
    EXPECT_TRUE(hidden->IsVisible());

    hidden->Show(false);
    // The group is already visible, so the call stops before it reaches the children; a plain
    // Show(true) would have made the hidden one visible.
    group->ShowIfChanged(true);  // no change: nothing re-shown
    EXPECT_FALSE(hidden->IsVisible());
    root.Enable(false);
    EXPECT_FALSE(hidden->IsEnabled());
    EXPECT_FALSE(group->IsEnabled());
    // Reaches the children only, so the group itself stays disabled.
    group->EnableChildren(true);
    EXPECT_TRUE(shown->IsEnabled());
    EXPECT_FALSE(group->IsEnabled());
}

TEST(ControlTreeTest, FrozenAndDrawingFlagsAreInheritedFromEveryAncestor) {
    CGenericContainer root(nullptr, nullptr);
    auto* group = static_cast<CGenericContainer*>(
        root.AddChildOrDelete(new CGenericContainer(&root, nullptr)));
    auto* leaf = group->AddChildOrDelete(new CGenericControl(group, nullptr));
    group->SetFrozen(true);
    // The leaf is frozen in its own right as well, so Thaw on the group must clear the flags below
    // it too; clearing only the group's would leave the leaf frozen.
    leaf->SetFrozen(true);
    EXPECT_TRUE(leaf->IsFrozen());
    EXPECT_FALSE(root.IsFrozen());
    group->Thaw(false);
    EXPECT_FALSE(group->IsFrozen());
    EXPECT_FALSE(leaf->IsFrozen());

    root.SetDrawingEnabled(false);
    EXPECT_FALSE(leaf->IsDrawingEnabled());
    root.SetDrawingEnabled(true);
    // The state is looked up towards the root and not the other way, so the root still reports
    // drawing as enabled.
    group->SetDrawingEnabled(false);
    EXPECT_FALSE(leaf->IsDrawingEnabled());
    EXPECT_TRUE(root.IsDrawingEnabled());
}

TEST(ControlTreeTest, SmallPropertiesKeepTheirValues) {
    CGenericControl control(nullptr, u"Caption");
    // Six units per character: 7 * 6 = 42.
    EXPECT_EQ(control.EstimateTextWidth(), 42);
    control.SetText(nullptr);
    EXPECT_EQ(control.GetText(), u"");
    EXPECT_EQ(control.EstimateTextWidth(), 0);
    EXPECT_TRUE(control.ContainsPoint({0, 0}));  // edges included
    control.SetRect({2, 3, 10, 20});
    // The right and bottom edges count as inside, although the width is right minus left. Two
    // controls that share an edge therefore both contain the points on it.
    EXPECT_TRUE(control.ContainsPoint({10, 20}));
    EXPECT_FALSE(control.ContainsPoint({11, 20}));
    control.SetSize(5, 6);
    EXPECT_EQ(control.GetRect(), (UiRect{2, 3, 7, 9}));
    control.MoveTo(0, 1);
    EXPECT_EQ(control.GetRect(), (UiRect{0, 1, 5, 7}));
    UiRect client;
    control.GetClientRect(client);
    EXPECT_EQ(client, (UiRect{0, 0, 5, 6}));
    EXPECT_EQ(control.GetTextAlign(), 3);
    EXPECT_FALSE(control.HasWindow());
    // With neither a window nor a parent, the search ends at the control itself.
    EXPECT_EQ(control.GetWindowedAncestor(), &control);
}

TEST(ControlTreeTest, TheCapturedControlIsKeptByTheRoot) {
    CGenericContainer root(nullptr, nullptr);
    auto* group = static_cast<CGenericContainer*>(
        root.AddChildOrDelete(new CGenericContainer(&root, nullptr)));
    auto* leaf = group->AddChildOrDelete(new CGenericControl(group, nullptr));
    leaf->Capture();
    EXPECT_EQ(root.GetCapturedControl(), leaf);
    // Containers in between do not know the captured control, so it has to be asked of the root.
    EXPECT_EQ(group->GetCapturedControl(), nullptr);
    EXPECT_TRUE(leaf->IsCaptured());
    leaf->ReleaseMouse();
    EXPECT_FALSE(leaf->IsCaptured());
    // Deleting the captured control clears the capture, so nothing keeps a dangling one.
    leaf->Capture();
    group->DeleteChild(0);
    EXPECT_EQ(root.GetCapturedControl(), nullptr);
}

}  // namespace
}  // namespace qv::controls::test
