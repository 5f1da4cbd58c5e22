// The zoom group's bases through a recording product: the slider's position and zoom
// mapping, its mouse and wheel handling, the drop-down's "Best Fit" item and the group's
// layout and button routing.

#include "ui/viewer/CImageViewerZoomBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/WidgetApplication.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/controls/tests/HeldKeys.h"

namespace {

namespace ui = qv::platform;
using qv::controls::test::HeldKeys;
using qv::controls::test::TestRoot;
using Log = std::vector<std::string>;

// The zoom a product would keep in its viewer.
struct Zoom {
    // Starts at 100, which is slider position 0, so a slider that was never updated already agrees
    // with it.
    int32_t percent = 100;
    // Matches none of the drop-down's percentages (10, 25, 50, 100, 200, 400), so a zoom of 37 can
    // only select "Best Fit".
    int32_t fit = 37;
    // Answers HasZoomTarget for both the slider and the group; clearing it detaches the two
    // together.
    bool attached = true;
    Log log;
};

// Logs each call that would change or announce the zoom, so tests can check the order of calls as
// well as the result. Steps double or halve the percentage and log differently from SetZoom, which
// shows which route a wheel turn took.
class RecordingSlider : public CImageViewerZoomSliderBase {
public:
    RecordingSlider(CGenericContainer* parent, Zoom& zoom)
        : CImageViewerZoomSliderBase(parent), zoom(zoom) {}
    void ZoomInStep() override { zoom.log.push_back("in step"), zoom.percent *= 2; }
    void ZoomOutStep() override { zoom.log.push_back("out step"), zoom.percent /= 2; }
    float GetZoom() override { return static_cast<float>(zoom.percent); }
    void SetZoom(int32_t percent) override {
        zoom.log.push_back("zoom " + std::to_string(percent));
        zoom.percent = percent;
    }
    void NotifyChanged() override { zoom.log.push_back("changed"); }
    bool HasZoomTarget() override { return zoom.attached; }
    Zoom& zoom;
};

class RecordingBox : public CImageViewerZoomDropDownBoxBase {
public:
    explicit RecordingBox(Zoom& zoom) : zoom(zoom) {
        // The item's value is kFitItem, which the tests below see as 1. The other items use their
        // percentage as value, so no step may take that number.
        AddItem(u"Best Fit", kFitItem, true);
        // The captions stay empty; the text shown is derived from the zoom, as the "60%" check
        // below demonstrates.
        for (const int32_t percent : {10, 25, 50, 100, 200, 400})
            AddItem(u"", percent, true);
    }
    void SetZoom(int32_t percent) override { zoom.percent = percent; }
    int32_t GetZoom() override { return zoom.percent; }
    int32_t GetFitZoom() override { return zoom.fit; }
    Zoom& zoom;
};

class RecordingGroup : public CImageViewerZoomBase {
public:
    RecordingGroup(CGenericContainer* parent, Zoom& zoom)
        : CImageViewerZoomBase(parent, nullptr), zoom(zoom) {}
    void RefreshControls() override { zoom.log.push_back("refresh"); }
    void CreateControls() override {
        // The box pointer is kept with its own type here because the tests reach the box through
        // the group.
        MakeParts(new RecordingSlider(this, zoom), box = new RecordingBox(zoom));
    }
    bool HasZoomTarget() override { return zoom.attached; }
    void ZoomIn() override { zoom.log.push_back("group in"); }
    void ZoomOut() override { zoom.log.push_back("group out"); }
    Zoom& zoom;
    RecordingBox* box = nullptr;
};

// Counts the actions that reach it.
class CountingRoot : public TestRoot {
public:
    // Returning true ends the climb here, so the count is exactly the number of actions the group
    // passed on.
    bool HandleAction(CGenericControl*, intptr_t, int32_t) override {
        ++actions;
        return true;
    }
    int actions = 0;
};

// Builds the whole group inside a 500 x 40 area. The pointers are plain observers: the group is
// handed to the root, and the fixture deletes nothing itself.
class ZoomControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        group = new RecordingGroup(&root, zoom);
        root.AddChildOrDelete(group);
        // Must come before GetSlider is read below, since this call makes the parts.
        group->CreateControls();
        group->SetRect({0, 0, 500, 40});
        // The cast holds only because CreateControls passes a RecordingSlider to MakeParts.
        slider = static_cast<RecordingSlider*>(group->GetSlider());
    }
    CountingRoot root;
    Zoom zoom;
    RecordingGroup* group = nullptr;
    RecordingSlider* slider = nullptr;
};

