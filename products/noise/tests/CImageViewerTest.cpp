#include "products/noise/CImageViewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "platform/loop/UiLoop.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/tests/NoiseApplication.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

using dusmere::CImageViewer;
using qv::controls::test::TestRoot;
using qv::filter::xImage;

constexpr int32_t kBgr8 = 0x501;
constexpr int32_t kBgra8 = 0x1504;

// The first pixels of a tile's top row.
const uint8_t* TopRow(const ui::image::CImageTile* tile) {
    int32_t end = 0;
    return tile->RowRun(0, 0, &end);
}

// The viewer with its modifier keys set by the test.
class TestViewer : public CImageViewer {
public:
    using CImageViewer::CImageViewer;
    bool IsControlDown() override { return control; }
    bool IsAltDown() override { return alt; }
    bool control = false;
    bool alt = false;
};

TEST(ZoomSteps, NextStepUpAndDownHeldToTheRange) {
    struct Case {
        int32_t percent, in, out;
    };
    const Case cases[] = {
        {4, 400, 10},    {5, 25, 10},     {10, 25, 10},    {11, 25, 10},   {24, 25, 10},
        {25, 50, 10},    {26, 50, 25},    {99, 100, 50},   {100, 200, 50}, {101, 200, 100},
        {200, 400, 100}, {399, 400, 200}, {400, 400, 200}, {401, 400, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CImageViewer::ZoomInStep(c.percent), c.in) << c.percent;
        EXPECT_EQ(CImageViewer::ZoomOutStep(c.percent), c.out) << c.percent;
    }
}

TEST(ZoomLevels, EachScaleRendersFromTheSmallestAdequateLevel) {
    struct Case {
        int32_t scale, levels, level;
    };
    const Case cases[] = {{1024, 4, 0}, {513, 4, 0}, {512, 4, 1}, {257, 4, 1},
                          {256, 4, 2},  {129, 4, 2}, {128, 4, 3}, {100, 4, 3},
                          {100, 1, 0},  {100, 2, 1}, {100, 3, 2}, {300, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CImageViewer::LevelForScale(c.scale, c.levels), c.level)
            << c.scale << " " << c.levels;
    }
}

class CImageViewerTest : public dmproduct::NoiseApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        NoiseApplicationTest::SetUp();
        viewer = new TestViewer(&root, u"viewer");
        root.AddChild(viewer);
        viewer->SetRect({0, 0, 1000, 600});
    }

    // A picture of width x height: a colour ramp with a pattern of noise on it.
    std::unique_ptr<xImage> Picture(int32_t width, int32_t height, int32_t format = kBgr8,
                                    int32_t channels = 3) {
        auto image = std::make_unique<xImage>(application.GetDevice());
        EXPECT_TRUE(
            image->Allocate(width, height, format, 0, nullptr, true, false, 32, true, false));
        uint32_t seed = 99;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = image->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < channels * width; ++x) {
                seed = seed * 1103515245u + 12345u;
                row[x] = static_cast<uint8_t>((x * 7 / 3 + y) % 200 + (seed >> 16) % 40);
            }
        }
        return image;
    }

    bool Show(int32_t width, int32_t height) {
        picture = Picture(width, height);
        if (!viewer->SetSourceImage(picture.get()))
            return false;
        viewer->SetImagesShown(true);
        return true;
    }

    TestRoot root;
    TestViewer* viewer = nullptr;  // owned by the root
    std::unique_ptr<xImage> picture;
};

TEST_F(CImageViewerTest, ZoomSnapsTileEdgesToWholePixelsAndStaysInItsRange) {
    ASSERT_TRUE(Show(2600, 1900));  // 3 x 2 tiles of 1024: full tiles snap to 32 pixels
    struct Case {
        int32_t percent, scale, shown;
    };
    const Case cases[] = {
        {50, 512, 50},     // 1024 x 512 / 1024 / 32 = 16 steps exactly
        {33, 352, 34},     // 337: 10.53 + 0.5 -> 11 steps of 32 -> 352
        {70, 704, 69},     // 716: 22.375 + 0.5 -> 22 steps -> 704
        {100, 1024, 100},  // no snapping from 100 % up
        {250, 2560, 250}, {1000, 4096, 400}, {3, 96, 9},  // 10 % held, then snapped
    };
    for (const Case& c : cases) {
        viewer->SetZoom(c.percent, nullptr);
        EXPECT_EQ(viewer->GetScale(), c.scale) << c.percent;
        EXPECT_EQ(viewer->GetZoom(), c.shown) << c.percent;
    }
    // One pane of 997 x 597: (597 - 5) x 100 / 1900 = 31.16 %.
    EXPECT_NEAR(viewer->FitZoomPercent(), 31.158, 0.001);
    EXPECT_EQ(viewer->GetFitZoom(), 31);
}

