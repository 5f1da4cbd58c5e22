/*
 * Builds the test panel inside a modeless dialog and checks the link between declarative elements
 * and the controls made for them. The fixture creates the dialog, which declares and binds the
 * panel, and then sizes the group to 800 x 300; the tests start from that state. From there they
 * go both ways: layouts, hiding and stored settings travel from element to control, while clicks,
 * wheel turns and drags on a control come back through the element's callbacks. Modifier keys are
 * sent through a separate real window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/KeyState.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/declarative/UxControls.h"
#include "ui/declarative/tests/UxPanelSupport.h"
#include "ui/viewer/CImageViewerEx.h"

namespace uxtest {
namespace {

namespace pf = qv::platform;
using qv::controls::test::DropWaiting;

class UxBinderTest : public ::testing::Test {
protected:
    // The order matters: the widget application must exist before any window, and the panel
    // pointer is only valid to copy once CreateModeless has run the dialog's CreateControls. The
    // group owns the panel, so the fixture merely borrows it.
    void SetUp() override {
        ASSERT_TRUE(pf::EnsureWidgetApplication());
        ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Panel", false));
        dialog.SetSizeAndPlace(800, 300, false);
        dialog.group->SetRect({0, 0, 800, 300});
        panel = dialog.panel;
    }
    void TearDown() override { dialog.EndWithCancel(); }
    // Holds or releases a modifier key through a real window, as the user's keys arrive.
    void Hold(int32_t key, bool down) {
        if (keyWindow == nullptr)
            keyWindow = pf::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 50, 50);
        // A key event is sent only when the state has to change, so releasing a key that is
        // already up does nothing and ReleaseKeys can be called at any point.
        if (IsKeyDown(key) != down)
            pf::SendKey(keyWindow, key, down);
        DropWaiting();
    }
    void ReleaseKeys() {
        Hold(pf::kKeyAlt, false);
        Hold(pf::kKeyControl, false);
    }

    PanelDialog dialog;
    TestPanel* panel = nullptr;
    pf::NativeWindow* keyWindow = nullptr;
};

TEST_F(UxBinderTest, EveryElementWithABuilderGetsItsControl) {
    EXPECT_NE(dynamic_cast<CGenericContainerUX*>(panel->control()), nullptr);
    EXPECT_NE(dynamic_cast<CFilterLabel*>(panel->caption->control()), nullptr);
    EXPECT_NE(dynamic_cast<CFilterSliderUX*>(panel->amount->control()), nullptr);
    EXPECT_NE(dynamic_cast<CFilterCheckboxUX*>(panel->check->control()), nullptr);
    EXPECT_NE(dynamic_cast<CEditBoxUX*>(panel->edit->control()), nullptr);
    EXPECT_NE(dynamic_cast<CImageViewerEx*>(panel->viewer->control()), nullptr);
    // A drop-down is always captioned "Zoom"; spacers and sliders bound to a key the list
    // lacks get no control, and the rest of the panel is built all the same.
    auto* zoom = dynamic_cast<CFilterDropDownUX*>(panel->zoom->control());
    // An assertion that stops the test, because the next lines dereference the pointer.
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetText(), u"Zoom");
    EXPECT_EQ(zoom->GetItemCount(), 2);
    EXPECT_EQ(panel->gap->control(), nullptr);
    EXPECT_EQ(panel->missing->control(), nullptr);
    // The viewer got the split mode and pane the element held before it existed.
    auto* viewer = dynamic_cast<CImageViewerEx*>(panel->viewer->control());
    // Declare sets mode 2 and pane 0 on the element before BindPanel creates the viewer, so these
    // values can only have been handed over during binding.
    EXPECT_EQ(viewer->GetSplitMode(), 2);
    EXPECT_EQ(viewer->GetActivePane(), 0);
}

TEST_F(UxBinderTest, LayoutPlacesTheControlsAndAResizeReplacesThem) {
    // The expected places are computed from the panel's own layout at the group's size. Indexes
    // follow the order of the add calls: in the panel 0 is the row and 1 the viewer, and in the
    // row 3 is the check box. Reordering Declare means changing these numbers. Rectangles in a
    // nested layout are relative to their strip, hence the second child_rect on top of the row's
    // rectangle.
    const ux::layout_result layout = panel->Layout(800, 300);
    const UiRect row = ux::child_rect({0, 0, 800, 300}, layout.rectangles.at(0));
    const ux::layout_result& inRow = layout.nested.at(0);
    EXPECT_EQ(panel->row->control()->GetRect(), row);
    EXPECT_EQ(panel->check->control()->GetRect(), ux::child_rect(row, inRow.rectangles.at(3)));
    EXPECT_EQ(panel->viewer->control()->GetRect(),
              ux::child_rect({0, 0, 800, 300}, layout.rectangles.at(1)));
    const UiRect before = panel->viewer->control()->GetRect();
    // Setting the group's rectangle is enough to lay the panel out again; no explicit layout call
    // follows.
    dialog.group->SetRect({0, 0, 600, 500});
    const UiRect after = panel->viewer->control()->GetRect();
    EXPECT_NE(after, before);
    EXPECT_LT(after.right, 600);
    EXPECT_GT(after.bottom, before.bottom);
}

TEST_F(UxBinderTest, AHiddenElementsControlIsHiddenAndComesBackToItsNewPlace) {
    CGenericControl* check = panel->check->control();
    const UiRect shown = check->GetRect();
    panel->check->set_hidden(1);
    // The resize happens while the box is hidden, so the new width gives it a different place that
    // it must take up only once it is shown again.
    dialog.group->SetRect({0, 0, 700, 300});
    EXPECT_FALSE(check->IsVisible());
    EXPECT_EQ(check->GetRect(), shown);  // not moved while hidden
    panel->check->set_hidden(0);
    panel->row->invalidate();  // the element asks its group to lay it out again
    EXPECT_TRUE(check->IsVisible());
    EXPECT_NE(check->GetRect(), shown);
}

TEST_F(UxBinderTest, ALayoutWithoutAChildsEntryLeavesThatChildAlone) {
    ux::layout_result partial = panel->Layout(800, 300);
    // Only the entry is removed, not the control: the setter for the check box still exists and
    // has to cope with finding no rectangle at index 3.
    partial.nested.at(0).rectangles.erase(3);  // no place for the check box
    const UiRect kept = panel->check->control()->GetRect();
    ux::setter_map setters;
    ux::controls_map controls = dialog.group->GetControls();
    ux::make_setters(setters, &controls);
    EXPECT_NO_THROW(setters.apply(panel, {0, 0, 800, 300}, partial));
    EXPECT_EQ(panel->check->control()->GetRect(), kept);
}

TEST_F(UxBinderTest, ChildRectanglesAreSummedIn32Bits) {
    // 30000 + 5000 wraps to -30536 in 16 bits.
    EXPECT_EQ(ux::child_rect({30000, 100, 40000, 200}, {5000.7f, 2.2f, 100.5f, 10.9f}),
              (UiRect{35000, 102, 35101, 113}));
    // Negative offsets are cut toward zero: -3.9 becomes -3, so left is -13 rather than the -14
    // that rounding down would give, and -3.9 + 1 = -2.9 puts right at -12.
    EXPECT_EQ(ux::child_rect({-10, 0, 0, 0}, {-3.9f, 0, 1, 1}), (UiRect{-13, 0, -12, 1}));
}

TEST_F(UxBinderTest, ChangesOfTheControlsReachTheElementsCallbacks) {
    std::vector<std::string> log;
    auto* check = dynamic_cast<CFilterCheckboxUX*>(panel->check->control());
    check->changed = [&](int v) { log.push_back("check " + std::to_string(v)); };
    // One click has two effects: the element's own value becomes 1 and the control's changed
    // callback receives the same 1.
    check->OnClick(UiPoint{2, 2});
    EXPECT_EQ(panel->check->own, 1);
    EXPECT_EQ(log, std::vector<std::string>{"check 1"});
    // The off text shows while unchecked.
    check->offText = u"Colour";
    check->OnClick(UiPoint{2, 2});
    EXPECT_EQ(check->GetText(), u"Colour");

    auto* zoom = dynamic_cast<CFilterDropDownUX*>(panel->zoom->control());
    int stored = 0;
    // The getter is fixed at 100, so reading the value shows that it comes from the getter, and
    // the 50 set below can only be seen through the setter.
    zoom->getter = [] { return 100; };
    zoom->setter = [&](int v) { stored = v; };
    EXPECT_EQ(zoom->GetValue(), 100);
    zoom->SetValue(50);
    EXPECT_EQ(stored, 50);
}

TEST_F(UxBinderTest, ALighterShadePaintsALighterBackground) {
    auto* group = dynamic_cast<CGenericContainerUX*>(panel->control());
    auto canvas = pf::Canvas::Create(4, 4);
    WinControlDC surface(group, canvas.get());
    uint32_t plain = 0, lighter = 0, darker = 0;
    group->GetBackgroundColor(plain, surface);
    // Shade 2 lightens, 1 darkens and 0 leaves the colour plain. The expected colours come from
    // the same surface, so the test doesn't depend on the actual background colour.
    group->shade = 2;
    group->GetBackgroundColor(lighter, surface);
    group->shade = 1;
    group->GetBackgroundColor(darker, surface);
    group->shade = 0;
    uint32_t expected = 0;
    EXPECT_EQ(lighter, *surface.LightenColor(expected, plain));
    EXPECT_EQ(darker, *surface.DarkenColor(expected, plain));
    // Comparing the lowest byte makes sure that lightening really changed the colour; the equality
    // above would also hold if LightenColor returned its input.
    EXPECT_GT(lighter & 0xFF, plain & 0xFF);
}

TEST_F(UxBinderTest, AnEmptyGroupRectangleLaysThePanelOutOverTheDialog) {
    // A group rectangle with no area makes the layout fall back to the dialog's window size, with
    // the panel placed at 0, 0.
    dialog.group->SetRect({0, 0, 0, 0});
    UiRect window;
    dialog.GetWindowRect(window);
    EXPECT_EQ(panel->control()->GetRect(), (UiRect{0, 0, window.Width(), window.Height()}));
    EXPECT_EQ(dialog.group->GetLayoutWidth(), window.Width());
}

TEST_F(UxBinderTest, TheViewerBridgeTurnsRawEventsIntoTheElementsCallbacks) {
    ux::pyramid_viewer& element = *panel->viewer;
    auto* viewer = dynamic_cast<CImageViewerEx*>(element.control());
    ASSERT_NE(viewer, nullptr);
    // One pane: the active pane is 0 whatever was set.
    element.set_active_pane(1);
    element.set_pane_images(0, nullptr, nullptr);
    EXPECT_EQ(element.active_pane(), 0);
    element.set_pane_images(1, nullptr, nullptr);
    EXPECT_EQ(element.active_pane(), 1);

    std::vector<std::string> log;
    element.zoom_request = [&](float factor, UiPoint* p) {
        log.push_back("zoom " + std::to_string(factor) + (p ? " in pane" : " outside"));
    };
    element.scroll = [&](int dx, int dy) {
        log.push_back("scroll " + std::to_string(dx) + "," + std::to_string(dy));
    };
    element.drag = [&](int dx, int dy) {
        log.push_back("drag " + std::to_string(dx) + "," + std::to_string(dy));
    };
    const UiRect pane = element.pane_rect(0);
    const UiPoint inside{pane.left + 5, pane.top + 5};
    viewer->OnMouseWheel(inside, 2);
    Hold(pf::kKeyControl, true);
    viewer->OnMouseWheel(inside, -1);
    Hold(pf::kKeyControl, false);
    Hold(pf::kKeyAlt, true);
    viewer->OnMouseWheel(inside, 1);
    // For zooming only the wheel's direction counts: 1 gives 1.2 and -3 gives 1 / 1.2 = 0.833333,
    // a single step. The turn of 0 that follows must leave no entry in the log.
    viewer->OnMouseWheel(inside, -3);
    viewer->OnMouseWheel(inside, 0);
    Hold(pf::kKeyAlt, false);
    viewer->OnLButtonDown({10, 10});
    // Each drag is reported relative to the previous point, not to the press: (10,10) to (15,12)
    // is 5,2, and (15,12) to (14,20) is -1,8.
    viewer->OnMouseDrag({15, 12});
    viewer->OnMouseDrag({14, 20});
    ReleaseKeys();
    EXPECT_EQ(log, (std::vector<std::string>{"scroll 0,2", "scroll -1,0", "zoom 1.200000 in pane",
                                             "zoom 0.833333 in pane", "drag 5,2", "drag -1,8"}));
    // Without a control the element answers for itself.
    ux::pyramid_viewer loose;
    // A viewer element that was never bound returns an empty rectangle, pane 0 for the point asked
    // about, and an active pane of 1 although none was set.
    EXPECT_EQ(loose.pane_rect(0), UiRect{});
    EXPECT_EQ(loose.pane_at({5, 5}).first, 0);
    EXPECT_EQ(loose.active_pane(), 1);
}

}  // namespace
}  // namespace uxtest
