/*
 * Drives DMViewerImageProviderController with recording viewers and checks which image each one
 * ends up showing. The fixture holds the session values, the filter queue and the viewer
 * controller; Make attaches viewers and then hands over the images, and Render submits values and
 * waits for the filtered provider. The checks compare image pointers with those of the two
 * providers, so they establish which image is shown, not what its pixels are.
 */
#include "ui/viewer/DMViewerImageProviderController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/viewer/CViewerController.h"
#include "ui/viewer/tests/PreviewTestSupport.h"

namespace previewtest {
namespace {

using ui::image::CImage;

// A viewer that remembers the image it was handed and every progress value.
class ShowingViewer : public ux::image_viewer {
public:
    // Only the first pointer is kept, and the viewer does not own it; the tests compare it by
    // identity with what the providers return.
    void set_images(CImage* pixels, CImage*) override { shown = pixels; }
    void set_view_origin(UiPoint, bool) override {}
    void set_progress(int percent) override { progress.push_back(percent); }
    UiRect rect() override { return {0, 0, 200, 100}; }
    void refresh(bool, bool repaint) override { repaints += repaint ? 1 : 0; }
    // The point lies inside the 200 by 100 rectangle that rect() reports.
    void Press() { mouse_down(UiPoint{5, 5}); }
    void Release() { mouse_up(UiPoint{5, 5}); }

    CImage* shown = nullptr;
    std::vector<int> progress;
    int repaints = 0;
};

class ViewerImageProviderControllerTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        source = NewPicture(160, 80, kRgb8);
        target = NewImage(160, 80, kRgb8);
        session = DefaultValues();
        queue = std::make_unique<FilterQueue>(EngineKeys());
        viewerController.SetScalingEnabled(true);
        link = viewerController.NewLink();
    }
    void TearDown() override {
        // A test can fail before it has made a controller, so the pointer may still be null here.
        if (providers != nullptr)
            providers->CancelFilter();
        viewerController.CancelScaleDowns();
        // The controller was built on a reference to the queue, so it goes first; the viewers it
        // was given are members and outlive it.
        providers.reset();
        queue.reset();
        PreviewFixture::TearDown();
    }
    // A controller with the given viewers attached and the images given.
    void Make(size_t viewerCount, const CValueList* values = nullptr) {
        // A null argument falls back to the session values, so a controller that really has none
        // must be built directly, as WithoutSessionValuesTheResultIsNeverShown does.
        providers = std::make_unique<DMViewerImageProviderController>(
            values != nullptr ? values : &session, &viewerController, *queue);
        for (size_t i = 0; i < viewerCount; ++i) {
            viewers.push_back(std::make_unique<ShowingViewer>());
            // A failed assertion here returns from Make alone: the images stay unset and the
            // calling test goes on.
            ASSERT_TRUE(providers->AttachViewer(viewers.back().get(), link));
        }
        providers->SetImages(source, target);
    }
    CImage* Original() { return providers->GetOriginalProvider().GetImage(); }
    CImage* Filtered() { return providers->GetFilteredProvider().GetImage(); }
    // Asks for a render of the values and waits for it.
    bool Render(const CValueList& values) {
        // The wait is for IsReady alone, so a true result says nothing about which image a viewer
        // shows; the tests check that separately.
        providers->SetFilterValues(values);
        return WaitFor([&] { return providers->GetFilteredProvider().IsReady(); });
    }
    ShowingViewer& View(size_t i) { return *viewers.at(i); }

    xImage* source = nullptr;
    xImage* target = nullptr;
    CValueList session;
    std::unique_ptr<FilterQueue> queue;
    CViewerController viewerController;
    int32_t link = 0;
    std::vector<std::unique_ptr<ShowingViewer>> viewers;
    std::unique_ptr<DMViewerImageProviderController> providers;
};

TEST_F(ViewerImageProviderControllerTest, OneViewerShowsTheResultAndTheOriginalWhilePressed) {
    Make(1);
    ASSERT_NE(Original(), nullptr);
    // No result yet: the original, and pressing changes nothing.
    EXPECT_EQ(View(0).shown, Original());
    View(0).Press();
    EXPECT_EQ(View(0).shown, Original());
    View(0).Release();
    EXPECT_EQ(View(0).shown, Original());

    // The session's own values still render once the images are there.
    ASSERT_TRUE(Render(session));
    ASSERT_NE(Filtered(), nullptr);
    EXPECT_EQ(View(0).shown, Filtered());
    View(0).Press();
    EXPECT_EQ(View(0).shown, Original());
    View(0).Release();
    EXPECT_EQ(View(0).shown, Filtered());
    // The box goes when the result comes.
    ASSERT_FALSE(View(0).progress.empty());
    EXPECT_EQ(View(0).progress.back(), -1);
}