TEST_F(CImageViewerTest, WheelAndZoomToolsMoveTheImagePointToThePaneCentre) {
    ASSERT_TRUE(Show(2600, 1900));
    viewer->SetZoom(100, nullptr);
    UiPoint at{300, 200};
    viewer->alt = true;
    viewer->OnMouseWheel(at, 1);
    EXPECT_EQ(viewer->GetZoom(), 120);
    viewer->SetZoom(400, nullptr);
    viewer->OnMouseWheel(at, 1);
    EXPECT_EQ(viewer->GetZoom(), 400);
    viewer->alt = false;

    // The Ctrl tool at 400 % keeps the zoom and brings the clicked image point to the centre.
    const UiRect pane = viewer->FirstPaneRect();
    const UiPoint before = viewer->GetViewOrigin();
    viewer->control = true;
    viewer->OnLButtonDown({pane.left + 100, pane.top + 80});
    viewer->control = false;
    EXPECT_EQ(viewer->GetZoom(), 400);
    const UiPoint after = viewer->GetViewOrigin();
    EXPECT_EQ(after.x, before.x - 100 + pane.Width() / 2);
    EXPECT_EQ(after.y, before.y - 80 + pane.Height() / 2);

    // Without a modifier the wheel scrolls down by percentage x notches / 10.
    viewer->OnMouseWheel(at, -1);
    EXPECT_EQ(viewer->GetViewOrigin().y, after.y - 40);
}

TEST_F(CImageViewerTest, SmallImageStaysCentredAndTheHeldButtonShowsTheBeforeImage) {
    ASSERT_TRUE(Show(300, 200));
    viewer->SetZoom(100, nullptr);
    // One pane of 997 x 597.
    EXPECT_EQ(viewer->GetViewOrigin().x, (997 - 300) / 2);
    EXPECT_EQ(viewer->GetViewOrigin().y, (597 - 200) / 2);
    viewer->OnLButtonDown({500, 300});
    EXPECT_TRUE(viewer->IsShowingBefore());  // one pane: anywhere
    viewer->OnMouseDrag({560, 340});
    EXPECT_EQ(viewer->GetViewOrigin().x, (997 - 300) / 2);
    viewer->OnLButtonUp({560, 340});
    EXPECT_FALSE(viewer->IsShowingBefore());

    viewer->SetSplitMode(2);
    const UiRect right = viewer->SecondPaneRect();
    viewer->OnLButtonDown({right.left + 10, right.top + 10});
    EXPECT_TRUE(viewer->IsShowingBefore());
    viewer->OnLButtonUp({right.left + 10, right.top + 10});
    viewer->OnLButtonDown({right.left - 10, right.top + 10});
    EXPECT_FALSE(viewer->IsShowingBefore());
    viewer->OnLButtonUp({right.left - 10, right.top + 10});
}

TEST_F(CImageViewerTest, LargeImageIsPannedWithinItsEdges) {
    ASSERT_TRUE(Show(2600, 1900));
    viewer->SetZoom(100, nullptr);
    viewer->OnLButtonDown({500, 300});
    viewer->OnMouseDrag({600, 350});  // 100 right, 50 down: within the edges
    const UiPoint moved = viewer->GetViewOrigin();
    viewer->OnMouseDrag({5600, 5350});  // past the top-left edge
    EXPECT_EQ(viewer->GetViewOrigin().x, 0);
    EXPECT_EQ(viewer->GetViewOrigin().y, 0);
    viewer->OnMouseDrag({-5000, -5000});  // past the bottom-right edge
    EXPECT_GT(moved.x, 997 - 2600);
    EXPECT_LT(moved.x, 0);
    EXPECT_EQ(viewer->GetViewOrigin().x, 997 - 2600);
    EXPECT_EQ(viewer->GetViewOrigin().y, 597 - 1900);
    viewer->OnLButtonUp({-5000, -5000});
}

