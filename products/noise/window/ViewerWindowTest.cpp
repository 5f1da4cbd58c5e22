// The noise preview in a real window: a test photo opened and drawn through the standalone
// provider, its denoised preview run started by the viewer's first paint and taken in by its
// poll, the before and after images side by side, zoomed in about a point and panned, and the
// held button showing the before image in the after pane. CTest runs it under xvfb-run with
// the X11 platform (offscreen where no xvfb-run is installed). Set QV_SCREENSHOT_DIR to keep
// the window's pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "foundation/FourCC.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/tests/NoiseApplication.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/tests/WindowShot.h"

namespace {

namespace ui = qv::platform;
using dusmere::CImageViewer;
using qv::FourCC;

constexpr int32_t kWindowWidth = 1000, kWindowHeight = 640;

class ViewerDialog : public CGenericDialog {
public:
    ViewerDialog() : CGenericDialog(nullptr) {}
    void CreateControls() override {
        viewer = static_cast<CImageViewer*>(AddChildOrDelete(new CImageViewer(this, nullptr)));
    }
    CImageViewer* viewer = nullptr;
};

class ViewerWindowTest : public dmproduct::NoiseApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        NoiseApplicationTest::SetUp();
        image = std::make_unique<CFileStandaloneImage>(
            (std::filesystem::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg").u16string());
        image->SetDevice(application.GetDevice());
        ASSERT_TRUE(image->LoadImage());
        application.source = image->GetImage();
        // Full noise reduction, so that the after image shows it.
        for (const char* key : {"stvK", "stvL", "stvM"}) {
            const int64_t code =
                static_cast<int64_t>(key[0]) << 24 | key[1] << 16 | key[2] << 8 | key[3];
            Values().SetValue(code, 100);
        }
        Values().SetValue(FourCC("stvH"), 0);
        function->PrepareRun();
        drawer = std::make_unique<CImageStandaloneDataProvider>(image.get(), false);

        ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Noise preview", false));
        dialog.SetSizeAndPlace(kWindowWidth, kWindowHeight, false);
        viewer = dialog.viewer;
        viewer->SetRect({0, 0, kWindowWidth, kWindowHeight});
        viewer->SetTileDrawer(drawer.get());
        ASSERT_TRUE(viewer->SetSourceImage(function->GetImage()));
        viewer->SetFunction(function);
        ui::ShowWindow(dialog.GetDialogWindow(), true);
    }
    void TearDown() override {
        viewer->SetFunction(nullptr);
        function->StopFilter();
        dialog.EndWithCancel();
        application.source = nullptr;
    }

    // The window as it shows now, kept as name.png when asked.
    std::unique_ptr<ui::Canvas> Shot(const std::string& name) {
        return qv::controls::test::WindowShot(*viewer, dialog.GetDialogWindow(), name);
    }
    // The sum of the channel differences over a grid of points of two places of two pictures
    // (each point given relative to its place).
    static int Difference(const ui::Canvas& first, UiPoint atFirst, const ui::Canvas& second,
                          UiPoint atSecond) {
        int sum = 0;
        for (int y = 40; y < 300; y += 7) {  // below the pane labels
            for (int x = 20; x < 300; x += 7) {
                const ui::CanvasColor a = first.PixelAt(atFirst.x + x, atFirst.y + y);
                const ui::CanvasColor b = second.PixelAt(atSecond.x + x, atSecond.y + y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        }
        return sum;
    }
    // Where the picture's top-left corner shows in pane n.
    UiPoint ImageCorner(int32_t n) {
        const UiRect pane = viewer->PaneRect(n);
        const UiPoint origin = viewer->GetViewOrigin();
        return {pane.left + origin.x, pane.top + origin.y};
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CImageStandaloneDataProvider> drawer;
    ViewerDialog dialog;
    CImageViewer* viewer = nullptr;
};

TEST_F(ViewerWindowTest, BeforeAndAfterSideBySideZoomedAndPanned) {
    viewer->SetSplitMode(2);
    viewer->SetZoom(viewer->GetFitZoom(), nullptr);
    viewer->SetImagesShown(true);
    // The first paint starts the preview run (its result may already show in this picture:
    // only the before pane is compared with it).
    auto unfiltered = Shot("viewer-first-paint");
    ASSERT_NE(unfiltered, nullptr);

    // The poll takes the run's result in.
    ASSERT_TRUE(ui::test::PumpUntil(
        [&] { return function->IsDone() && !viewer->IsPolling() && !viewer->IsRendering(); },
        std::chrono::seconds(120)));
    auto denoised = Shot("viewer-split");
    ASSERT_NE(denoised, nullptr);
    EXPECT_GT(Difference(*denoised, ImageCorner(0), *denoised, ImageCorner(1)), 2000);
    EXPECT_EQ(Difference(*unfiltered, ImageCorner(0), *denoised, ImageCorner(0)), 0);

    // Holding the button in the after pane shows the before image there.
    const UiRect after = viewer->PaneRect(1);
    viewer->OnLButtonDown({after.left + 50, after.top + 50});
    auto held = Shot("viewer-held");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Difference(*held, ImageCorner(0), *held, ImageCorner(1)), 0);
    viewer->OnLButtonUp({after.left + 50, after.top + 50});

    // Zoomed in at 200 % and dragged: the picture moves with the mouse.
    viewer->SetZoom(200, nullptr);
    EXPECT_EQ(viewer->GetZoom(), 200);
    auto zoomed = Shot("viewer-zoomed");
    const UiPoint start = viewer->GetViewOrigin();
    viewer->OnLButtonDown({200, 200});
    viewer->OnMouseDrag({260, 230});
    viewer->OnLButtonUp({260, 230});
    EXPECT_EQ(viewer->GetViewOrigin().x, start.x + 60);
    EXPECT_EQ(viewer->GetViewOrigin().y, start.y + 30);
    auto panned = Shot("viewer-panned");
    ASSERT_NE(zoomed, nullptr);
    ASSERT_NE(panned, nullptr);
    const UiRect first = viewer->PaneRect(0);
    EXPECT_EQ(
        Difference(*zoomed, {first.left, first.top}, *panned, {first.left + 60, first.top + 30}),
        0);
}

}  // namespace