// The halves have different slopes: 0.9 percent per position on the left, 3 on the right. Position
// -50 gives 100 - 45 = 55, and 50 gives 100 + 150 = 250.
TEST(ZoomSliderMapping, LeftHalfCoversTenToHundredRightHalfHundredToFourHundred) {
    // Position -1 works out at 99.1 yet yields 100, so the fraction is dropped from the offset to
    // 100, not from the percentage.
    const std::pair<int32_t, int32_t> positions[] = {{-100, 10}, {-50, 55}, {-1, 100}, {0, 100},
                                                     {1, 103},   {33, 199}, {50, 250}, {100, 400}};
    for (const auto& [position, percent] : positions)
        EXPECT_EQ(CImageViewerZoomSliderBase::ZoomOfPosition(position), percent) << position;
    // The mapping doesn't always survive a round trip: 200 lands on 33, which maps back to 199.
    const std::pair<int32_t, int32_t> zooms[] = {{10, -100}, {55, -50}, {99, -1},   {100, 0},
                                                 {200, 33},  {250, 50}, {400, 100}, {37, -70}};
    for (const auto& [percent, position] : zooms)
        EXPECT_EQ(CImageViewerZoomSliderBase::PositionOfZoom(percent), position) << percent;
}

TEST_F(ZoomControlsTest, StylingSizesTheButtonsDropDownAndSlider) {
    EXPECT_EQ(group->GetWidth(), 300);
    EXPECT_EQ(group->GetHeight(), 40);
    for (CPushButton* button : {group->GetZoomInButton(), group->GetZoomOutButton()}) {
        EXPECT_EQ(button->GetWidth(), 34);
        EXPECT_EQ(button->GetHeight(), 34);
        // Both buttons share this id, so the group has to tell them apart by the control pointer.
        EXPECT_EQ(button->GetCommandId(), -1);
        EXPECT_EQ(button->GetCaptionColor(), 0xFFFFFF);
    }
    EXPECT_EQ(group->GetZoomInButton()->GetImage(), 2206);
    EXPECT_EQ(group->GetZoomOutButton()->GetImage(), 2207);
    EXPECT_EQ(group->GetDropDown()->GetWidth(), 102);
    EXPECT_EQ(group->GetDropDown()->GetHeight(), 34);
    EXPECT_EQ(slider->GetWidth(), 115);  // 300 - 5 x 37
    EXPECT_EQ(slider->GetHeight(), 26);
}

TEST_F(ZoomControlsTest, TheGroupCentresItselfAndLaysItsControlsOutLeftToRight) {
    // 500 - 300 leaves 200, half on each side, hence 100 to 400.
    EXPECT_EQ(group->GetRect(), (UiRect{100, 0, 400, 40}));
    EXPECT_EQ(group->GetZoomOutButton()->GetRect(), (UiRect{100, 3, 134, 37}));
    EXPECT_EQ(slider->GetRect(), (UiRect{134, 0, 259, 40}));
    EXPECT_EQ(group->GetZoomInButton()->GetRect(), (UiRect{259, 3, 293, 37}));
    // Starts 5 units after the zoom-in button's right edge at 293 and ends flush with the group.
    EXPECT_EQ(group->GetDropDown()->GetRect(), (UiRect{298, 3, 400, 37}));
    // The 115-unit bar centred in the 125-unit slider, in the slider's own space.
    EXPECT_EQ(slider->Bar().GetRect(), (UiRect{5, 0, 120, 40}));
}

TEST_F(ZoomControlsTest, ZoomButtonsAreHandledWithOrWithoutATargetOtherActionsClimb) {
    group->HandleAction(group->GetZoomInButton(), 0, -1);
    group->HandleAction(group->GetZoomOutButton(), 0, -1);
    EXPECT_EQ(zoom.log, (Log{"group in", "refresh", "group out", "refresh"}));
    zoom.log.clear();
    zoom.attached = false;
    // Without a target the press is still consumed: true comes back, nothing is logged and the
    // root sees no action.
    EXPECT_TRUE(group->HandleAction(group->GetZoomInButton(), 0, -1));
    EXPECT_TRUE(zoom.log.empty());
    EXPECT_EQ(root.actions, 0);
    group->HandleAction(slider, 0, 7);
    EXPECT_EQ(root.actions, 1);
}