TEST_F(CImageViewerTest, PointsConvertBetweenImageAndPanesAndRectanglesFitThePane) {
    ASSERT_TRUE(Show(2600, 1900));
    viewer->CenterAt100();
    EXPECT_EQ(viewer->GetZoom(), 100);
    EXPECT_EQ(viewer->GetViewOrigin().x, (997 - 2600) / 2);
    EXPECT_EQ(viewer->GetViewOrigin().y, (597 - 1900) / 2);

    viewer->SetSplitMode(2);
    viewer->SetZoom(50, nullptr);  // scale 512: two screen pixels to an image pixel
    const UiPoint origin = viewer->GetViewOrigin();
    const UiRect first = viewer->FirstPaneRect(), second = viewer->SecondPaneRect();
    EXPECT_EQ(viewer->ImageToScreen({100, 60}, false),
              (UiPoint{50 + origin.x + first.left, 30 + origin.y + first.top}));
    EXPECT_EQ(viewer->ImageToScreen({100, 60}, true),
              (UiPoint{50 + origin.x + second.left, 30 + origin.y + second.top}));
    // A point in the second pane is taken there, one in the first there.
    for (const UiRect& pane : {first, second}) {
        const UiPoint centre{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
        const UiPoint image = viewer->ScreenToImage(centre, false);
        EXPECT_EQ(image.x, (centre.x - pane.left - origin.x) * 2);
        EXPECT_EQ(viewer->ImageToScreen(image, pane.left == second.left), centre);
    }
    EXPECT_EQ(viewer->ScaleToScreen(101), 51);  // 50.5 rounded
    EXPECT_EQ(viewer->ScaleToImage(51), 102);

    viewer->SetSplitMode(0);
    // (597 - 5) x 100 / 300 = 197.3 %: no snapping above 100 %.
    viewer->ZoomToRect({1000, 800, 1400, 1100}, true);
    EXPECT_EQ(viewer->GetZoom(), 197);
    viewer->ZoomToRect({0, 0, 0, 0}, true);
    EXPECT_EQ(viewer->GetZoom(), 100);
}

TEST_F(CImageViewerTest, RenderPassMakesTheDisplayImagesFromTheChosenLevel) {
    ASSERT_TRUE(Show(2600, 1900));
    viewer->SetZoom(25, nullptr);  // scale 256: level 2 at ratio 1024
    EXPECT_FALSE(viewer->IsRendering());
    ui::image::CImage* display = viewer->GetBeforeDisplay();
    ASSERT_NE(display, nullptr);
    const ui::image::CImage* level = viewer->GetAfterPyramid()->GetLevel(2);
    EXPECT_EQ(display->TileCount(), level->TileCount());
    EXPECT_EQ(display->width, level->width);
    for (int32_t i = 0; i < display->TileCount(); ++i) {
        EXPECT_TRUE(display->GetTile(i)->ready) << i;
        EXPECT_TRUE(viewer->GetAfterDisplay()->GetTile(i)->ready) << i;
    }
    // Before any result the after display shows the source.
    const auto* a = display->GetTile(0);
    const auto* b = viewer->GetAfterDisplay()->GetTile(0);
    ASSERT_NE(TopRow(a), nullptr);
    EXPECT_EQ(std::memcmp(TopRow(a), TopRow(b), 3), 0);
}

TEST_F(CImageViewerTest, FourChannelSourceIsShownWithItsAlpha) {
    picture = Picture(1500, 1100, kBgra8, 4);
    ASSERT_TRUE(viewer->SetSourceImage(picture.get()));
    viewer->SetImagesShown(true);
    viewer->SetZoom(50, nullptr);
    ui::image::CImage* display = viewer->GetBeforeDisplay();
    EXPECT_EQ(display->channels, 4);
    EXPECT_EQ(display->bitsPerPixel, 32);
    ASSERT_GT(display->TileCount(), 0);
    for (int32_t i = 0; i < display->TileCount(); ++i)
        EXPECT_TRUE(display->GetTile(i)->ready) << i;
    EXPECT_EQ(viewer->GetAfterPyramid()->GetLevel(1)->channels, 4);
}

TEST_F(CImageViewerTest, FinishedPreviewRunIsTakenIntoTheAfterPyramid) {
    std::unique_ptr<xImage> photo = Picture(640, 480);
    application.source = photo.get();
    function->PrepareRun();
    ASSERT_NE(function->GetImage(), nullptr);
    ASSERT_TRUE(viewer->SetSourceImage(function->GetImage()));
    viewer->SetImagesShown(true);
    viewer->SetFunction(function);
    viewer->SetZoom(100, nullptr);
    ui::image::CImage* level0 = viewer->GetAfterPyramid()->GetLevel(0);
    std::vector<uint8_t> unfiltered(TopRow(level0->GetTile(0)),
                                    TopRow(level0->GetTile(0)) + 3 * 640);

    ASSERT_TRUE(viewer->StartPendingPreviewRun());
    const std::function<bool()> taken = [&] {
        return function->IsDone() && !viewer->IsRendering() &&
               std::memcmp(TopRow(level0->GetTile(0)), unfiltered.data(), unfiltered.size()) != 0;
    };
    ASSERT_TRUE(qv::platform::test::PumpUntil(taken, std::chrono::seconds(60)));
    EXPECT_EQ(viewer->GetPreviewProgress().percent.load(), -1);
    // Nothing changed since: no new run.
    EXPECT_FALSE(viewer->StartPendingPreviewRun());
    viewer->SetFunction(nullptr);
    function->StopFilter();
}

// A run source whose runs end when the test says, as an engine's worker ends them: the
// result is the image the test gives.
class ScriptedRuns : public PreviewRunSource {
public:
    bool UpdatePreview(PreviewProgress* viewer) override {
        progress = viewer;
        if (!wanted)
            return false;
        wanted = false;
        done = false;
        if (endAtOnce)
            End();
        return true;
    }
    bool IsPreviewDone() override { return done; }
    const xImage* GetPreviewResult() override { return result; }
    const xImage* GetPreviewSecondImage() override { return nullptr; }
    void DetachViewer(PreviewProgress* gone) override {
        if (progress == gone)
            progress = nullptr;
    }
    void End() {
        done = true;
        progress->percent.store(-1);
        if (progress->runEnded)
            progress->runEnded();
    }

    bool wanted = true;
    bool endAtOnce = false;
    bool done = false;
    PreviewProgress* progress = nullptr;
    const xImage* result = nullptr;
};

// The bytes of every tile of a view image, tile by tile and row by row.
std::vector<uint8_t> TileBytes(const ui::image::CImage& image) {
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < image.TileCount(); ++i) {
        const ui::image::CImageTile* tile = image.GetTile(i);
        const size_t rowBytes = static_cast<size_t>(tile->Width()) * image.bitsPerPixel / 8;
        for (int32_t y = 0; y < tile->Height(); ++y) {
            int32_t end = 0;
            const uint8_t* row = tile->RowRun(0, y, &end);
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
    }
    return bytes;
}

class CImageViewerResultTest : public CImageViewerTest {
protected:
    void SetUp() override {
        CImageViewerTest::SetUp();
        ASSERT_TRUE(Show(2600, 1900));
        // The result: the picture with every byte inverted.
        result = Picture(2600, 1900);
        for (int32_t y = 0; y < 1900; ++y) {
            uint8_t* row = result->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < 3 * 2600; ++x)
                row[x] = static_cast<uint8_t>(255 - row[x]);
        }
        runs.result = result.get();
        viewer->SetFunction(&runs);
        // What the viewer must show of the result: a viewer on the result itself.
        reference = new TestViewer(&root, u"reference");
        root.AddChild(reference);
        reference->SetRect({0, 0, 1000, 600});
        ASSERT_TRUE(reference->SetSourceImage(result.get()));
        reference->SetImagesShown(true);
    }
    void TearDown() override { viewer->SetFunction(nullptr); }

    void Paint() {
        auto canvas = qv::platform::Canvas::Create(1000, 600);
        WinControlDC surface(viewer, canvas.get());
        viewer->Paint(surface);
    }

    ScriptedRuns runs;
    std::unique_ptr<xImage> result;
    TestViewer* reference = nullptr;  // owned by the root
};

