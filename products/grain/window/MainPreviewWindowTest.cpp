// The film-grain main preview panel in a real window: the function object's images shown
// through the panel's providers and viewer controller, zoomed from 10 to 400 %, fitted and
// panned, the three split modes, and the unfiltered image shown while the filtered one is
// pressed. CTest runs it under xvfb-run with the X11 platform (offscreen where no xvfb-run
// is installed). Set QV_SCREENSHOT_DIR to keep the window's pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "foundation/FourCC.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/CKDViewerGroupControls.h"
#include "products/grain/CKDViewerGroupZoom.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/KDMainPreviewUI.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "products/grain/tests/OpenedTestPhoto.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/KeyState.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/controls/tests/WindowShot.h"
#include "ui/declarative/CLayoutGroupUX.h"
#include "ui/declarative/UxPyramidViewer.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/FilterQueue.h"

namespace {

namespace pf = qv::platform;
using qv::FourCC;

constexpr uint32_t kPhotoWidth = 2400, kPhotoHeight = 1600;
constexpr int32_t kWindowWidth = 900, kWindowHeight = 600;

// The preview area of the filter window: the panel above the zoom and split-view bar, both
// in one overlaid group.
class PreviewPanelDialog : public CGenericDialog {
public:
    PreviewPanelDialog(CControlApplication* application, FilterQueue* queue)
        : CGenericDialog(application), queue(queue) {}
    void CreateControls() override {
        area = AddFilterParamGroup(this, u"");
        area->SetFramed(false);
        area->SetFramePadding(0);
        area->SetDirection(2);
        group = static_cast<CLayoutGroupUX*>(area->AddChildOrDelete(new CLayoutGroupUX(area, u"")));
        group->SetHAlign(4);
        group->SetVAlign(4);
        group->SetMarginBottom(CKDViewerGroupControls::kBarHeight);
        panel = new ux::KDMainPreviewUI(group, nullptr, queue);
        group->SetPanel(panel);
        group->BindPanel();
        controls = std::make_unique<CKDViewerGroupControls>(panel, panel);
        panel->AddZoomListener(controls->GetZoomCallback());
        AddViewerGroupControls(controls.get(), nullptr, area, true);
    }
    FilterQueue* queue;
    CFilterParamGroup* area = nullptr;
    CLayoutGroupUX* group = nullptr;
    ux::KDMainPreviewUI* panel = nullptr;  // owned by the group
    std::unique_ptr<CKDViewerGroupControls> controls;
};

class MainPreviewWindowTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(pf::EnsureWidgetApplication());
        FilmGrainApplicationTest::SetUp();
        image = kdproduct::OpenTestPhoto(folders.root() / "photo.jpg", kPhotoWidth, kPhotoHeight,
                                         application);
        ASSERT_NE(image, nullptr);
        drawer = std::make_unique<CImageStandaloneDataProvider>(image.get(), false);
        application.SetDataProvider(drawer.get());
        Values().SetRawValue(FourCC("kdBs"), 60);  // a look that shows
        function->PrepareRun();

        ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Preview", false));
        dialog.SetSizeAndPlace(kWindowWidth, kWindowHeight, false);
        dialog.area->SetRect({0, 0, kWindowWidth, kWindowHeight});
        panel = dialog.panel;
        ASSERT_NE(panel, nullptr);
        viewer = panel->GetNativeViewer();
        ASSERT_NE(viewer, nullptr);
        panel->Init(function->GetImage(), function->GetPreviewTargetImage());
        panel->ShowInitialZoom(true);
        pf::ShowWindow(dialog.GetDialogWindow(), true);
    }
    void TearDown() override {
        ReleaseKeys();
        if (panel != nullptr)
            panel->CancelFilter();
        dialog.EndWithCancel();
        application.SetDataProvider(nullptr);
        application.source = nullptr;
        if (keyWindow != nullptr)
            pf::DestroyWindow(keyWindow);
    }

    void Hold(int32_t key, bool down) {
        if (keyWindow == nullptr)
            keyWindow = pf::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 50, 50);
        if (IsKeyDown(key) != down)
            pf::SendKey(keyWindow, key, down);
        qv::controls::test::DropWaiting();
    }
    void ReleaseKeys() {
        Hold(pf::kKeyShift, false);
        Hold(pf::kKeyAlt, false);
        Hold(pf::kKeyControl, false);
    }
    // Sends the session's values to the filtered provider and waits for its image.
    bool DeliverFiltered() {
        if (!panel->GetFilteredProvider()->SetParameters(&Values()))
            return false;
        return pf::test::PumpUntil([&] { return panel->GetFilteredProvider()->IsReady(); },
                                   std::chrono::seconds(120));
    }
    // Waits for the exact image of an in-between zoom (the scheduler's job) to be shown.
    void SettleScaleDowns() { pf::test::PumpFor(std::chrono::milliseconds(100)); }
    std::unique_ptr<pf::Canvas> Shot(const std::string& name) {
        return qv::controls::test::WindowShot(*viewer, dialog.GetDialogWindow(), name);
    }
    UiPoint PaneCentre(int32_t n) {
        const UiRect r = viewer->PaneRect(n);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The sum of the channel differences at a few points around the centres of two panes.
    static int Difference(const pf::Canvas& first, UiPoint a, const pf::Canvas& second, UiPoint b) {
        int sum = 0;
        for (const UiPoint d : {UiPoint{-40, -30}, UiPoint{0, 0}, UiPoint{35, 25}}) {
            const pf::CanvasColor p = first.PixelAt(a.x + d.x, a.y + d.y);
            const pf::CanvasColor q = second.PixelAt(b.x + d.x, b.y + d.y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
        return sum;
    }
    int PaneDifference(const std::string& name) {
        auto picture = Shot(name);
        EXPECT_NE(picture, nullptr);
        if (picture == nullptr)
            return -1;
        return Difference(*picture, PaneCentre(0), *picture, PaneCentre(1));
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CImageStandaloneDataProvider> drawer;
    FilterQueue queue{kelvadi::FilmGrainEngineKeys()};
    PreviewPanelDialog dialog{&application, &queue};
    ux::KDMainPreviewUI* panel = nullptr;
    CImageViewerEx* viewer = nullptr;
    pf::NativeWindow* keyWindow = nullptr;
};

TEST_F(MainPreviewWindowTest, ZoomsFromTenToFourHundredFitsAndPans) {
    // Fitted at first: the whole 2400 x 1600 picture inside the one pane.
    const UiRect pane = viewer->PaneRect(0);
    const int32_t fit = panel->GetFitZoom();
    EXPECT_EQ(fit, static_cast<int32_t>(std::min((pane.right - pane.left) * 100.0f / kPhotoWidth,
                                                 (pane.bottom - pane.top) * 100.0f / kPhotoHeight) +
                                        0.5f));
    EXPECT_EQ(panel->GetZoom(), fit);
    std::vector<int32_t> heard;
    panel->AddZoomListener([&] { heard.push_back(panel->GetZoom()); });

    // The menu's steps, then one step further in and out at the ends of the range.
    panel->SetZoom(10, nullptr);
    const std::vector<int32_t> in = {25, 50, 100, 200, 400, 400};
    for (const int32_t expected : in) {
        panel->ZoomIn(nullptr);
        EXPECT_EQ(panel->GetZoom(), expected);
    }
    Shot("zoom-400");
    panel->SetZoom(37, nullptr);  // in between: stretched first, then the exact image
    SettleScaleDowns();
    Shot("zoom-37");
    for (const int32_t expected : {25, 10, 10}) {
        panel->ZoomOut(nullptr);
        EXPECT_EQ(panel->GetZoom(), expected);
    }
    EXPECT_EQ(heard, (std::vector<int32_t>{10, 25, 50, 100, 200, 400, 400, 37, 25, 10, 10}));
    panel->SetZoom(panel->GetFitZoom(), nullptr);
    EXPECT_EQ(panel->GetZoom(), fit);

    // At 100 % the picture is larger than the pane: a drag moves it, within its edges.
    panel->SetZoom(100, nullptr);
    const UiPoint centred = viewer->GetViewOrigin();
    const UiPoint start = PaneCentre(0);
    viewer->OnLButtonDown(start);
    viewer->OnMouseDrag({start.x + 30, start.y + 20});
    viewer->OnLButtonUp({start.x + 30, start.y + 20});
    EXPECT_EQ(viewer->GetViewOrigin(), (UiPoint{centred.x + 30, centred.y + 20}));
    viewer->OnLButtonDown(start);
    viewer->OnMouseDrag({start.x + 5000, start.y + 5000});
    viewer->OnLButtonUp({start.x + 5000, start.y + 5000});
    EXPECT_EQ(viewer->GetViewOrigin(), (UiPoint{0, 0}));
    Shot("panned");

    // The wheel scrolls, with Alt it zooms by 1.2 about the pointer.
    viewer->OnMouseWheel(start, -1);
    EXPECT_EQ(viewer->GetViewOrigin(), (UiPoint{0, -10}));
    Hold(pf::kKeyAlt, true);
    viewer->OnMouseWheel(start, 1);
    EXPECT_EQ(panel->GetZoom(), 120);
    Hold(pf::kKeyAlt, false);
    // Ctrl-click zooms in one step, Alt-click out.
    Hold(pf::kKeyControl, true);
    viewer->OnLButtonDown(start);
    viewer->OnLButtonUp(start);
    Hold(pf::kKeyControl, false);
    EXPECT_EQ(panel->GetZoom(), 200);
    Hold(pf::kKeyAlt, true);
    viewer->OnLButtonDown(start);
    viewer->OnLButtonUp(start);
    Hold(pf::kKeyAlt, false);
    EXPECT_EQ(panel->GetZoom(), 100);

    // New images: the old panes' layers go with their providers, so the new ones take the
    // first indices again and nothing of the old pyramids stays.
    panel->Init(function->GetImage(), function->GetPreviewTargetImage());
    EXPECT_EQ(panel->GetUnfilteredPane().layer, 1);
    EXPECT_EQ(panel->GetFilteredPane().layer, 2);
    EXPECT_FALSE(panel->GetViewerController().BuildLayerPyramid(3));
    panel->SetZoom(50, nullptr);
    EXPECT_TRUE(viewer->IsPaneReady(0));
    EXPECT_TRUE(viewer->IsPaneReady(1));  // the unfiltered image until a result comes
    Shot("after-new-images");
}

TEST_F(MainPreviewWindowTest, APressShowsTheUnfilteredImageInEverySplitMode) {
    // Before the first result both panes show the unfiltered picture.
    panel->SetSplitMode(CSplitModeControllerBase::kSplitVertically);
    EXPECT_EQ(panel->GetSplitMode(), 2);
    EXPECT_LT(PaneDifference("before-result"), 10);
    EXPECT_EQ(viewer->GetActivePane(), 0);

    ASSERT_TRUE(DeliverFiltered());
    EXPECT_EQ(viewer->GetActivePane(), 1);
    for (const int32_t mode : {2, 1}) {
        panel->SetSplitMode(mode);
        panel->SetZoom(panel->GetFitZoom(), nullptr);
        // A new zoom renders the filtered pane again at the size it now shows.
        ASSERT_TRUE(pf::test::PumpUntil([&] { return panel->GetFilteredProvider()->IsReady(); },
                                        std::chrono::seconds(120)));
        SettleScaleDowns();
        EXPECT_GT(PaneDifference("split" + std::to_string(mode)), 30) << mode;
        // A press on the unfiltered pane changes nothing.
        viewer->OnLButtonDown(PaneCentre(0));
        EXPECT_EQ(viewer->GetActivePane(), 1) << mode;
        EXPECT_GT(PaneDifference("split-press-before" + std::to_string(mode)), 30) << mode;
        viewer->OnLButtonUp(PaneCentre(0));
        // A press on the filtered pane shows the unfiltered picture there until release.
        viewer->OnLButtonDown(PaneCentre(1));
        EXPECT_LT(PaneDifference("split-press-after" + std::to_string(mode)), 10) << mode;
        viewer->OnLButtonUp(PaneCentre(1));
        EXPECT_GT(PaneDifference("split-released" + std::to_string(mode)), 30) << mode;
    }

    // One pane: a press shows the unfiltered pane, the release the filtered one again.
    panel->SetSplitMode(CSplitModeControllerBase::kFullWindow);
    auto filteredAlone = Shot("full-after");
    viewer->OnLButtonDown(PaneCentre(0));
    EXPECT_EQ(viewer->GetActivePane(), 0);
    auto pressed = Shot("full-pressed");
    viewer->OnLButtonUp(PaneCentre(0));
    EXPECT_EQ(viewer->GetActivePane(), 1);
    ASSERT_NE(filteredAlone, nullptr);
    ASSERT_NE(pressed, nullptr);
    EXPECT_GT(Difference(*filteredAlone, PaneCentre(0), *pressed, PaneCentre(0)), 30);
    // With Ctrl held a press zooms in instead.
    const int32_t zoom = panel->GetZoom();
    Hold(pf::kKeyControl, true);
    viewer->OnLButtonDown(PaneCentre(0));
    EXPECT_EQ(viewer->GetActivePane(), 1);
    viewer->OnLButtonUp(PaneCentre(0));
    Hold(pf::kKeyControl, false);
    EXPECT_GT(panel->GetZoom(), zoom);
}

}  // namespace

// Below 100 % the filtered pane renders on the photo reduced to the size it is shown at, the
// resolution and blur scaled with it; at 100 % on the part of the photo it shows, which goes
// into its place in a preview image of the photo's size, and on another part after a pan.
TEST_F(MainPreviewWindowTest, TheFilteredPaneRendersAtTheSizeItShows) {
    Values().SetRawValue(FourCC("kdAr"), 0);
    Values().SetRawValue(FourCC("kdRs"), 4000);
    FilterImageProvider* filtered = panel->GetFilteredProvider();
    ASSERT_TRUE(panel->SetFilterValues(Values()));
    ASSERT_TRUE(
        pf::test::PumpUntil([&] { return filtered->IsReady(); }, std::chrono::seconds(120)));
    const float fit = panel->GetViewerController().GetScale(panel->GetLink());
    ASSERT_LT(fit, 100.0f);
    const uint64_t width = filtered->GetSource()->GetWidth();
    EXPECT_NEAR(static_cast<double>(width), kPhotoWidth * fit / 100.0, 1.0);
    EXPECT_EQ(filtered->GetTarget()->GetWidth(), width);
    EXPECT_NEAR(filtered->GetValues().GetLevelValue(-1, FourCC("kdRs")),
                4000.0 * static_cast<double>(width) / kPhotoWidth, 1.0);
    // A value change renders on the same reduced images.
    Values().SetRawValue(FourCC("kdBs"), 20);
    ASSERT_TRUE(panel->SetFilterValues(Values()));
    ASSERT_TRUE(
        pf::test::PumpUntil([&] { return filtered->IsReady(); }, std::chrono::seconds(120)));
    EXPECT_EQ(filtered->GetSource()->GetWidth(), width);

    // At 100 % the part the pane shows, with the values as they are.
    panel->SetZoom(100, nullptr);
    EXPECT_FALSE(filtered->IsReady());
    ASSERT_TRUE(
        pf::test::PumpUntil([&] { return filtered->IsReady(); }, std::chrono::seconds(120)));
    const qv::filter::xImage* middle = filtered->GetSource();
    ASSERT_NE(middle, nullptr);
    EXPECT_NE(middle, function->GetImage());
    EXPECT_LT(middle->GetWidth(), kPhotoWidth);
    EXPECT_EQ(filtered->GetTarget()->GetWidth(), middle->GetWidth());
    EXPECT_EQ(filtered->GetImage()->width, static_cast<int32_t>(kPhotoWidth));
    EXPECT_EQ(filtered->GetImage()->height, static_cast<int32_t>(kPhotoHeight));
    EXPECT_EQ(filtered->GetValues().GetLevelValue(-1, FourCC("kdRs")), 4000);
    EXPECT_EQ(viewer->GetActivePane(), 1);
    // A pan to the photo's right edge needs another part.
    panel->GetViewerController().PanBy(panel->GetLink(), {-static_cast<float>(kPhotoWidth), 0});
    ASSERT_TRUE(
        pf::test::PumpUntil([&] { return filtered->IsReady(); }, std::chrono::seconds(120)));
    EXPECT_NE(filtered->GetSource(), middle);
    EXPECT_EQ(filtered->GetImage()->width, static_cast<int32_t>(kPhotoWidth));
}

TEST_F(MainPreviewWindowTest, TheBarZoomsAndSwitchesTheSplitModes) {
    CKDViewerGroupControls& controls = *dialog.controls;
    CKDViewerGroupZoom* zoom = controls.GetZoomGroup();
    ASSERT_NE(zoom, nullptr);
    CImageCheckbox* buttons[] = {controls.GetFullWindowButton(), controls.GetHorizontalButton(),
                                 controls.GetVerticalButton()};
    for (CImageCheckbox* button : buttons)
        ASSERT_NE(button, nullptr);
    // The first build applied mode 0: one pane, the full-window button checked.
    EXPECT_EQ(controls.GetSplitMode(), 0);
    EXPECT_TRUE(buttons[0]->IsChecked());
    EXPECT_FALSE(buttons[1]->IsChecked());
    // The buttons stand from the bar's right edge leftwards, the one added last at the edge.
    EXPECT_LT(buttons[0]->GetRect().left, buttons[1]->GetRect().left);
    EXPECT_LT(buttons[1]->GetRect().left, buttons[2]->GetRect().left);
    EXPECT_GT(buttons[2]->GetRect().right, kWindowWidth - 10);
    EXPECT_EQ(buttons[0]->GetRect().right - buttons[0]->GetRect().left, 38);

    ASSERT_TRUE(DeliverFiltered());
    // Each button: the stored mode, the panel's panes and the checked button follow.
    for (const int32_t mode : {1, 2, 0}) {
        buttons[mode]->OnClick({});
        EXPECT_EQ(controls.GetSplitMode(), mode);
        EXPECT_EQ(panel->GetSplitMode(), mode);
        for (int32_t other = 0; other < 3; ++other)
            EXPECT_EQ(buttons[other]->IsChecked(), other == mode) << mode << " " << other;
        if (mode != 0)
            EXPECT_GT(PaneDifference("bar-split" + std::to_string(mode)), 30) << mode;
    }
    // The stored mode is the bar's own, whatever the panel was given by other means.
    panel->SetSplitMode(1);
    EXPECT_EQ(controls.GetSplitMode(), 0);

    // The + and - buttons step through the zoom list; the slider's wheel steps too.
    panel->SetZoom(10, nullptr);
    zoom->GetZoomInButton()->OnClick({});
    EXPECT_EQ(panel->GetZoom(), 25);
    zoom->GetZoomInButton()->OnClick({});
    EXPECT_EQ(panel->GetZoom(), 50);
    zoom->GetZoomOutButton()->OnClick({});
    EXPECT_EQ(panel->GetZoom(), 25);
    CImageViewerZoomSliderBase* slider = zoom->GetSlider();
    const UiRect track = slider->GetRect();
    const UiPoint onTrack{(track.left + track.right) / 2, (track.top + track.bottom) / 2};
    slider->OnMouseWheel(onTrack, 1);  // the knob moves a little: a zoom just above 25 %
    EXPECT_GT(panel->GetZoom(), 25);
    EXPECT_LT(panel->GetZoom(), 50);
    EXPECT_EQ(slider->GetZoom(), static_cast<float>(panel->GetZoom()));
    Hold(pf::kKeyShift, true);
    slider->OnMouseWheel(onTrack, 1);  // with Shift, one step of the list
    Hold(pf::kKeyShift, false);
    EXPECT_EQ(panel->GetZoom(), 50);
    // The zoom list: a percentage, and "Best Fit" as the panel's rounded fit zoom.
    CValueDropDownBox* list = zoom->GetDropDown()->Box();
    list->SetValue(400);
    EXPECT_EQ(panel->GetZoom(), 400);
    EXPECT_EQ(list->GetValue(), 400);
    list->SetValue(CImageViewerZoomDropDownBoxBase::kFitItem);
    EXPECT_EQ(panel->GetZoom(), panel->GetFitZoom());
    EXPECT_EQ(list->GetValue(), CImageViewerZoomDropDownBoxBase::kFitItem);
    // A zoom made in the preview itself (Alt and the wheel) reaches the bar's readings.
    Hold(pf::kKeyAlt, true);
    viewer->OnMouseWheel(PaneCentre(0), 1);
    Hold(pf::kKeyAlt, false);
    EXPECT_EQ(list->GetValue(), 0);  // no item matches 1.2 x the fit zoom
    EXPECT_EQ(slider->GetZoom(), static_cast<float>(panel->GetZoom()));
    auto picture = Shot("bar");
    ASSERT_NE(picture, nullptr);
}
