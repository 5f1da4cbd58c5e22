// The strip of image buttons: paging through the open images, parked cells, clicks that
// select an image and tell the main window, file paths as tooltips, and thumbnails that are
// asked for on the first paint and drawn once the loader has reported them. Set
// QV_SCREENSHOT_DIR to keep a picture of a strip with thumbnails (run it under xvfb-run with
// QT_QPA_PLATFORM=xcb to see it on an X server).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CStandaloneImageList.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/TextHelpers.h"
#include "image/CImage.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/imagefile/ImageFile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WindowMessages.h"

namespace {

using namespace dialogtest;
namespace fs = std::filesystem;

struct DeviceDeleter {
    void operator()(qv::parallel::x_device* device) const { DeleteDevice(device); }
};

// The strip alone in a dialog, which logs the actions that reach it.
class StripDialog : public CGenericDialog {
public:
    explicit StripDialog(CControlApplication* application) : CGenericDialog(application) {}
    void CreateControls() override {
        strip =
            static_cast<CImgBtnContainer*>(AddChildOrDelete(new CImgBtnContainer(this, u"Images")));
    }
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t code) override {
        actions.push_back({sender, code});
        return true;
    }

    CImgBtnContainer* strip = nullptr;
    std::vector<std::pair<CGenericControl*, int32_t>> actions;
};

// A strip height that holds this many cells.
int32_t HeightFor(int32_t cells) {
    return cells * (96 + 6) - 6;
}

class ImgBtnContainerTest : public DialogTest {
protected:
    // count photos of 120 x 80 (the colours differ from photo to photo), opened as the program
    // opens them, in a strip of the given height.
    void Open(int count, int32_t height, int32_t imageCount = -1) {
        images.SetDevice(device.get());
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> pixels(120 * 80 * 3);
            for (size_t p = 0; p < pixels.size(); p += 3) {
                pixels[p] = static_cast<uint8_t>(200 - 60 * i);  // red, first in the file's rows
                pixels[p + 1] = 40;
                pixels[p + 2] = static_cast<uint8_t>(60 * i);
            }
            qv::platform::ImageRows rows;
            rows.width = 120;
            rows.height = 80;
            rows.channels = 3;
            rows.bitsPerChannel = 8;
            rows.rowBytes = 120 * 3;
            rows.pixels = pixels.data();
            const fs::path path = folders.root() / ("photo" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(qv::platform::EncodeImageFile(path.string(), rows, {}).ok());
            images.Append(AnsiToWide(path.string()))->SetDevice(device.get());
        }
        application = std::make_unique<CStandalonePluginApplication>(
            shelltest::kTestProduct, shelltest::NoKernels, &images, -1, false);
        application->AttachImages();
        dialog = std::make_unique<StripDialog>(application.get());
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Strip", false));
        application->SetCurrentWindow(dialog.get());
        strip = dialog->strip;
        ASSERT_NE(strip, nullptr);
        strip->SetLoader(application.get());
        strip->SetImageCount(imageCount < 0 ? count : imageCount);
        dialog->SetSizeAndPlace(120, height + 20, false);
        strip->SetRect({0, 0, 100, height});
    }
    void TearDown() override {
        if (dialog) {
            dialog->EndWithCancel();
        }
        DialogTest::TearDown();
    }
    CImgButton* Cell(size_t i) { return strip->GetButtons().at(i); }
    // Pumps until the loader has reported the index to the strip (at most 5 s).
    bool WaitForThumbnail(int32_t index) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!strip->HasThumbnailEntry(index) && std::chrono::steady_clock::now() < end) {
            qv::platform::ProcessWaitingEvents();
        }
        return strip->HasThumbnailEntry(index);
    }
    // The cell's window as painted now, at its centre.
    qv::platform::CanvasColor CentreOf(CImgButton* cell) {
        auto picture = qv::platform::RenderWindow(cell->GetWindow());
        EXPECT_NE(picture, nullptr);
        return picture ? picture->PixelAt(picture->Width() / 2, picture->Height() / 2)
                       : qv::platform::CanvasColor{};
    }

    qv::testing::ScopedUserFolders folders;
    std::unique_ptr<qv::parallel::x_device, DeviceDeleter> device{
        CreateFilterDevice(u"Unused", shelltest::NoKernels)};
    CStandaloneImageList images;
    std::unique_ptr<CStandalonePluginApplication> application;
    std::unique_ptr<StripDialog> dialog;
    CImgBtnContainer* strip = nullptr;
};

