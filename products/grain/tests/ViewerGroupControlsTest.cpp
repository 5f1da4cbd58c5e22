// The zoom and split-view bar's controls object on recording targets, and the preview panel
// before it has declared its viewer: points turned into 96-DPI units, answers without
// targets, the split mode kept by the controls, and the panel's zoom listeners.

#include "products/grain/CKDViewerGroupControls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "products/grain/KDMainPreviewUI.h"
#include "ui/controls/DisplayScale.h"

namespace {

// The panel's side as the controls reach it.
class RecordingTarget : public CZoomController, public CSplitModeControllerBase {
public:
    void SetZoom(int32_t percent, UiPoint* point) override {
        Record("zoom " + std::to_string(percent), point);
    }
    void ZoomIn(UiPoint* point) override { Record("in", point); }
    void ZoomOut(UiPoint* point) override { Record("out", point); }
    int32_t GetZoom() override { return 66; }
    int32_t GetFitZoom() override { return 18; }
    void SetSplitMode(int32_t mode) override { log.push_back("split " + std::to_string(mode)); }
    int32_t GetSplitMode() override { return 2; }

    std::vector<std::string> log;
    std::optional<UiPoint> lastPoint;

private:
    void Record(const std::string& what, UiPoint* point) {
        log.push_back(what);
        lastPoint = point != nullptr ? std::optional<UiPoint>(*point) : std::nullopt;
    }
};

// A display scale for one test.
class ScopedDisplayScale {
public:
    explicit ScopedDisplayScale(float factor) : saved(GetDisplayScale()) {
        SetDisplayScale({factor, factor});
    }
    ~ScopedDisplayScale() { SetDisplayScale(saved); }

private:
    DisplayScale saved;
};

TEST(ViewerGroupControls, PointsBecomeLogicalUnitsBeforeTheyReachThePanel) {
    const ScopedDisplayScale scale(1.5f);  // 144 DPI
    RecordingTarget target;
    CKDViewerGroupControls controls(&target, &target);
    struct Case {
        UiPoint screen, logical;
    };
    // coordinate / 1.5 + 0.5, truncated: 150 -> 100.5, 75 -> 50.5, 1 -> 1.17, 2 -> 1.83,
    // -3 -> -1.5 (toward zero: -1).
    const Case cases[] = {
        {{150, 75}, {100, 50}}, {{1, 1}, {1, 1}}, {{2, 0}, {1, 0}}, {{-3, 3}, {-1, 2}}};
    for (const Case& c : cases) {
        UiPoint point = c.screen;
        controls.ZoomIn(&point);
        ASSERT_TRUE(target.lastPoint.has_value());
        EXPECT_EQ(*target.lastPoint, c.logical) << c.screen.x << "," << c.screen.y;
    }
    UiPoint point{30, 15};
    controls.ZoomOut(&point);
    EXPECT_EQ(*target.lastPoint, (UiPoint{20, 10}));
    point = {300, 3};
    controls.SetZoom(50, &point);
    EXPECT_EQ(*target.lastPoint, (UiPoint{200, 2}));
    controls.SetZoom(200, nullptr);  // no point: the panel keeps its centre
    EXPECT_FALSE(target.lastPoint.has_value());
    EXPECT_EQ(target.log.back(), "zoom 200");
    EXPECT_EQ(controls.GetZoom(), 66);
    EXPECT_EQ(controls.GetFitZoom(), 18);
    // Without a bar the zoom callback has no group to repaint.
    controls.GetZoomCallback()();
}

TEST(ViewerGroupControls, TheSplitModeIsKeptHereAndHandedOn) {
    RecordingTarget target;
    std::vector<int32_t> heard;
    CKDViewerGroupControls controls(&target, &target);
    controls.SetModeCallback([&](int32_t mode) { heard.push_back(mode); });
    EXPECT_EQ(controls.GetSplitMode(), 0);
    controls.SetSplitMode(1);
    EXPECT_EQ(controls.GetSplitMode(), 1);  // the target answers 2, the stored mode holds
    controls.SetSplitMode(2);
    EXPECT_EQ(target.log, (std::vector<std::string>{"split 1", "split 2"}));
    EXPECT_EQ(heard, (std::vector<int32_t>{1, 2}));

    // Without targets: the mode is stored and told, the zoom reads 0 and goes nowhere.
    CKDViewerGroupControls alone(nullptr, nullptr);
    alone.SetModeCallback([&](int32_t mode) { heard.push_back(mode); });
    alone.SetSplitMode(2);
    EXPECT_EQ(alone.GetSplitMode(), 2);
    EXPECT_EQ(heard.back(), 2);
    UiPoint point{10, 10};
    alone.ZoomIn(&point);
    alone.SetZoom(100, nullptr);
    EXPECT_EQ(alone.GetZoom(), 0);
    EXPECT_EQ(alone.GetFitZoom(), 0);
}

TEST(MainPreviewPanel, BeforeItsViewerIsDeclaredZoomAndSplitDoNothing) {
    ux::KDMainPreviewUI panel(nullptr, nullptr, nullptr);
    int heard = 0;
    const int32_t listener = panel.AddZoomListener([&] { ++heard; });
    panel.AddZoomListener([&] { heard += 10; });
    EXPECT_EQ(panel.GetZoom(), 0);
    EXPECT_EQ(panel.GetFitZoom(), 0);
    panel.SetZoom(200, nullptr);
    panel.ZoomIn(nullptr);
    EXPECT_EQ(heard, 22);  // each change tells every listener, even with nothing to zoom
    panel.RemoveZoomListener(listener);
    panel.ZoomOut(nullptr);
    EXPECT_EQ(heard, 32);
    panel.SetSplitMode(2);
    EXPECT_EQ(panel.GetSplitMode(), 0);
    EXPECT_EQ(panel.GetNativeViewer(), nullptr);
    panel.CancelFilter();  // no provider yet

    // Declared but never bound: no control, the element only stores the split mode, and a
    // stored zoom of 66.6 % reads 67.
    panel.Declare();
    ASSERT_NE(panel.GetElement(), nullptr);
    panel.SetSplitMode(1);
    EXPECT_EQ(panel.GetSplitMode(), 1);
    panel.GetViewerController().SetLinkState(panel.GetLink(), {0, 0}, 66.6f);
    EXPECT_EQ(panel.GetZoom(), 67);
}

}  // namespace
