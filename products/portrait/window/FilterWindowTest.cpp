// The portrait filter window in a real window on the test portrait: the settings column with
// the faces' automatic mask values, the matte buttons and the preset drop-down show beside
// the preview, and a smoothing preset's click reaches the preview through a new run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "foundation/FourCC.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "products/portrait/tests/PortraitApplication.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/tests/WindowShot.h"

namespace {

namespace ui = qv::platform;
using qv::FourCC;
using velisse::CVelisseFilterMob;

// Builds the whole chain a filter window needs, from image file through application and data
// provider to the shown window, then drives it by calling the widgets' handlers directly. SetUp
// links the parts by raw pointers, so the order in which they are made and released matters. A
// click only starts work, so the test pumps the event loop through WaitForPreview before it takes
// a picture. Two such pictures are then compared inside the viewer's after pane, which leaves the
// changed look of the buttons out of the result.
class PortraitFilterWindowTest : public vlproduct::PortraitApplicationTest {
protected:
    void SetUp() override {
        // Comes first because the window made further down needs the widget application to exist.
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        PortraitApplicationTest::SetUp();
        image = std::make_unique<CFileStandaloneImage>(
            (std::filesystem::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg").u16string());
        image->SetDevice(application.GetDevice());
        ASSERT_TRUE(image->LoadImage());
        // The application gets a plain pointer into the image, so TearDown clears it while the
        // image is still alive.
        application.source = image->GetImage();
        drawer = std::make_unique<CImageStandaloneDataProvider>(image.get(), false);
        // Both values are set before PrepareRun and before the window is created, so both start
        // from them.
        Values().Find(FourCC("vlMn"))->values[-1] = 1;
        Values().Find(FourCC("vlMk"))->values[-1] = 1;
        function->PrepareRun();
        // The downcast is unchecked: it relies on this function's filter window being a
        // CVelisseFilterMob. The fixture owns the window from here on.
        window.reset(static_cast<CVelisseFilterMob*>(function->CreateFilterWindow()));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Velisse", true));
        window->SetSizeAndPlace(1260, 960, false);
        window->GetViewer()->SetTileDrawer(drawer.get());
        window->SetPreviewLayout(2);
        ui::ShowWindow(window->GetDialogWindow(), true);
    }
    // Stops the engine before the window is ended and destroyed, and frees the drawer only after
    // the window, whose viewer was handed a plain pointer to it.
    void TearDown() override {
        window->StopEngine();
        window->EndWithCancel();
        window.reset();
        function->StopFilter();
        application.source = nullptr;
        drawer.reset();
    }
    // Pumps events until the run is done and the viewer has nothing left to poll or render. All
    // three are needed, since a finished run may not be drawn yet. The limit is two minutes.
    bool WaitForPreview() {
        dusmere::CImageViewer* viewer = window->GetViewer();
        return ui::test::PumpUntil(
            [&] {
                // Redrawn on each pass, so that the viewer takes up new results while the loop is
                // being pumped.
                viewer->Redraw(true, false);
                return function->IsPreviewDone() && !viewer->IsPolling() && !viewer->IsRendering();
            },
            std::chrono::seconds(120));
    }
    // The sum of the channel differences over a grid in the after pane of two pictures.
    int AfterPaneDifference(const ui::Canvas& a, const ui::Canvas& b) {
        // The pane's rectangle is relative to the viewer, so the viewer's own corner is added to
        // reach canvas coordinates.
        const UiRect pane = window->GetViewer()->PaneRect(1);
        const UiRect viewer = window->GetViewer()->GetRect();
        int sum = 0;
        // Every seventh pixel in both directions is enough to see a change. The margins of 60
        // above and 20 on the other sides keep the samples off the pane's edges.
        for (int y = pane.top + 60; y < pane.bottom - 20; y += 7) {
            for (int x = pane.left + 20; x < pane.right - 20; x += 7) {
                const ui::CanvasColor p = a.PixelAt(viewer.left + x, viewer.top + y);
                const ui::CanvasColor q = b.PixelAt(viewer.left + x, viewer.top + y);
                // Absolute differences cannot cancel out: (100, 100, 100) against (103, 98, 100)
                // adds 5, not 1.
                sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            }
        }
        return sum;
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CImageStandaloneDataProvider> drawer;
    std::unique_ptr<CVelisseFilterMob> window;
};

TEST_F(PortraitFilterWindowTest, ShowsTheFacesSettingsAndASmoothingPresetReachesThePreview) {
    EXPECT_FALSE(function->GetFaces().empty()) << "the test portrait has a face";
    EXPECT_TRUE(window->GetPresetDropDown()->IsVisible());
    // The column made room for the first sections; the masking section opens on request.
    window->GetGroup(CVelisseFilterMob::kMasking)->SetExpanded(true);
    // SetExpanded changes the group without a click, so the window's toggle handler is called by
    // hand.
    window->OnGroupToggled(window->GetGroup(CVelisseFilterMob::kMasking));
    EXPECT_TRUE(window->GetGroup(CVelisseFilterMob::kMasking)->IsExpanded());
    EXPECT_TRUE(window->GetBlackMatteButton()->IsVisible());
    EXPECT_TRUE(window->GetWhiteMatteButton()->IsVisible());
    qv::controls::test::WindowShot(*window, window->GetDialogWindow(),
                                   "portrait-filter-window-masking");
    window->GetSmoothingButton(0)->OnClick({1, 1});  // NORMAL
    ASSERT_TRUE(WaitForPreview());
    auto normal = qv::controls::test::WindowShot(*window, window->GetDialogWindow(),
                                                 "portrait-filter-window-normal");
    // The pictures are dereferenced in the comparison at the end, so a missing one has to stop the
    // test here.
    ASSERT_NE(normal, nullptr);
    window->GetSmoothingButton(2)->OnClick({1, 1});  // STRONG
    ASSERT_TRUE(WaitForPreview());
    auto strong = qv::controls::test::WindowShot(*window, window->GetDialogWindow(),
                                                 "portrait-filter-window-strong");
    ASSERT_NE(strong, nullptr);
    // Asks only that some sampled point differs, not by how much or in which direction.
    EXPECT_GT(AfterPaneDifference(*normal, *strong), 0);
}

}  // namespace
