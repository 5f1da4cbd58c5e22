/*
 * Follows an image from source to preview along two routes: one provider makes its tiles directly
 * from the source, the other sends the source through a FilterQueue into a target image. The
 * filtering provider holds its result back until the queued job is delivered, so its tests pump
 * the loop until it is ready. The fixture's queue, images and change counter are shared by both
 * the provider and the test bodies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/viewer/FilterImageProvider.h"
#include "ui/viewer/PyramidImageProvider.h"
#include "ui/viewer/tests/PreviewTestSupport.h"

namespace previewtest {
namespace {

class ImageProvidersTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        source = NewPicture(1600, 40, kRgb8);  // two preview tiles across
        target = NewImage(1600, 40, kRgb8);
        values = DefaultValues();
        queue = std::make_unique<FilterQueue>(EngineKeys());
        filtered = std::make_unique<FilterImageProvider>(queue.get());
        // Giving the filtering provider its images reports no change, so the counter is still 0
        // when a test starts and then counts deliveries.
        filtered->SetChangedCallback([this] { ++changes; });
        filtered->SetImages(source, target);
    }
    void TearDown() override {
        // The provider works through a raw pointer to the queue and withdraws its job when
        // destroyed, so it has to go while the queue still exists.
        filtered.reset();
        queue.reset();
        PreviewFixture::TearDown();
    }
    bool Delivered() { return filtered->IsReady(); }

    xImage* source = nullptr;
    xImage* target = nullptr;
    CValueList values;
    std::unique_ptr<FilterQueue> queue;
    std::unique_ptr<FilterImageProvider> filtered;
    int changes = 0;
};

TEST_F(ImageProvidersTest, TheUnfilteredProviderShowsTheSourceAndReportsOnlyWhatItMade) {
    PyramidImageProvider unfiltered;
    int made = 0;
    unfiltered.SetChangedCallback([&] { ++made; });
    EXPECT_FALSE(unfiltered.IsReady());
    unfiltered.SetImages(source, nullptr);
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(unfiltered.IsReady());
    PreviewImage* image = unfiltered.GetImage();
    EXPECT_EQ(image->width, 1600);
    EXPECT_EQ(image->height, 40);
    EXPECT_EQ(image->TileCount(), 2);
    EXPECT_TRUE(unfiltered.Update());  // the tiles are reused
    EXPECT_EQ(unfiltered.GetImage(), image);
    // Without a source nothing can be made: no image is left and no change is reported.
    unfiltered.SetImages(nullptr, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(unfiltered.IsReady());
    EXPECT_EQ(unfiltered.GetImage(), nullptr);
    EXPECT_FALSE(unfiltered.Update());
}

TEST_F(ImageProvidersTest, TheFirstValuesStartAJobAndEqualOnesStartNone) {
    EXPECT_TRUE(filtered->SetParameters(&values));
    const uint64_t job = filtered->GetJobId();
    EXPECT_NE(job, 0u);
    EXPECT_EQ(filtered->GetImage(), nullptr);
    EXPECT_FALSE(filtered->SetParameters(&values));
    EXPECT_EQ(filtered->GetJobId(), job);
    ASSERT_TRUE(WaitFor([&] { return Delivered(); }));
    EXPECT_EQ(changes, 1);
    ASSERT_NE(filtered->GetImage(), nullptr);
    EXPECT_EQ(filtered->GetImage()->width, 1600);
}

TEST_F(ImageProvidersTest, AValueChangeHidesTheOldResultUntilItsJobIsDelivered) {
    filtered->SetParameters(&values);
    ASSERT_TRUE(WaitFor([&] { return Delivered(); }));
    const CValueList changed = With(values, 0, 40);
    EXPECT_TRUE(filtered->SetParameters(&changed));
    EXPECT_EQ(filtered->GetImage(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Delivered(); }));
    // One report for each delivery: hiding the first result when the value changed was not
    // reported.
    EXPECT_EQ(changes, 2);
}

TEST_F(ImageProvidersTest, AKeyNewToTheValuesStartsAJob) {
    CValueList fewer = values;
    // The two lists differ only in whether the last key is present, so the added key alone must
    // start the second job.
    fewer.entries.pop_back();
    filtered->SetParameters(&fewer);
    ASSERT_TRUE(WaitFor([&] { return Delivered(); }));
    EXPECT_TRUE(filtered->SetParameters(&values));
    EXPECT_FALSE(filtered->IsReady());
    ASSERT_TRUE(WaitFor([&] { return Delivered(); }));
}

TEST_F(ImageProvidersTest, NewImagesCancelTheJobAndStartNothing) {
    filtered->SetParameters(&values);
    // Even the same two pointers count as new images: the running job is cancelled and the result
    // dropped.
    filtered->SetImages(source, target);
    EXPECT_FALSE(queue->IsRunning());
    EXPECT_EQ(queue->GetPendingCount(), 0u);
    EXPECT_FALSE(filtered->IsReady());
    EXPECT_EQ(filtered->GetImage(), nullptr);
    // Update queues the stored values again.
    EXPECT_TRUE(filtered->Update());
    ASSERT_TRUE(WaitFor([&] { return Delivered(); }));
}

TEST_F(ImageProvidersTest, WithoutATargetNoJobIsQueued) {
    filtered->SetImages(source, nullptr);
    // The return value tells that the values were new, not that a job exists; the job id of 0
    // shows that none was queued.
    EXPECT_TRUE(filtered->SetParameters(&values));  // asked for, but nothing can run
    EXPECT_EQ(filtered->GetJobId(), 0u);
    EXPECT_FALSE(filtered->Update());
    EXPECT_FALSE(queue->IsRunning());
}

TEST_F(ImageProvidersTest, ProgressIsPassedOnAndAGoneProviderIsNeverCalledBack) {
    std::vector<int> progress;
    filtered->SetProgressCallback([&](int p) { progress.push_back(p); });
    filtered->SetParameters(&values);
    ASSERT_TRUE(WaitFor([&] { return Delivered(); }));
    EXPECT_FALSE(progress.empty());
    // A provider destroyed with its job queued takes the job with it.
    auto other = std::make_unique<FilterImageProvider>(queue.get());
    other->SetImages(source, target);
    // The value must differ from the delivered one. The queue answers a request equal to its last
    // delivery inside AddRequest, which would leave no running job for the provider to take along.
    const CValueList changed = With(values, 0, 60);
    other->SetParameters(&changed);
    other.reset();
    EXPECT_FALSE(queue->IsRunning());
    // Gives any callback still waiting in the loop time to run; one that reached the destroyed
    // provider would touch freed memory.
    qv::platform::test::PumpFor(std::chrono::milliseconds(40));
}

}  // namespace
}  // namespace previewtest
