#include "ui/viewer/CViewerController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ui/viewer/PyramidImageProvider.h"
#include "ui/viewer/ViewerIntegers.h"
#include "ui/viewer/ViewerScaleDownScheduler.h"
#include "ui/viewer/tests/PreviewTestSupport.h"
#include "ui/viewer/tests/ViewTestImages.h"

namespace previewtest {
namespace {

using ui::image::CImage;
using Scheduler = CViewerController::Helper::ScaleDownScheduler;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr xPoint kCentre{kNaN, kNaN};

// A viewer that remembers what the controller handed it.
class RecordingViewer : public ux::image_viewer {
public:
    explicit RecordingViewer(UiRect area) : area(area) {}
    void set_images(CImage* pixels, CImage* layout) override {
        shownPixels = pixels;
        shownLayout = layout;
        ++imageCalls;
    }
    void set_view_origin(UiPoint point, bool) override { origin = point; }
    void set_progress(int) override {}
    UiRect rect() override { return area; }
    void refresh(bool, bool repaint) override { repaints += repaint ? 1 : 0; }

    UiRect area;
    CImage* shownPixels = nullptr;
    CImage* shownLayout = nullptr;
    UiPoint origin{-1, -1};
    int imageCalls = 0;
    int repaints = 0;
};

// A provider that only has a source, for the fit computation.
class SourceOnlyProvider : public xImageProvider {
public:
    explicit SourceOnlyProvider(xImage* image) : image(image) {}
    xImage* GetSource() override { return image; }
    void SetImages(xImage*, xImage*) override {}
    xImage* image;
};

class ViewerControllerTest : public PreviewFixture {
protected:
    // One link, one layer over an 800 x 600 picture, and the given viewers showing it.
    void Build(std::vector<UiRect> areas) {
        provider.SetImages(NewPicture(800, 600, kRgb8), nullptr);
        ASSERT_NE(provider.GetImage(), nullptr);
        link = controller.NewLink();
        layer = controller.NewLayer();
        const int32_t providerIndex = controller.AddProvider(&provider);
        controller.SetLayerProvider(layer, providerIndex);
        for (const UiRect& area : areas) {
            viewers.push_back(std::make_unique<RecordingViewer>(area));
            const int32_t index = controller.AddViewer(viewers.back().get());
            controller.AddViewerToLink(link, index);
            controller.ShowLayer(index, layer);
        }
        EXPECT_FALSE(controller.BuildLayerPyramid(layer + 1));
        controller.ProviderChanged(providerIndex + 1, true);  // names none
        controller.ProviderChanged(providerIndex, true);
        controller.SetScalingEnabled(true);
    }
    CImage* Level(int32_t i) { return provider.GetImage()->pyramid->GetLevel(i); }
    RecordingViewer& View(size_t i) { return *viewers.at(i); }
    bool WaitForScaled(RecordingViewer& viewer) {
        return WaitFor([&] { return viewer.repaints > 0; });
    }
    float OriginX() { return controller.GetLinkState(link)->originX; }
    float OriginY() { return controller.GetLinkState(link)->originY; }