// The end of a run is told to the viewer, which takes the result at the next turn of the
// loop, not at its next poll. At a scale drawn from level 0 the coarser levels are made
// after the paint that shows the result; a scale that draws from one of them makes them
// first. Either way they are those of the result.
TEST_F(CImageViewerResultTest, TheResultIsTakenWhenTheRunEndsAndItsLevelsFollowThePaint) {
    for (const bool zoomOutFirst : {false, true}) {
        SCOPED_TRACE(zoomOutFirst ? "zoom out before the paint" : "paint first");
        ASSERT_TRUE(Show(2600, 1900));
        viewer->SetZoom(100, nullptr);
        runs.wanted = true;
        runs.endAtOnce = true;
        ASSERT_TRUE(viewer->StartPendingPreviewRun());
        qv::platform::PumpEvents();
        EXPECT_FALSE(viewer->IsPolling());
        ASSERT_TRUE(qv::platform::test::PumpUntil([&] { return !viewer->IsPolling(); },
                                                  std::chrono::seconds(60)));
        ui::image::CImagePyramid& after = *viewer->GetAfterPyramid();
        ui::image::CImagePyramid& expected = *reference->GetBeforePyramid();
        EXPECT_EQ(TileBytes(*after.GetLevel(0)), TileBytes(*expected.GetLevel(0)));
        EXPECT_TRUE(viewer->AreLevelsPending());
        // Still the source's.
        EXPECT_EQ(TileBytes(*after.GetLevel(2)),
                  TileBytes(*viewer->GetBeforePyramid()->GetLevel(2)));
        if (zoomOutFirst) {
            viewer->SetZoom(25, nullptr);  // level 2
            EXPECT_FALSE(viewer->AreLevelsPending());
        } else {
            Paint();
            EXPECT_TRUE(qv::platform::test::PumpUntil([&] { return !viewer->AreLevelsPending(); },
                                                      std::chrono::seconds(60)));
        }
        for (int32_t level = 1; level < CImageViewer::kPyramidLevels; ++level)
            EXPECT_EQ(TileBytes(*after.GetLevel(level)), TileBytes(*expected.GetLevel(level)))
                << level;
    }
}

