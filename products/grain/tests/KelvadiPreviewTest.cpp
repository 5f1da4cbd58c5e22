/*
 * Drives the film grain preview on a small generated picture and checks when a filter job is
 * queued, replaced by nothing, or cancelled. Images are handed over first with
 * UpdatePreviewImages, then UpdatePreview compares the session values and queues a job. Results
 * arrive through the UI loop, so a test has to pump that loop before it can see a filtered image.
 */
#include "products/grain/KelvadiPreview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "compute/xBuffer.h"
#include "foundation/FourCC.h"
#include "platform/loop/UiLoop.h"
#include "platform/loop/tests/PumpUntil.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

using qv::FourCC;
using qv::filter::xImage;

constexpr int32_t kWidth = 96, kHeight = 64;

class KelvadiPreviewTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureHeadlessApplication());
        FilmGrainApplicationTest::SetUp();
        // The value peaks at 95 * 2 + 63 = 253, so the grey ramp never wraps at this size.
        picture = OpenPicture(kWidth, kHeight, [](int32_t x, int32_t y, uint8_t* pixel) {
            std::memset(pixel, (x * 2 + y) & 0xFF, 3);
        });
        ASSERT_NE(picture, nullptr);
        preview = std::make_unique<kelvadi::KelvadiPreview>();
    }
    void TearDown() override {
        // The preview goes first, while the images it was given still exist. The picture outlives
        // this method as a fixture member, so the application's pointer is cleared before it is
        // freed.
        preview.reset();
        application.source = nullptr;
    }
    bool Delivered() {
        return qv::platform::test::PumpUntil(
            [&] { return preview->GetFilteredProvider().IsReady(); }, std::chrono::seconds(60));
    }

    std::unique_ptr<xImage> picture;
    std::unique_ptr<kelvadi::KelvadiPreview> preview;
};

TEST_F(KelvadiPreviewTest, AChangeOfTheSessionValuesQueuesOnePreviewJob) {
    ASSERT_TRUE(preview->UpdatePreviewImages(*function));
    FilterImageProvider& filtered = preview->GetFilteredProvider();
    EXPECT_EQ(filtered.GetSource(), function->GetImage());
    EXPECT_EQ(filtered.GetTarget(), function->GetPreviewTargetImage());
    // The unfiltered image is there at once, at the working image's size.
    ASSERT_TRUE(preview->GetUnfilteredProvider().IsReady());
    EXPECT_EQ(preview->GetUnfilteredProvider().GetImage()->width, kWidth);

    EXPECT_TRUE(preview->UpdatePreview(Values()));
    const uint64_t first = filtered.GetJobId();
    EXPECT_EQ(preview->GetQueue().GetCurrentId(), first);
    EXPECT_TRUE(preview->GetQueue().IsRunning());
    ASSERT_TRUE(Delivered());

    // The same values again: no job. A changed value: exactly one.
    EXPECT_FALSE(preview->UpdatePreview(Values()));
    const int32_t grain = Values().GetValue(FourCC("kdGd"));
    // Raising the value could have no effect at the end of its range, hence the assertion that it
    // really moved.
    Values().SetRawValue(FourCC("kdGd"), grain + 1);
    ASSERT_NE(Values().GetValue(FourCC("kdGd")), grain);
    EXPECT_TRUE(preview->UpdatePreview(Values()));
    // Consecutive ids show that the refused call above used none up.
    EXPECT_EQ(filtered.GetJobId(), first + 1);
    EXPECT_EQ(preview->GetQueue().GetPendingCount(), 0u);
    EXPECT_FALSE(filtered.IsReady());
    ASSERT_TRUE(Delivered());
}

TEST_F(KelvadiPreviewTest, TheFinalRenderTargetsTheWorkingImageAndNoImagesChangeNothing) {
    function->SetFinal(true);
    ASSERT_TRUE(preview->UpdatePreviewImages(*function));
    EXPECT_EQ(preview->GetFilteredProvider().GetTarget(), function->GetImage());
    function->ReleaseImages();
    EXPECT_FALSE(preview->UpdatePreviewImages(*function));
    EXPECT_NE(preview->GetFilteredProvider().GetSource(), nullptr);  // unchanged
    preview->SetImages(nullptr, nullptr);
}

TEST_F(KelvadiPreviewTest, CancellingTheFilterDropsItsJob) {
    ASSERT_TRUE(preview->UpdatePreviewImages(*function));
    preview->UpdatePreview(Values());
    preview->CancelFilter();
    EXPECT_FALSE(preview->GetQueue().IsRunning());
    // Time for a late delivery to come through the loop; without it the image would be unready
    // simply because nothing had been pumped.
    qv::platform::test::PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(preview->GetFilteredProvider().IsReady());
}

}  // namespace