TEST_F(ImgBtnContainerTest, CellsPastTheImagesAreParkedAndPagingStaysOnTheOnlyPage) {
    Open(3, HeightFor(5));
    ASSERT_EQ(strip->GetButtons().size(), 20u);
    EXPECT_EQ(strip->VisibleCount(), 5);
    for (size_t i = 0; i < 3; ++i) {
        // Centred in the 100-wide strip, 96 + 6 apart.
        EXPECT_EQ(Cell(i)->GetRect().left, 2) << i;
        EXPECT_EQ(Cell(i)->GetRect().top, static_cast<int32_t>(i) * 102) << i;
        EXPECT_EQ(Cell(i)->GetRect().bottom, static_cast<int32_t>(i) * 102 + 96) << i;
    }
    for (size_t i = 3; i < 20; ++i) {
        EXPECT_EQ(Cell(i)->GetRect().top, -1) << i;
        EXPECT_EQ(Cell(i)->GetRect().left, -1) << i;
    }
    strip->ScrollPageDown();
    EXPECT_EQ(strip->GetFirstIndex(), 0);
    strip->ScrollPageUp();
    EXPECT_EQ(strip->GetFirstIndex(), 0);
    EXPECT_TRUE(strip->IsButtonVisible(2));
    EXPECT_FALSE(strip->IsButtonVisible(3));
    // More images arrive (a later start handed them over): the parked cells on screen get
    // their places again; those below the bottom stay parked.
    strip->SetImageCount(10);
    strip->UpdateLayout();
    EXPECT_EQ(Cell(3)->GetRect().top, 306);
    EXPECT_EQ(Cell(4)->GetRect().top, 408);
    EXPECT_EQ(Cell(5)->GetRect().top, -1);
    EXPECT_TRUE(strip->IsButtonVisible(4));
}

TEST_F(ImgBtnContainerTest, PagesMoveByTheVisibleCellsUntilTheLastPage) {
    Open(0, HeightFor(4), 30);
    EXPECT_EQ(strip->VisibleCount(), 4);
    std::vector<int32_t> firsts;
    for (int i = 0; i < 9; ++i) {
        strip->ScrollPageDown();
        firsts.push_back(strip->GetFirstIndex());
    }
    // From 28, 28 + 4 >= 30: no further.
    EXPECT_EQ(firsts, (std::vector<int32_t>{4, 8, 12, 16, 20, 24, 28, 28, 28}));
    EXPECT_TRUE(strip->IsButtonVisible(29));
    EXPECT_FALSE(strip->IsButtonVisible(30));  // past the images
    EXPECT_FALSE(strip->IsButtonVisible(27));
    strip->ScrollPageUp();
    EXPECT_EQ(strip->GetFirstIndex(), 24);
    for (int32_t i = 0; i < 20; ++i) {
        Cell(static_cast<size_t>(i))->SetImageIndex(2 + i);
    }
    strip->ScrollPageUp();  // by min(4, 2)
    EXPECT_EQ(strip->GetFirstIndex(), 0);
    EXPECT_EQ(Cell(5)->GetImageIndex(), 5);
    strip->ScrollPageUp();
    EXPECT_EQ(strip->GetFirstIndex(), 0);
}