// A result rendered at the scale of the last render goes into the same display pixels, which
// then hold what a new layout would.
TEST_F(CImageViewerResultTest, ARenderAtTheSameScaleKeepsTheDisplayPixelsAndFillsThemAnew) {
    viewer->SetZoom(70, nullptr);  // scale 704 from level 0
    reference->SetZoom(70, nullptr);
    const uint8_t* block = TopRow(viewer->GetAfterDisplay()->GetTile(0));
    ASSERT_TRUE(viewer->StartPendingPreviewRun());
    runs.End();
    ASSERT_TRUE(qv::platform::test::PumpUntil(
        [&] { return !viewer->IsPolling() && !viewer->IsRendering(); }, std::chrono::seconds(60)));
    EXPECT_EQ(TopRow(viewer->GetAfterDisplay()->GetTile(0)), block);
    EXPECT_EQ(TileBytes(*viewer->GetAfterDisplay()), TileBytes(*reference->GetBeforeDisplay()));
    // A new scale lays the display out anew.
    viewer->SetZoom(40, nullptr);
    reference->SetZoom(40, nullptr);
    EXPECT_EQ(TileBytes(*viewer->GetAfterDisplay()), TileBytes(*reference->GetBeforeDisplay()));
}

// At a scale drawn from level 0 the result is rendered straight from its own rows; level 0
// takes it after the paint that shows it, or before a new run may write the result anew, or
// before a zoom reads level 0, whichever comes first.
TEST_F(CImageViewerResultTest, ATakeFromLevelZeroFillsLevelZeroAfterThePaint) {
    const std::vector<uint8_t> wanted = TileBytes(*reference->GetBeforePyramid()->GetLevel(0));
    reference->SetZoom(70, nullptr);
    const std::vector<uint8_t> shown = TileBytes(*reference->GetBeforeDisplay());
    for (const char* next : {"paint", "run", "zoom"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(Show(2600, 1900));
        const ui::image::CImage& level0 = *viewer->GetAfterPyramid()->GetLevel(0);
        const std::vector<uint8_t> unfiltered = TileBytes(level0);
        viewer->SetZoom(70, nullptr);  // scale 704 from level 0
        runs.wanted = true;
        ASSERT_TRUE(viewer->StartPendingPreviewRun());
        runs.End();
        ASSERT_TRUE(qv::platform::test::PumpUntil(
            [&] { return !viewer->IsPolling() && !viewer->IsRendering(); },
            std::chrono::seconds(60)));
        EXPECT_EQ(TileBytes(*viewer->GetAfterDisplay()), shown);
        EXPECT_TRUE(viewer->AreLevelsPending());
        EXPECT_EQ(TileBytes(level0), unfiltered);
        if (next == std::string("paint")) {
            Paint();
            EXPECT_TRUE(qv::platform::test::PumpUntil([&] { return !viewer->AreLevelsPending(); },
                                                      std::chrono::seconds(60)));
        } else if (next == std::string("run")) {
            runs.wanted = true;
            ASSERT_TRUE(viewer->StartPendingPreviewRun());
        } else {
            viewer->SetZoom(100, nullptr);
        }
        EXPECT_EQ(TileBytes(level0), wanted);
        EXPECT_TRUE(level0.AreAllTilesReady());
        if (next == std::string("run"))
            runs.End();
        ASSERT_TRUE(qv::platform::test::PumpUntil(
            [&] { return !viewer->IsPolling() && !viewer->IsRendering(); },
            std::chrono::seconds(60)));
    }
}

// A function object whose run ends at once with a result of the size the viewer last said
// it shows (the source's own size for 0 x 0), every sample `value`.
class ShownSizeSource : public PreviewRunSource {
public:
    explicit ShownSizeSource(qv::parallel::x_device* device, const xImage& full)
        : device(device), full(full) {}
    void SetPreviewShownSize(uint64_t w, uint64_t h) override {
        width = w;
        height = h;
    }
    bool UpdatePreview(PreviewProgress*) override {
        if (!pending)
            return false;
        pending = false;
        result = std::make_unique<xImage>(device);
        const uint64_t w = width != 0 ? width : full.GetWidth();
        const uint64_t h = height != 0 ? height : full.GetHeight();
        EXPECT_TRUE(result->Allocate(w, h, kBgr8, 0, nullptr, true, false, 32, true, false));
        for (uint64_t y = 0; y < h; ++y)
            std::memset(result->GetBuffer()->RowPointer(static_cast<int32_t>(y)), value, 3 * w);
        return true;
    }
    bool IsPreviewDone() override { return result != nullptr; }
    const xImage* GetPreviewResult() override { return result.get(); }
    const xImage* GetPreviewSecondImage() override { return nullptr; }
    void DetachViewer(PreviewProgress*) override {}

    qv::parallel::x_device* device;
    const xImage& full;
    uint64_t width = 0, height = 0;
    bool pending = true;
    uint8_t value = 77;
    std::unique_ptr<xImage> result;
};

// Below 100 % the viewer tells its function object the size it shows the photo at, and a
// result of that size goes into the after display image alone, kept there by a render pass
// at the same zoom; the after pyramid keeps the source until a full-size result comes.
TEST_F(CImageViewerTest, AResultAtTheShownSizeGoesStraightToTheDisplay) {
    ASSERT_TRUE(Show(2600, 1900));
    viewer->SetZoom(25, nullptr);  // scale 256: the display is level 2's size, 650 x 475
    ShownSizeSource source(application.GetDevice(), *picture);
    viewer->SetFunction(&source);
    const ui::image::CImage* level0 = viewer->GetAfterPyramid()->GetLevel(0);
    const std::vector<uint8_t> unfiltered(TopRow(level0->GetTile(0)),
                                          TopRow(level0->GetTile(0)) + 3 * 16);
    const auto afterShows = [&](uint8_t value) {
        const ui::image::CImage* display = viewer->GetAfterDisplay();
        for (int32_t i = 0; i < display->TileCount(); ++i) {
            const uint8_t* row = TopRow(display->GetTile(i));
            if (!display->GetTile(i)->ready || row == nullptr || row[0] != value || row[5] != value)
                return false;
        }
        return true;
    };
    const auto pyramidUnchanged = [&] {
        return std::memcmp(TopRow(level0->GetTile(0)), unfiltered.data(), unfiltered.size()) == 0;
    };

    ASSERT_TRUE(viewer->StartPendingPreviewRun());
    EXPECT_EQ(source.width, 650u);
    EXPECT_EQ(source.height, 475u);
    ASSERT_TRUE(qv::platform::test::PumpUntil([&] { return !viewer->IsPolling(); },
                                              std::chrono::seconds(60)));
    EXPECT_TRUE(afterShows(77));
    EXPECT_TRUE(pyramidUnchanged());
    viewer->RequestRender(false, true, true);  // as after a monitor change
    EXPECT_TRUE(afterShows(77));

    // At another zoom the result no longer fits: the display comes from the pyramid.
    viewer->SetZoom(50, nullptr);
    EXPECT_FALSE(afterShows(77));
    source.pending = true;
    source.value = 11;
    // At 100 % the viewer asks for the photo's own size and the result goes to the pyramid.
    viewer->SetZoom(100, nullptr);
    ASSERT_TRUE(viewer->StartPendingPreviewRun());
    EXPECT_EQ(source.width, 0u);
    EXPECT_EQ(source.height, 0u);
    ASSERT_TRUE(qv::platform::test::PumpUntil([&] { return !viewer->IsPolling(); },
                                              std::chrono::seconds(60)));
    EXPECT_EQ(TopRow(level0->GetTile(0))[0], 11);
    viewer->SetFunction(nullptr);
}

}  // namespace