    PyramidImageProvider provider;
    CViewerController controller;
    std::vector<std::unique_ptr<RecordingViewer>> viewers;
    int32_t link = 0;
    int32_t layer = 0;
};

TEST(ViewerZoomSteps, StepUpAndDownTheList) {
    struct Case {
        float from, in, out;
    };
    const Case cases[] = {{100, 200, 50}, {400, 800, 200},   {37, 50, 25},     {10, 25, 10},
                          {5, 1600, 10},  {1600, 1600, 800}, {2000, 1600, 10}, {12.5f, 25, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(CViewerController::ZoomInStep(c.from), c.in) << c.from;
        EXPECT_EQ(CViewerController::ZoomOutStep(c.from), c.out) << c.from;
    }
}

TEST(ViewerIntegers, NoFloatBecomesAnUndefinedInteger) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, int32_t> cases[] = {{kNaN, 0},
                                               {-kNaN, 0},
                                               {inf, kMax},
                                               {-inf, kMin},
                                               {1e10f, kMax},
                                               {-1e10f, kMin},
                                               {2147483648.0f, kMax},
                                               {-2147483648.0f, kMin},
                                               {2147483520.0f, 2147483520},
                                               {3.9f, 3},
                                               {-3.9f, -3},
                                               {0.0f, 0}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(TruncateToInt32(value), expected) << value;
}

TEST_F(ViewerControllerTest, FitsTheSourceIntoTheFirstViewerWithinTheLimits) {
    SourceOnlyProvider large(NewImage(4000, 3000, kRgb8));
    struct Case {
        UiRect area;
        float fit;
    };
    const Case cases[] = {{{0, 0, 800, 600}, 20.0f},
                          {{0, 0, 100, 100}, 10.0f},        // 2.5 %, raised to the minimum
                          {{10, 10, 410, 1010}, 10.0f},     // width rules: 400 / 4000
                          {{0, 0, 40000, 30000}, 400.0f}};  // 1000 %, held at the maximum
    for (const Case& c : cases) {
        CViewerController fitting;
        RecordingViewer viewer(c.area);
        const int32_t fitLink = fitting.NewLink();
        EXPECT_EQ(fitting.GetFitZoom(fitLink), 100.0f);  // nothing shown yet
        const int32_t index = fitting.AddViewer(&viewer);
        const int32_t fitLayer = fitting.NewLayer();
        fitting.SetLayerProvider(fitLayer, fitting.AddProvider(&large));
        fitting.AddViewerToLink(fitLink, index);
        fitting.ShowLayer(index, fitLayer);
        EXPECT_FLOAT_EQ(fitting.GetFitZoom(fitLink), c.fit);
    }
}

TEST_F(ViewerControllerTest, AnOriginNeverSetReachesTheViewersAsZero) {
    CViewerController empty;
    RecordingViewer viewer({0, 0, 300, 200});
    const int32_t newLink = empty.NewLink();
    empty.AddViewerToLink(newLink, empty.AddViewer(&viewer));
    ASSERT_TRUE(std::isnan(empty.GetLinkState(newLink)->originX));
    // Without a layout grid nothing clamps: the origin stays NaN, the viewer gets 0.
    viewer.drag(5, 7);
    EXPECT_TRUE(std::isnan(empty.GetLinkState(newLink)->originY));
    EXPECT_EQ(viewer.origin, (UiPoint{0, 0}));
    viewer.scroll(1, 1);
    EXPECT_EQ(viewer.origin, (UiPoint{0, 0}));
    empty.SyncLinked(newLink);
    EXPECT_EQ(viewer.origin, (UiPoint{0, 0}));
    // Far out of range: the nearest int32, not a wrapped or undefined value.
    empty.SetLinkState(newLink, {1e20f, -1e20f}, 100.0f);
    EXPECT_EQ(viewer.origin,
              (UiPoint{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}));
}

TEST_F(ViewerControllerTest, ExactLevelsAreShownAtOnceWithoutAJob) {
    Build({{0, 0, 400, 300}});
    struct Case {
        float zoom;
        int32_t level, width, height;
    };
    // Level 1 is 400 x 300, level 2 200 x 150; 100 % and above come from level 0.
    const Case cases[] = {{50, 1, 400, 300},
                          {25, 2, 200, 150},
                          {100, 0, 800, 600},
                          {200, 0, 1600, 1200},
                          {400, 0, 3200, 2400}};
    for (const Case& c : cases) {
        controller.ScaleTo(link, c.zoom, kCentre, false);
        EXPECT_EQ(View(0).shownPixels, Level(c.level)) << c.zoom;
        ASSERT_NE(View(0).shownLayout, nullptr);
        EXPECT_EQ(View(0).shownLayout->width, c.width) << c.zoom;
        EXPECT_EQ(View(0).shownLayout->height, c.height) << c.zoom;
        EXPECT_EQ(controller.Scheduler().GetJobCount(), 0u) << c.zoom;
        EXPECT_EQ(controller.GetScale(link), c.zoom);
    }
}

TEST_F(ViewerControllerTest, AnInBetweenZoomStretchesALevelThenShowsTheExactImage) {
    Build({{0, 0, 400, 300}});
    controller.ScaleTo(link, 37.0f, kCentre, false);
    // Level 1 at once, laid out at 74 % of it: ratio trunc(74 x 1024 / 100 + 0.5) = 758,
    // 400 x 758 / 1024 = 296.1 and 300 x 758 / 1024 = 222.1, both truncated.
    EXPECT_EQ(View(0).shownPixels, Level(1));
    ASSERT_NE(View(0).shownLayout, nullptr);
    EXPECT_EQ(View(0).shownLayout->width, 296);
    EXPECT_EQ(View(0).shownLayout->height, 222);
    const Scheduler::ScaleDownJob* job = controller.Scheduler().FindJob(layer);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->zoom, 74.0f);
    EXPECT_EQ(job->source, Level(1));
    CImage* exact = job->target;

    ASSERT_TRUE(WaitForScaled(View(0)));
    EXPECT_EQ(View(0).shownPixels, exact);
    EXPECT_EQ(exact->width, 296);
    EXPECT_TRUE(exact->AreAllTilesReady());
    EXPECT_EQ(controller.Scheduler().GetJobCount(), 0u);

    // Again, forced: the exact image is already there, so nothing is scaled anew.
    const int calls = View(0).imageCalls;
    controller.ScaleTo(link, 37.0f, kCentre, true);
    EXPECT_EQ(View(0).shownPixels, exact);
    EXPECT_GT(View(0).imageCalls, calls);
    EXPECT_EQ(controller.Scheduler().GetJobCount(), 0u);
}

TEST_F(ViewerControllerTest, AJobForTheSameLayerAndZoomIsNeverRestarted) {
    Build({{0, 0, 400, 300}});
    controller.ScaleTo(link, 37.0f, kCentre, false);
    const int64_t running = controller.Scheduler().GetCurrentJob();
    ASSERT_NE(running, 0);
    controller.ScaleTo(link, 37.0f, kCentre, true);  // forced, same zoom
    controller.RefreshLink(link, true);
    controller.ScaleTo(link, 37.2f, kCentre, false);  // rounds to the same zoom
    EXPECT_EQ(controller.Scheduler().GetCurrentJob(), running);
    // Another zoom replaces the job.
    controller.ScaleTo(link, 40.0f, kCentre, false);
    ASSERT_NE(controller.Scheduler().FindJob(layer), nullptr);
    EXPECT_EQ(controller.Scheduler().FindJob(layer)->zoom, 80.0f);
    EXPECT_NE(controller.Scheduler().GetCurrentJob(), running);
    EXPECT_EQ(controller.Scheduler().GetJobCount(), 1u);
    ASSERT_TRUE(WaitForScaled(View(0)));
    EXPECT_EQ(View(0).shownLayout->width, 319);  // 400 x trunc(819.7) / 1024 = 319.9
}

TEST_F(ViewerControllerTest, LinkedViewersPanTogetherWithinTheImage) {
    Build({{0, 0, 400, 300}, {0, 0, 400, 300}});
    std::vector<int32_t> heard;
    controller.AddListener([&](int32_t changed) { heard.push_back(changed); });
    controller.ScaleTo(link, 100.0f, kCentre, false);
    // Centred: 200 - 800 / 2 and 150 - 600 / 2.
    EXPECT_EQ(OriginX(), -200.0f);
    EXPECT_EQ(OriginY(), -150.0f);
    struct Drag {
        int dx, dy;
        UiPoint expected;
    };
    // The 800 x 600 image cannot be dragged past its edges in the 400 x 300 viewers.
    const Drag drags[] = {{50, 20, {-150, -130}},
                          {500, 500, {0, 0}},
                          {-1000, -1000, {-400, -300}},
                          {30, 0, {-370, -300}}};
    for (size_t i = 0; i < std::size(drags); ++i) {
        View(i % 2).drag(drags[i].dx, drags[i].dy);  // either viewer moves both
        EXPECT_EQ(View(0).origin, drags[i].expected) << i;
        EXPECT_EQ(View(1).origin, drags[i].expected) << i;
    }
    View(1).scroll(2, 1);  // 10 pixels a notch at 100 %
    EXPECT_EQ(View(0).origin, (UiPoint{-350, -290}));
    EXPECT_EQ(heard, std::vector<int32_t>(6, link));

    // Zooming in at the top-left corner keeps the image point there: (-350, -290) x 2.
    UiPoint corner{0, 0};
    View(0).control_click(&corner);
    EXPECT_EQ(controller.GetScale(link), 200.0f);
    EXPECT_EQ(View(1).origin, (UiPoint{-700, -580}));
    // Back out around the centre (200, 150): (-700 - 200) / 2 + 200, (-580 - 150) / 2 + 150.
    View(1).alt_click(nullptr);
    EXPECT_EQ(controller.GetScale(link), 100.0f);
    EXPECT_EQ(View(0).origin, (UiPoint{-250, -215}));
    View(0).zoom_request(0.5f, nullptr);
    EXPECT_EQ(controller.GetScale(link), 50.0f);
    View(1).zoom_to(25.0f, nullptr);
    EXPECT_EQ(controller.GetScale(link), 25.0f);

    // Unlinked, a drag or a zoom does nothing.
    controller.UnlinkViewerEvents(1);
    const UiPoint before = View(1).origin;
    View(0).drag(-10, -10);
    View(0).zoom_to(200.0f, nullptr);
    EXPECT_EQ(View(1).origin, before);
    EXPECT_EQ(controller.GetScale(link), 25.0f);
}

TEST_F(ViewerControllerTest, ASmallerImageIsCentredWhateverTheOrigin) {
    Build({{0, 0, 1000, 900}});
    controller.ScaleTo(link, 100.0f, kCentre, false);
    EXPECT_EQ(View(0).origin, (UiPoint{100, 150}));
    controller.PanBy(link, {-500, 300});
    EXPECT_EQ(View(0).origin, (UiPoint{100, 150}));
    controller.ZoomToFit(link, false);  // min(1000 / 800, 900 / 600) = 125 %
    EXPECT_EQ(controller.GetScale(link), 125.0f);
    EXPECT_EQ(View(0).origin, (UiPoint{0, 75}));
}

TEST_F(ViewerControllerTest, NothingChangesWhileScalingIsOffOrTheZoomIsNotANumber) {
    Build({{0, 0, 400, 300}});
    controller.SetScalingEnabled(false);
    controller.ScaleTo(link, 200.0f, kCentre, true);
    controller.ZoomIn(link, kCentre);
    EXPECT_EQ(controller.GetScale(link), 100.0f);
    EXPECT_EQ(View(0).imageCalls, 0);
    controller.SetScalingEnabled(true);
    controller.ScaleTo(link, kNaN, kCentre, true);
    controller.ScaleTo(link, std::numeric_limits<float>::infinity(), kCentre, true);
    EXPECT_EQ(controller.GetScale(link), 100.0f);
    EXPECT_EQ(View(0).imageCalls, 0);
    controller.ZoomIn(link, kCentre);
    controller.ZoomIn(link, kCentre);
    controller.ZoomIn(link, kCentre);  // 800, held at 400
    EXPECT_EQ(controller.GetScale(link), 400.0f);
}

TEST_F(ViewerControllerTest, ANewImageIsShownAtAnUnchangedZoom) {
    Build({{0, 0, 400, 300}});
    controller.ScaleTo(link, 50.0f, kCentre, false);
    CImage* oldLevel = View(0).shownPixels;
    provider.SetImages(NewPicture(640, 480, kRgb8), nullptr);
    controller.ProviderChanged(1, true);
    EXPECT_NE(View(0).shownPixels, oldLevel);
    EXPECT_EQ(View(0).shownPixels, Level(1));
    EXPECT_EQ(View(0).shownLayout->width, 320);
}

// New pixels in the same preview image keep the layer's pyramid and its level images; the
// half-size levels take the new pixels when a zoom first shows one, as a pyramid made afresh
// over those pixels holds them.
TEST_F(ViewerControllerTest, NewPixelsFillTheHalfSizeLevelsWhenAZoomShowsThem) {
    Build({{0, 0, 400, 300}});
    xImage* picture = provider.GetSource();
    controller.ScaleTo(link, 50.0f, kCentre, false);
    CImage* half = Level(1);
    ASSERT_EQ(View(0).shownPixels, half);
    const auto before = ui::image::test::ReadPicture(*half);
    for (int32_t y = 0; y < 600; ++y)
        std::memset(picture->GetBuffer()->RowPointer(y), y & 0xFF, 800 * 3);
    ASSERT_TRUE(provider.Update());  // the same preview image, its tiles refilled
    PyramidImageProvider fresh;
    fresh.SetImages(picture, nullptr);
    CViewerController other;
    const int32_t otherLayer = other.NewLayer();
    other.SetLayerProvider(otherLayer, other.AddProvider(&fresh));
    ASSERT_TRUE(other.BuildLayerPyramid(otherLayer));
    fresh.GetImage()->pyramid->BuildLevels(false, 0);
    const auto expected = ui::image::test::ReadPicture(*fresh.GetImage()->pyramid->GetLevel(1));
    ASSERT_NE(expected, before);

    controller.ScaleTo(link, 100.0f, kCentre, false);
    controller.ProviderChanged(1, true);
    EXPECT_EQ(Level(1), half);
    EXPECT_EQ(View(0).shownPixels, provider.GetImage());
    // At 100 % the levels are not needed: they still hold the pixels before.
    EXPECT_EQ(ui::image::test::ReadPicture(*half), before);
    controller.ScaleTo(link, 50.0f, kCentre, false);
    EXPECT_EQ(View(0).shownPixels, half);
    EXPECT_EQ(ui::image::test::ReadPicture(*half), expected);
    // Shown at a level when the pixels change, the level takes them at once.
    for (int32_t y = 0; y < 600; ++y)
        std::memset(picture->GetBuffer()->RowPointer(y), 7, 800 * 3);
    ASSERT_TRUE(provider.Update());
    controller.ProviderChanged(1, true);
    EXPECT_NE(ui::image::test::ReadPicture(*half), expected);
}

// A viewer switched to another layer at an in-between zoom, as the preview's filtered pane is
// when the first result comes, while that layer's exact image is still being made: a forced
// refresh shows the layer's stretched level at once. The other layer's image stayed until the
// scale-down was done, because the layer's layout grid had been made while no viewer showed
// it.
TEST_F(ViewerControllerTest, AViewerSwitchedToALayerShowsItAtOnceWhileItsJobRuns) {
    Build({{0, 0, 400, 300}});
    PyramidImageProvider other;
    other.SetImages(NewPicture(800, 600, kRgb8), nullptr);
    const int32_t otherProvider = controller.AddProvider(&other);
    const int32_t otherLayer = controller.NewLayer();
    controller.SetLayerProvider(otherLayer, otherProvider);
    controller.ShowLayer(1, otherLayer);
    controller.ShowLayer(1, layer);  // can show both, shows the first
    controller.ScaleTo(link, 37.0f, kCentre, false);
    ASSERT_TRUE(WaitForScaled(View(0)));
    controller.ProviderChanged(otherProvider, true);  // the second layer's image arrives
    ASSERT_NE(controller.Scheduler().FindJob(otherLayer), nullptr);
    EXPECT_NE(View(0).shownPixels, other.GetImage()->pyramid->GetLevel(1));

    controller.ShowLayer(1, otherLayer);
    controller.RefreshLink(link, true);
    EXPECT_EQ(View(0).shownPixels, other.GetImage()->pyramid->GetLevel(1));
    CImage* exact = controller.Scheduler().FindJob(otherLayer)->target;
    ASSERT_TRUE(WaitFor([&] { return View(0).shownPixels == exact; }));
    EXPECT_TRUE(exact->AreAllTilesReady());
}

TEST_F(ViewerControllerTest, ARemovedProviderTakesItsLayersAndTheirJobsAlong) {
    Build({{0, 0, 400, 300}});
    controller.ScaleTo(link, 37.0f, kCentre, false);
    ASSERT_NE(controller.Scheduler().FindJob(layer), nullptr);
    controller.RemoveProvider(2);  // names none
    EXPECT_EQ(controller.Scheduler().GetJobCount(), 1u);

    controller.RemoveProvider(1);
    EXPECT_EQ(controller.Scheduler().GetJobCount(), 0u);
    EXPECT_EQ(controller.Scheduler().GetRunningLayer(), 0);
    EXPECT_FALSE(controller.BuildLayerPyramid(layer));
    const int calls = View(0).imageCalls;
    controller.ScaleTo(link, 50.0f, kCentre, true);  // the viewer shows nothing any more
    EXPECT_EQ(View(0).imageCalls, calls);
    qv::platform::test::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(View(0).repaints, 0);  // the cancelled job never reports

    // A provider and a layer made afterwards take the freed indices and show as before.
    EXPECT_EQ(controller.AddProvider(&provider), 1);
    EXPECT_EQ(controller.NewLayer(), 1);
    controller.SetLayerProvider(1, 1);
    controller.ShowLayer(1, 1);
    controller.ProviderChanged(1, true);
    controller.ScaleTo(link, 25.0f, kCentre, true);
    EXPECT_EQ(View(0).shownPixels, Level(2));
}

// A layer whose image is a half-size copy of the link's source (a preview rendered at the
// size it is shown) is laid out as large as the full-size layer at every zoom: from its
// own level 0 where the full layer needs level 1, stretched where that is too small.
TEST_F(ViewerControllerTest, AReducedLayerCoversWhatTheFullSizeLayerCovers) {
    Build({{0, 0, 400, 300}});
    PyramidImageProvider half;
    half.SetImages(NewPicture(400, 300, kRgb8), nullptr);
    auto second = std::make_unique<RecordingViewer>(UiRect{0, 0, 400, 300});
    const int32_t secondViewer = controller.AddViewer(second.get());
    controller.AddViewerToLink(link, secondViewer);
    const int32_t halfLayer = controller.NewLayer();
    controller.SetLayerProvider(halfLayer, controller.AddProvider(&half));
    controller.ShowLayer(secondViewer, halfLayer);
    controller.ProviderChanged(controller.AddProvider(nullptr), true);  // names none
    controller.ProviderChanged(2, true);
    struct Case {
        float zoom;
        int32_t halfLevel;  // the level of the half-size image shown
        int32_t width, height;
        float jobZoom;  // 0: no scale-down for the half-size layer
    };
    const Case cases[] = {
        {50, 0, 400, 300, 0}, {25, 1, 200, 150, 0}, {100, 0, 800, 600, 0}, {37, 0, 296, 222, 74}};
    for (const Case& c : cases) {
        controller.ScaleTo(link, c.zoom, kCentre, false);
        EXPECT_EQ(second->shownPixels, half.GetImage()->pyramid->GetLevel(c.halfLevel)) << c.zoom;
        ASSERT_NE(second->shownLayout, nullptr);
        EXPECT_EQ(second->shownLayout->width, c.width) << c.zoom;
        EXPECT_EQ(second->shownLayout->height, c.height) << c.zoom;
        EXPECT_EQ(View(0).shownLayout->width, c.width) << c.zoom;  // the full-size layer
        const Scheduler::ScaleDownJob* job = controller.Scheduler().FindJob(halfLayer);
        EXPECT_EQ(job != nullptr ? job->zoom : 0.0f, c.jobZoom) << c.zoom;
    }
    controller.CancelScaleDowns();
}

// The unfiltered provider over a noise picture cut into many small tiles, as a large photo
// is cut into many 1024-pixel tiles.
class ManyTilesProvider : public PyramidImageProvider {
public:
    ManyTilesProvider(int32_t columns, int32_t rows, int32_t tile)
        : picture(ui::image::test::MakeViewImage<RRGGBB8Info>(
              columns * tile, rows * tile, tile, tile, [](int32_t x, int32_t y, int32_t c) {
                  return ui::image::test::NoiseByte(x, y, c, 5);
              })) {}
    PreviewImage* GetImage() override { return picture.get(); }

private:
    std::unique_ptr<PreviewImage> picture;
};

// The benchmark of a 24-megapixel preview (6 x 4 tiles of 1024) once waited for ever after
// a step, and the scale-down of many tiles was suspected: here a full-size level of 24 tiles
// is scaled on the four workers, step after step as the user zooms back and forth, and every
// step ends with the exact image. (The benchmark's own fault was that it asked again for the
// zoom already shown, which by design starts no job and so brings no repaint.)
TEST_F(ViewerControllerTest, ALevelOfManyTilesIsScaledExactlyAtEveryStep) {
    ManyTilesProvider large(6, 4, 64);
    RecordingViewer viewer({0, 0, 300, 200});
    CViewerController zooming;
    const int32_t zoomLink = zooming.NewLink();
    const int32_t zoomLayer = zooming.NewLayer();
    const int32_t index = zooming.AddViewer(&viewer);
    const int32_t providerIndex = zooming.AddProvider(&large);
    zooming.SetLayerProvider(zoomLayer, providerIndex);
    zooming.AddViewerToLink(zoomLink, index);
    zooming.ShowLayer(index, zoomLayer);
    zooming.SetScalingEnabled(true);
    zooming.ProviderChanged(providerIndex, true);
    CImage* full = large.GetImage();
    ASSERT_EQ(full->TileCount(), 24);

    // 74 and 66 % both scale level 0: ratios trunc(74 x 10.24 + 0.5) = 758 and 676.
    const std::pair<float, int32_t> steps[] = {{74, 758}, {66, 676}, {74, 758}, {66, 676}};
    for (const auto& [zoom, ratio] : steps) {
        const int repaints = viewer.repaints;
        zooming.ScaleTo(zoomLink, zoom, kCentre, false);
        const Scheduler::ScaleDownJob* job = zooming.Scheduler().FindJob(zoomLayer);
        ASSERT_NE(job, nullptr) << zoom;
        ASSERT_EQ(job->source, full);
        CImage* exact = job->target;
        ASSERT_TRUE(WaitFor([&] { return viewer.repaints > repaints; })) << zoom;
        EXPECT_EQ(viewer.shownPixels, exact);
        EXPECT_TRUE(exact->AreAllTilesReady());
        EXPECT_EQ(ui::image::test::ReadPicture(*exact),
                  ui::image::test::ScaleBilinearInline<RRGGBB8Info>(*full, ratio))
            << zoom;
    }
    // The zoom shown asked again: nothing would change, so no job starts.
    zooming.ScaleTo(zoomLink, 66.0f, kCentre, false);
    EXPECT_EQ(zooming.Scheduler().GetJobCount(), 0u);
    EXPECT_EQ(zooming.Scheduler().GetRunningLayer(), 0);
}

// The scheduler on its own: slow jobs, so that the order of the starts shows.
class ScaleDownSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qv::platform::EnsureHeadlessApplication()); }

    void Add(int32_t layer) {
        auto source = std::make_unique<CViewImage<RRGGBB8Info>>();
        source->width = 2048;
        source->height = 2048;
        source->SplitIntoTiles(1024, 1024, false);
        for (int32_t i = 0; i < source->TileCount(); ++i)
            std::memset(source->GetTile(i)->pixels, 90,
                        static_cast<size_t>(source->GetTile(i)->GetRowBytes() * 1024));
        source->SetTilesReady(true);
        auto target = ui::image::test::MakeViewTarget<RRGGBB8Info>(*source, 700, 1024);
        scheduler.Schedule(layer, source.get(), target.get(), 70.0f,
                           [this, layer] { finished.push_back(layer); });
        sources.push_back(std::move(source));
        targets.push_back(std::move(target));
    }

    std::vector<std::unique_ptr<CViewImage<RRGGBB8Info>>> sources, targets;
    std::vector<int32_t> finished;
    Scheduler scheduler;
};