TEST_F(ZoomControlsTest, WheelDoubleClickAndShiftWheelMoveTheZoom) {
    zoom.percent = 200;
    slider->UpdateFromZoom();
    EXPECT_EQ(slider->GetPosition(), 33);
    // Applying the position writes its own percentage back, so 200 becomes 199.
    slider->ApplyValue();
    EXPECT_EQ(zoom.percent, 199);

    zoom.log.clear();
    slider->OnMouseWheel({10, 10}, 1);  // 33 + 2 = 35: 100 + 105
    EXPECT_EQ(zoom.log, (Log{"zoom 205", "changed"}));
    slider->OnMouseWheel({10, 10}, -3);  // one step of 2 whatever the notches
    EXPECT_EQ(slider->GetPosition(), 33);
    zoom.percent = 400;
    slider->UpdateFromZoom();
    slider->OnMouseWheel({10, 10}, 1);  // held at 100
    EXPECT_EQ(slider->GetPosition(), 100);
    EXPECT_EQ(zoom.percent, 400);

    zoom.log.clear();
    slider->OnLButtonDblClk({10, 10});
    EXPECT_EQ(slider->GetPosition(), 0);
    EXPECT_EQ(zoom.log, (Log{"zoom 100", "changed"}));

    ASSERT_TRUE(ui::EnsureWidgetApplication());
    HeldKeys keys;
    keys.Set(true, false);
    zoom.log.clear();
    slider->OnMouseWheel({10, 10}, 1);
    slider->OnMouseWheel({10, 10}, -1);
    // With the key held, the wheel goes through the step methods and no "zoom" entry appears; the
    // position is then taken from the resulting zoom.
    EXPECT_EQ(zoom.log, (Log{"in step", "changed", "out step", "changed"}));
    EXPECT_EQ(slider->GetPosition(), 0);  // 200 then 100 again
}

TEST_F(ZoomControlsTest, WithoutATargetTheSliderNeitherFollowsNorSetsTheZoom) {
    zoom.attached = false;
    zoom.percent = 400;
    slider->UpdateFromZoom();
    EXPECT_EQ(slider->GetPosition(), 0);
    slider->OnMouseWheel({10, 10}, 1);
    // The notification is still sent, but SetZoom is not called.
    EXPECT_EQ(zoom.log, (Log{"changed"}));
    EXPECT_EQ(zoom.percent, 400);
}

TEST_F(ZoomControlsTest, PressesOnTheBarDragTheZoomPressesBesideItDoNothing) {
    // Without a window of its own the slider takes points in its parent's space: the bar
    // spans 139 .. 254 there, and takes presses half a thumb (9) beyond either end.
    const int32_t left = slider->GetRect().left;
    // At 124, this is left of the 130 where presses begin to count (139 - 9).
    slider->OnLButtonDown({left - 10, 20});
    slider->OnLButtonUp({left - 10, 20});
    EXPECT_TRUE(zoom.log.empty());

    slider->OnLButtonDown({left + 62, 20});  // the bar's middle
    ASSERT_FALSE(zoom.log.empty());
    EXPECT_EQ(zoom.log.back(), "changed");
    // The press is at 196 and the bar's middle at 196.5, so a small tolerance absorbs the
    // rounding.
    EXPECT_NEAR(slider->GetPosition(), 0, 2);
    slider->OnMouseDrag({left + 200, 20});  // beyond the right end
    EXPECT_EQ(slider->GetPosition(), 100);
    EXPECT_EQ(zoom.percent, 400);
    slider->OnLButtonUp({left + 200, 20});
    EXPECT_EQ(zoom.log.back(), "changed");
    zoom.log.clear();
    slider->OnMouseDrag({left, 20});  // no longer dragging
    EXPECT_TRUE(zoom.log.empty());
}

TEST_F(ZoomControlsTest, TheDropDownSelectsBestFitTheMatchingStepOrNothing) {
    RecordingBox& box = *group->box;
    // 37 equals the fit zoom and selects item 1; 60 matches no item and gives 0.
    struct {
        int32_t zoom, item;
    } const cases[] = {{37, 1}, {50, 50}, {60, 0}, {400, 400}, {10, 10}};
    for (const auto& c : cases) {
        zoom.percent = c.zoom;
        EXPECT_EQ(box.GetValue(), c.item) << c.zoom;
    }
    std::u16string text;
    zoom.percent = 60;
    box.GetItemText(text);
    EXPECT_EQ(text, u"60%");
    box.SetValue(1);
    // Choosing "Best Fit" stores the fit percentage, not the item's value.
    EXPECT_EQ(zoom.percent, 37);
    box.SetValue(200);
    EXPECT_EQ(zoom.percent, 200);
    // The drop-down reads its face's value: the open list checks the matching item.
    EXPECT_EQ(box.GetCurrentIndex(), 5);
}

}  // namespace
