// The noise filter window in a real window on a test photo: its settings column, preview
// and zoom group show, and a preset button's click reaches the preview through a new run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CDusmereFilter.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/tests/NoiseApplication.h"
#include "ui/controls/tests/WindowShot.h"

namespace {

namespace ui = qv::platform;
using dusmere::CDusmereFilter;

// The viewer gets a drawer that holds a plain pointer to the photo. The members are declared
// image, drawer, window because C++ destroys them in reverse order, so each user goes before what
// it uses.
class FilterWindowTest : public dmproduct::NoiseApplicationTest {
protected:
    // A failed ASSERT only returns from SetUp, and googletest then skips the test body, so the
    // body uses the window and its viewer without checking them again.
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        NoiseApplicationTest::SetUp();
        application.LoadPresets(true, nullptr);
        image = OpenSource(std::filesystem::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg");
        ASSERT_NE(application.source, nullptr);
        drawer = std::make_unique<CImageStandaloneDataProvider>(image.get(), false);
        window.reset(static_cast<CDusmereFilter*>(function->CreateFilterWindow()));
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Dusmere", true));
        window->SetSizeAndPlace(1200, 760, false);
        window->GetViewer()->SetTileDrawer(drawer.get());
        window->GetViewer()->SetSplitMode(2);
        ui::ShowWindow(window->GetDialogWindow(), true);
    }
    void TearDown() override {
        // The window is stopped, closed and deleted before StopFilter runs, and the source is
        // cleared while the image, which lives as long as the fixture, still exists.
        window->StopEngine();
        window->EndWithCancel();
        window.reset();
        function->StopFilter();
        application.source = nullptr;
    }
    bool WaitForPreview() {
        dusmere::CImageViewer* viewer = window->GetViewer();
        return ui::test::PumpUntil(
            [&] {
                // A paint can start a preview run, so each round redraws before it asks whether
                // the work is done. Asked first, the idle state left by the previous run could
                // pass for the new result.
                viewer->Redraw(true, false);
                return function->IsDone() && !viewer->IsPolling() && !viewer->IsRendering();
            },
            std::chrono::seconds(120));
    }
    // The sum of the channel differences over a grid in the after pane of two pictures.
    int AfterPaneDifference(const ui::Canvas& a, const ui::Canvas& b) {
        // The pane is relative to the viewer but the pictures show the whole window, so the
        // viewer's corner is added. With viewer.left 300 and pane.left 400, the first column read
        // is 720.
        const UiRect pane = window->GetViewer()->PaneRect(1);
        const UiRect viewer = window->GetViewer()->GetRect();
        int sum = 0;
        // A pane too small for these margins gives no points and a sum of 0, which fails the
        // test's comparison.
        for (int y = pane.top + 60; y < pane.bottom - 20; y += 9) {
            for (int x = pane.left + 20; x < pane.right - 20; x += 9) {
                const ui::CanvasColor p = a.PixelAt(viewer.left + x, viewer.top + y);
                const ui::CanvasColor q = b.PixelAt(viewer.left + x, viewer.top + y);
                // A point going from (10, 20, 30) to (13, 18, 30) adds 3 + 2 + 0 = 5.
                sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            }
        }
        return sum;
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CImageStandaloneDataProvider> drawer;
    std::unique_ptr<CDusmereFilter> window;
};

TEST_F(FilterWindowTest, ShowsTheWindowAndAPresetClickReachesThePreview) {
    window->GetPresetButton(1)->OnClick({1, 1});  // "1": the lightest reduction
    ASSERT_TRUE(WaitForPreview());
    // This picture must be taken before the second click, as it is the reference for the
    // comparison.
    auto light = qv::controls::test::WindowShot(*window, window->GetDialogWindow(),
                                                "noise-filter-window-one-stop");
    ASSERT_NE(light, nullptr);
    window->GetPresetButton(3)->OnClick({1, 1});  // "3": the strongest of the row
    ASSERT_TRUE(WaitForPreview());
    auto strong = qv::controls::test::WindowShot(*window, window->GetDialogWindow(),
                                                 "noise-filter-window-three-stops");
    ASSERT_NE(strong, nullptr);
    EXPECT_GT(AfterPaneDifference(*light, *strong), 500);
}

}  // namespace