TEST_F(ScaleDownSchedulerTest, RunsOneJobAtATimeLowestLayerFirst) {
    Add(2);
    EXPECT_EQ(scheduler.GetRunningLayer(), 2);
    Add(3);
    Add(1);
    EXPECT_EQ(scheduler.GetRunningLayer(), 2);  // the others wait
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished, (std::vector<int32_t>{2, 1, 3}));
    EXPECT_TRUE(targets[1]->AreAllTilesReady());
    EXPECT_EQ(scheduler.GetJobCount(), 0u);
}

TEST_F(ScaleDownSchedulerTest, ANewRequestReplacesTheOldAndCancelledJobsNeverReport) {
    Add(4);
    Add(4);  // replaces the running job
    Add(5);
    scheduler.Cancel(5, false);
    EXPECT_EQ(scheduler.GetJobCount(), 1u);
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
    qv::platform::test::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(finished, (std::vector<int32_t>{4}));
    EXPECT_TRUE(targets[1]->AreAllTilesReady());

    Add(6);
    Add(7);
    scheduler.CancelAll();
    qv::platform::test::PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(finished, (std::vector<int32_t>{4}));
    EXPECT_EQ(scheduler.GetRunningLayer(), 0);
}

TEST_F(ScaleDownSchedulerTest, AJobThatCannotStartHoldsUpNoOther) {
    scheduler.Schedule(1, nullptr, nullptr, 50.0f, [this] { finished.push_back(1); });
    EXPECT_EQ(scheduler.GetRunningLayer(), 0);
    Add(2);
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, (std::vector<int32_t>{2}));
}

}  // namespace
}  // namespace previewtest