TEST_F(ImgBtnContainerTest, OnlyAVisibleCellOfAnImageSelectsItAndTellsTheMainWindow) {
    Open(3, HeightFor(2));
    Cell(5)->OnClick({4, 4});  // parked: past the images
    Cell(2)->OnClick({4, 4});  // an image, but below the strip's bottom
    EXPECT_EQ(strip->GetSelectedIndex(), 0);
    for (const auto& action : dialog->actions) {
        EXPECT_NE(action.second, CImgBtnContainer::kSelectImageAction);
    }
    EXPECT_TRUE(Cell(0)->IsChecked());
    Cell(1)->OnClick({4, 4});
    EXPECT_EQ(strip->GetSelectedIndex(), 1);
    EXPECT_TRUE(Cell(1)->IsChecked());
    EXPECT_FALSE(Cell(0)->IsChecked());
    int selections = 0;
    for (const auto& action : dialog->actions) {
        if (action.second == CImgBtnContainer::kSelectImageAction) {
            ++selections;
            EXPECT_EQ(action.first, strip);
        }
    }
    EXPECT_EQ(selections, 1);
}

TEST_F(ImgBtnContainerTest, HoveringACellShowsItsImagesPath) {
    Open(3, HeightFor(3));
    EXPECT_EQ(Cell(1)->GetTooltipText(), u" ");
    Cell(1)->OnMouseEnter();
    EXPECT_EQ(Cell(1)->GetTooltipText(), images.At(1)->GetFilePath());
    Cell(7)->OnMouseEnter();  // no such image: the tooltip stays
    EXPECT_EQ(Cell(7)->GetTooltipText(), u" ");
}

TEST_F(ImgBtnContainerTest, TheFirstPaintAsksForTheImageAndTheReportBringsItsThumbnail) {
    Open(3, HeightFor(3));
    const qv::platform::CanvasColor before = CentreOf(Cell(0));
    EXPECT_FALSE(strip->HasThumbnailEntry(0));
    EXPECT_FALSE(application->IsImageReady(0));  // asked for, not loaded yet
    ASSERT_TRUE(WaitForThumbnail(0));
    ui::image::CImage* thumbnail = strip->FindThumbnail(0);
    ASSERT_NE(thumbnail, nullptr);
    // The 480-side preview scaled to the 96 cell: r = 204, 480 x 320 -> 96 x 64.
    EXPECT_EQ(thumbnail->width, 96);
    EXPECT_EQ(thumbnail->height, 64);
    const qv::platform::CanvasColor after = CentreOf(Cell(0));
    EXPECT_NE(after, before);
    EXPECT_NEAR(after.r, 200, 8);
    EXPECT_NEAR(after.g, 40, 8);
    EXPECT_NEAR(after.b, 0, 8);
    // A report for an index past the images keeps nothing.
    strip->SetThumbnail(7, nullptr);
    EXPECT_FALSE(strip->HasThumbnailEntry(7));
}

// A window closed while its strip's thumbnails are still loading: the loader reported to the
// deleted strip, and the program crashed in its next poll (after OK, during the final run).
// A strip that goes cancels what it asked for.
TEST_F(ImgBtnContainerTest, AStripDeletedBeforeItsReportsCameCancelsItsLoads) {
    Open(3, HeightFor(3));
    CentreOf(Cell(0));
    CentreOf(Cell(1));
    EXPECT_FALSE(application->IsImageReady(1));  // asked for, not reported
    dialog->EndWithCancel();
    dialog.reset();
    // The loader finishes what it was loading and drops the rest; nothing is reported.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        qv::platform::ProcessWaitingEvents();
    }
    EXPECT_FALSE(application->IsImageReady(1));
}