TEST_F(ViewerImageProviderControllerTest, WithTwoViewersTheFirstKeepsTheOriginal) {
    Make(2);
    EXPECT_EQ(View(0).shown, Original());
    EXPECT_EQ(View(1).shown, Original());  // until the result comes
    // The progress shows in the second viewer, with a repaint.
    providers->GetFilteredProvider().GetProgressCallback()(40);
    // The callback was called by hand, so 40 is the sole value recorded and no render was needed
    // to produce it.
    EXPECT_EQ(View(1).progress, std::vector<int>{40});
    EXPECT_EQ(View(1).repaints, 1);
    EXPECT_TRUE(View(0).progress.empty());

    ASSERT_TRUE(Render(With(session, 0, 40)));
    EXPECT_EQ(View(0).shown, Original());
    EXPECT_EQ(View(1).shown, Filtered());
    EXPECT_EQ(View(1).progress.back(), -1);
    // Pressing the original changes nothing; pressing the result compares.
    View(0).Press();
    EXPECT_EQ(View(0).shown, Original());
    // The first viewer is still held down at this point, and the second switches all the same.
    View(1).Press();
    EXPECT_EQ(View(1).shown, Original());
    View(1).Release();
    EXPECT_EQ(View(1).shown, Filtered());
}

TEST_F(ViewerImageProviderControllerTest, WithoutCompareOnPressPressingNeverSwitches) {
    Make(1);
    providers->SetCompareOnPress(false);
    ASSERT_TRUE(Render(session));
    View(0).Press();
    EXPECT_EQ(View(0).shown, Filtered());
    View(0).Release();
    EXPECT_EQ(View(0).shown, Filtered());
}

TEST_F(ViewerImageProviderControllerTest, WithoutSessionValuesTheResultIsNeverShown) {
    providers =
        std::make_unique<DMViewerImageProviderController>(nullptr, &viewerController, *queue);
    EXPECT_EQ(providers->GetFilteredLayer(), 0);
    viewers.push_back(std::make_unique<ShowingViewer>());
    ASSERT_TRUE(providers->AttachViewer(viewers.back().get(), link));
    providers->SetImages(source, target);
    ASSERT_TRUE(Render(session));
    // The render did finish and the filtered provider is ready; the viewer still stays on the
    // original and gets no progress value.
    EXPECT_EQ(View(0).shown, Original());
    EXPECT_TRUE(View(0).progress.empty());
}

TEST_F(ViewerImageProviderControllerTest, AttachRefusesWhatItCannotShow) {
    Make(1);
    ShowingViewer other;
    EXPECT_FALSE(providers->AttachViewer(nullptr, link));
    EXPECT_FALSE(providers->AttachViewer(&View(0), link));  // already registered
    // Without a viewer controller nothing attaches and nothing is shown.
    DMViewerImageProviderController alone(&session, nullptr, *queue);
    EXPECT_FALSE(alone.AttachViewer(&other, link));
    // With no viewer attached the layout has nothing to hand images to, so the recorded pointer
    // keeps its initial null.
    alone.ApplyLayout();
    EXPECT_EQ(other.shown, nullptr);
}

TEST_F(ViewerImageProviderControllerTest, CancelStopsTheJobBeforeItIsDelivered) {
    Make(1);
    providers->SetFilterValues(With(session, 0, 40));
    // An id of 0 stands for no current job, so this shows there was a job to cancel and that the
    // zeros below come from CancelFilter.
    ASSERT_NE(queue->GetCurrentId(), 0u);
    providers->CancelFilter();
    EXPECT_EQ(queue->GetCurrentId(), 0u);
    EXPECT_EQ(queue->GetPendingCount(), 0u);
    EXPECT_FALSE(providers->GetFilteredProvider().IsReady());
    // Equal values after the cancel ask for nothing new: the images did not change.
    providers->SetFilterValues(With(session, 0, 40));
    EXPECT_EQ(queue->GetCurrentId(), 0u);
}

}  // namespace
}  // namespace previewtest
