// The film-grain preview in a real window: a 24-megapixel JPEG opened and drawn through the
// standalone provider, its unfiltered and filtered previews side by side, stacked and alone
// in the multi-pane viewer, a value change delivering a new filtered preview, and a failing
// engine run that does not hold up the next one. CTest runs it under xvfb-run with the X11
// platform (offscreen where no xvfb-run is installed). Set QV_SCREENSHOT_DIR to keep the
// window's pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "compute/xImageBuilder.h"
#include "foundation/FourCC.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/KelvadiPreview.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "products/grain/tests/OpenedTestPhoto.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/tests/WindowShot.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/CViewImageTileBase.h"

namespace {

namespace ui = qv::platform;
using qv::FourCC;

constexpr uint32_t kPhotoWidth = 6000, kPhotoHeight = 4000;
constexpr int32_t kWindowWidth = 1000, kWindowHeight = 640;
// Layout grids at 8 % of the picture: 480 x 320 display units per pane.
constexpr int32_t kLayoutNumerator = 8, kLayoutDenominator = 100;
constexpr UiPoint kOrigin{8, 8};

class ViewerDialog : public CGenericDialog {
public:
    ViewerDialog() : CGenericDialog(nullptr) {}
    void CreateControls() override {
        viewer = static_cast<CImageViewerEx*>(AddChildOrDelete(new CImageViewerEx(this, nullptr)));
    }
    CImageViewerEx* viewer = nullptr;
};

class PreviewWindowTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        FilmGrainApplicationTest::SetUp();
        image = kdproduct::OpenTestPhoto(folders.root() / "photo.jpg", kPhotoWidth, kPhotoHeight,
                                         application);
        ASSERT_NE(image, nullptr);
        Values().SetRawValue(FourCC("kdBs"), 60);  // a look that shows
        function->PrepareRun();
        drawer = std::make_unique<CImageStandaloneDataProvider>(image.get(), false);
        preview = std::make_unique<kelvadi::KelvadiPreview>();
        ASSERT_TRUE(preview->UpdatePreviewImages(*function));

        ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Preview", false));
        dialog.SetSizeAndPlace(kWindowWidth, kWindowHeight, false);
        viewer = dialog.viewer;
        viewer->SetRect({0, 0, kWindowWidth, kWindowHeight});
        viewer->SetTileDrawer(drawer.get());
        viewer->SetViewOrigin(kOrigin, false);
        ui::ShowWindow(dialog.GetDialogWindow(), true);
    }
    void TearDown() override {
        dialog.EndWithCancel();
        preview.reset();
        application.source = nullptr;
    }

    bool FilteredDelivered() {
        return ui::test::PumpUntil([&] { return preview->GetFilteredProvider().IsReady(); },
                                   std::chrono::seconds(120));
    }
    // A layout grid for the image, at the display scale of the panes.
    std::unique_ptr<PreviewImage> LayoutFor(const PreviewImage& pixels) {
        auto grid = std::make_unique<PreviewImage>();
        EXPECT_TRUE(::ui::image::CImage::CreateScaledTileGrid(*grid, pixels, kLayoutNumerator,
                                                              kLayoutDenominator, true, false));
        return grid;
    }
    void ShowPanes() {
        PreviewImage* before = preview->GetUnfilteredProvider().GetImage();
        PreviewImage* after = preview->GetFilteredProvider().GetImage();
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        beforeGrid = LayoutFor(*before);
        afterGrid = LayoutFor(*after);
        viewer->SetPaneImages(0, before, beforeGrid.get());
        viewer->SetPaneImages(1, after, afterGrid.get());
    }
    // The window as it shows now, kept as name.png when asked.
    std::unique_ptr<ui::Canvas> Shot(const std::string& name) {
        return qv::controls::test::WindowShot(*viewer, dialog.GetDialogWindow(), name);
    }
    // The sum of the channel differences at a few points of two places (pane corners) of two
    // pictures, each point given relative to its place.
    static int Difference(const ui::Canvas& first, UiPoint atFirst, const ui::Canvas& second,
                          UiPoint atSecond) {
        int sum = 0;
        for (const UiPoint p : {UiPoint{60, 60}, UiPoint{200, 150}, UiPoint{400, 280}}) {
            const ui::CanvasColor a = first.PixelAt(atFirst.x + p.x, atFirst.y + p.y);
            const ui::CanvasColor b = second.PixelAt(atSecond.x + p.x, atSecond.y + p.y);
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
        return sum;
    }
    UiPoint PaneCorner(int32_t n) {
        const UiRect r = viewer->PaneRect(n);
        return {r.left + kOrigin.x, r.top + kOrigin.y};
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CImageStandaloneDataProvider> drawer;
    std::unique_ptr<kelvadi::KelvadiPreview> preview;
    ViewerDialog dialog;
    CImageViewerEx* viewer = nullptr;
    std::unique_ptr<PreviewImage> beforeGrid, afterGrid;
};

TEST_F(PreviewWindowTest, BeforeAndAfterShowInEverySplitModeAndFollowAValueChange) {
    ASSERT_TRUE(preview->GetUnfilteredProvider().IsReady());
    EXPECT_EQ(preview->GetUnfilteredProvider().GetImage()->width,
              static_cast<int32_t>(kPhotoWidth));
    ASSERT_TRUE(preview->UpdatePreview(Values()));
    ASSERT_TRUE(FilteredDelivered());
    ShowPanes();

    // Side by side and stacked: the unfiltered picture in pane 0, the filtered one in pane 1.
    for (int32_t mode : {2, 1}) {
        viewer->SetSplitMode(mode);
        auto picture = Shot("split" + std::to_string(mode));
        ASSERT_NE(picture, nullptr);
        EXPECT_GT(Difference(*picture, PaneCorner(0), *picture, PaneCorner(1)), 30) << mode;
        // Outside the pictures the preview background shows in both panes.
        const UiRect pane1 = viewer->PaneRect(1);
        EXPECT_EQ(picture->PixelAt(pane1.right - 3, pane1.bottom - 3),
                  picture->PixelAt(viewer->PaneRect(0).right - 3, viewer->PaneRect(0).bottom - 3));
    }
    // One pane: the active one fills the control; pane 0 shows as the unfiltered one did.
    viewer->SetSplitMode(0);
    viewer->SetActivePane(0);
    auto unfilteredAlone = Shot("full-before");
    viewer->SetActivePane(1);
    auto filteredAlone = Shot("full-after");
    ASSERT_NE(unfilteredAlone, nullptr);
    ASSERT_NE(filteredAlone, nullptr);
    EXPECT_GT(Difference(*unfilteredAlone, PaneCorner(0), *filteredAlone, PaneCorner(0)), 30);

    // The bitmaps drawn from a tile stay until its pixels change.
    auto* tile =
        dynamic_cast<CViewImageTileBase*>(preview->GetFilteredProvider().GetImage()->GetTile(0));
    ASSERT_NE(tile, nullptr);
    ui::DisplayBitmap* kept = tile->GetBitmap(0);
    ASSERT_NE(kept, nullptr);
    Shot("full-after-again");
    EXPECT_EQ(tile->GetBitmap(0), kept);

    // A value change: a new filtered preview, copied into the same tiles.
    Values().SetRawValue(FourCC("kdBs"), -60);
    ASSERT_TRUE(preview->UpdatePreview(Values()));
    EXPECT_EQ(preview->GetFilteredProvider().GetImage(), nullptr);
    ASSERT_TRUE(FilteredDelivered());
    EXPECT_EQ(tile->GetBitmap(0), nullptr);  // the pixels changed
    auto changed = Shot("full-after-change");
    ASSERT_NE(changed, nullptr);
    EXPECT_GT(Difference(*filteredAlone, PaneCorner(0), *changed, PaneCorner(0)), 30);
}

TEST_F(PreviewWindowTest, AFailingEngineRunDoesNotHoldUpTheNextPreview) {
    // A request straight to the window's queue with a target one row short of the source:
    // the engine refuses to filter into it.
    qv::filter::xImage* source = function->GetImage();
    std::unique_ptr<qv::filter::xImage> shortTarget(qv::filter::xImageBuilder()
                                                        .SetDevice(source->GetDevice())
                                                        .SetWidth(source->GetWidth())
                                                        .SetHeight(source->GetHeight() - 1)
                                                        .SetFormat(source->GetFormat())
                                                        .Build());
    ASSERT_NE(shortTarget, nullptr);
    bool failedDelivered = false;
    preview->GetQueue().AddRequest(
        source, shortTarget.get(), &Values(), [&] { failedDelivered = true; }, nullptr);
    ASSERT_TRUE(preview->UpdatePreview(Values()));
    ASSERT_TRUE(FilteredDelivered());
    EXPECT_FALSE(failedDelivered);
    ShowPanes();
    viewer->SetSplitMode(2);
    auto picture = Shot("after-failure");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(Difference(*picture, PaneCorner(0), *picture, PaneCorner(1)), 30);
}

}  // namespace