// Thumbnails were fitted to the cell's window instead of its face, and landscape ones spanned
// the width whatever the height: drawn beyond the frame, and beyond short cells. Each is now
// as large as fits inside the frame with the 2-unit margin, centred.
TEST(ImgButtonPlaceTest, ThumbnailsFitInsideTheFrameWithTheMargin) {
    struct Case {
        UiRect frame;
        int32_t width, height;
        UiRectF place;
    } cases[] = {
        // A 96 cell's frame (inset 3): room 86 x 86 from (5, 5); 96 x 64 scaled by 86 / 96 to
        // 86 x 57.33, centred down: top 5 + 28.67 / 2.
        {{3, 3, 93, 93}, 96, 64, {5.0f, 5.0f + 43.0f / 3.0f, 91.0f, 91.0f - 43.0f / 3.0f}},
        {{3, 3, 93, 93}, 64, 96, {5.0f + 43.0f / 3.0f, 5.0f, 91.0f - 43.0f / 3.0f, 91.0f}},
        // A wide, short frame: room 196 x 46, so the height rules: 96 x 64 x 0.71875 = 69 x 46.
        {{0, 0, 200, 50}, 96, 64, {65.5f, 2.0f, 134.5f, 48.0f}},
        // A square one in room 46 x 26: 26 x 26, centred across.
        {{10, 20, 60, 50}, 50, 50, {22.0f, 22.0f, 48.0f, 48.0f}},
        // No room inside the margin, or no picture: nothing shown.
        {{0, 0, 3, 3}, 96, 64, {2.0f, 2.0f, 2.0f, 2.0f}},
        {{3, 3, 93, 93}, 0, 64, {5.0f, 5.0f, 5.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        const UiRectF place = CImgButton::PlaceThumbnail(c.frame, c.width, c.height);
        SCOPED_TRACE(testing::Message()
                     << c.frame.left << "," << c.frame.top << " " << c.width << " x " << c.height);
        EXPECT_FLOAT_EQ(place.left, c.place.left);
        EXPECT_FLOAT_EQ(place.top, c.place.top);
        EXPECT_FLOAT_EQ(place.right, c.place.right);
        EXPECT_FLOAT_EQ(place.bottom, c.place.bottom);
    }
}

// Drawn, the thumbnail stays inside the cell's frame: in a strip as wide as its cells and in
// one narrower than them.
TEST_F(ImgBtnContainerTest, ThumbnailsAreDrawnInsideTheirFrames) {
    for (const int32_t stripWidth : {100, 80}) {
        SCOPED_TRACE(stripWidth);
        Open(1, HeightFor(1));
        strip->SetRect({0, 0, stripWidth, HeightFor(1)});
        CentreOf(Cell(0));  // asks for the thumbnail
        ASSERT_TRUE(WaitForThumbnail(0));
        auto picture = qv::platform::RenderWindow(Cell(0)->GetWindow());
        ASSERT_NE(picture, nullptr);
        const int middle = picture->Height() / 2;
        const auto isPhoto = [](qv::platform::CanvasColor c) {
            return std::abs(c.r - 200) < 12 && std::abs(c.g - 40) < 12 && c.b < 12;
        };
        EXPECT_TRUE(isPhoto(picture->PixelAt(picture->Width() / 2, middle)));
        // The face's frame, clipped to the window, and the margin inside it: no photo there.
        const UiRect face = Cell(0)->FaceRect();
        const int left = std::max(face.left, 0);
        const int right = std::min(face.right, picture->Width());
        for (int x = left; x < left + 2; ++x)
            EXPECT_FALSE(isPhoto(picture->PixelAt(x, middle))) << x;
        for (int x = right - 2; x < right; ++x)
            EXPECT_FALSE(isPhoto(picture->PixelAt(x, middle))) << x;
        dialog->EndWithCancel();
        dialog.reset();
    }
}

TEST_F(ImgBtnContainerTest, AStripWithThumbnails) {
    Open(3, HeightFor(4));
    qv::platform::ShowWindow(dialog->GetDialogWindow(), true);
    for (size_t i = 0; i < 3; ++i) {
        CentreOf(Cell(i));  // asks for the thumbnail
        ASSERT_TRUE(WaitForThumbnail(static_cast<int32_t>(i))) << i;
    }
    Cell(1)->OnClick({4, 4});
    DropWaiting();
    auto picture = qv::platform::RenderWindow(dialog->GetDialogWindow());
    ASSERT_NE(picture, nullptr);
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR")) {
        picture->SavePng(std::string(dir) + "/image-strip.png");
    }
    // Each thumbnail in the middle of its cell, in its photo's colour; the fourth cell empty.
    for (int i = 0; i < 3; ++i) {
        const qv::platform::CanvasColor c = picture->PixelAt(50, 48 + 102 * i);
        EXPECT_NEAR(c.r, 200 - 60 * i, 10) << i;
        EXPECT_NEAR(c.b, 60 * i, 10) << i;
    }
    EXPECT_EQ(Cell(3)->GetRect().top, -1);
}

}  // namespace
