/*
 * Checks that a preview can run on a reduced copy of the picture. The first two tests feed
 * hand-made face boxes, masks and points to the scaling functions and compare the results with
 * worked numbers. The fixture's tests then use the test portrait: one builds and releases a
 * reduced run directly, the other compares previews made at full and at shown size. Both prepare
 * the function first, because the working image, faces and features come from it, and both stop it
 * before their local photo goes away.
 */
#include "products/portrait/ReducedPortraitRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"
#include "foundation/FourCC.h"
#include "products/portrait/tests/PortraitApplication.h"

namespace {

using qv::filter::xImage;
using ui::image::ReducedSize;
using velisse::ScaleFaceFeatures;
using velisse::ScaleFaces;

constexpr int32_t kMaskFormat = 0x413;

// The two factors differ, so an edge scaled by the wrong axis gives a wrong number. The second
// region reaches past the picture on the left and right, so both limits of the copy are exercised.
TEST(ScaleFacesTest, EdgesAreScaledRoundedAndHeldInsideTheCopy) {
    FaceMap faces;
    faces[kWholeImageKey].box = {0, 0, 1000, 800};
    faces[kWholeImageKey].region = {0, 0, 1000, 800};
    FaceRecord& face = faces[0];
    face.box = {101, 203, 499, 601};
    face.region = {-7, 3, 1003, 799};
    face.tone = 1.5f;
    face.angle = 12.0f;
    // Across 0.4 (1000 -> 400), down 0.375 (800 -> 300).
    const FaceMap scaled = ScaleFaces(faces, 0.4, 0.375, 400, 300);
    // Stops the test here if an entry was lost, since the lookups below throw on a missing key.
    ASSERT_EQ(scaled.size(), 2u);
    // The whole picture stays the whole copy.
    EXPECT_EQ(scaled.at(kWholeImageKey).box, (FaceRect{0, 0, 400, 300}));
    EXPECT_EQ(scaled.at(kWholeImageKey).region, (FaceRect{0, 0, 400, 300}));
    // 101 x 0.4 = 40.4 -> 40, 203 x 0.375 = 76.125 -> 76, 499 x 0.4 = 199.6 -> 200,
    // 601 x 0.375 = 225.375 -> 225.
    EXPECT_EQ(scaled.at(0).box, (FaceRect{40, 76, 200, 225}));
    // -7 x 0.4 = -2.8 -> -3, held at 0; 3 x 0.375 = 1.125 -> 1; 1003 x 0.4 = 401.2 -> 401,
    // held at 400; 799 x 0.375 = 299.625 -> 300.
    EXPECT_EQ(scaled.at(0).region, (FaceRect{0, 1, 400, 300}));
    // Tone and angle are not lengths: they pass through unchanged, even though the two axes shrink
    // by different factors.
    EXPECT_EQ(scaled.at(0).tone, 1.5f);
    EXPECT_EQ(scaled.at(0).angle, 12.0f);
}

// The two boxes cover 4 and 6 pixels, so each mean has to be divided by its own box's count; one
// shared divisor would fail one of the two samples.
TEST(ScaleFaceFeaturesTest, MasksShrinkByBoxMeansAndPointsScale) {
    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("cpu")};
    // A 5 x 2 mask: row 0 = 0, 100, 200, 50, 7; row 1 = 10, 110, 210, 60, 17.
    std::shared_ptr<xImage> mask(qv::filter::xImageBuilder()
                                     .SetDevice(device.get())
                                     .SetWidth(5)
                                     .SetHeight(2)
                                     .SetFormat(kMaskFormat)
                                     .Build());
    ASSERT_NE(mask, nullptr);
    const uint8_t rows[2][5] = {{0, 100, 200, 50, 7}, {10, 110, 210, 60, 17}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            mask->GetBuffer()->RowPointer(y)[x] = rows[y][x];
    FaceFeatureData features;
    FaceMaskEntry& entry = features[0][6];
    entry.image = mask;
    entry.pointsA = {{10, 20}, {-5, 3}};
    entry.cropped = 1;
    entry.gain = 0.25f;
    // This entry has an image object, not a null pointer, but the image was given no size, so
    // there is nothing to average.
    FaceMaskEntry& empty = features[-1][13];
    empty.image = std::make_shared<xImage>(device.get());

    // 0.4 across: 5 -> 2 columns, boxes [0, 2) and [2, 5); 0.5 down: 2 -> 1 row.
    const FaceFeatureData scaled = ScaleFaceFeatures(features, 0.4, 0.5);
    const FaceMaskEntry& small = scaled.at(0).at(6);
    ASSERT_NE(small.image, nullptr);
    ASSERT_EQ(small.image->GetWidth(), 2u);
    ASSERT_EQ(small.image->GetHeight(), 1u);
    // (0 + 100 + 10 + 110) / 4 = 55; (200 + 50 + 7 + 210 + 60 + 17) / 6 = 90.67 -> 91.
    EXPECT_EQ(small.image->GetBuffer()->RowPointer(0)[0], 55);
    EXPECT_EQ(small.image->GetBuffer()->RowPointer(0)[1], 91);
    // 10 x 0.4 = 4, 20 x 0.5 = 10; -5 x 0.4 = -2, 3 x 0.5 = 1.5 -> 2.
    EXPECT_EQ(small.pointsA, (FacePointList{{4, 10}, {-2, 2}}));
    EXPECT_EQ(small.cropped, 1);
    EXPECT_EQ(small.gain, 0.25f);
    // Copying a feature map copies shared pointers, so shrinking a mask in place would also change
    // the caller's. The reduced mask has to be a new image.
    EXPECT_EQ(features.at(0).at(6).image->GetWidth(), 5u) << "the full-size mask is kept";
    // A mask without pixels stays as it was.
    EXPECT_EQ(scaled.at(-1).at(13).image, features.at(-1).at(13).image);
}

// Both helpers below measure three-byte pixels, and return 0 for a rectangle that holds no pixels
// to count.
class ReducedPortraitPreview : public vlproduct::PortraitApplicationTest {
protected:
    // Posts a preview run and waits for its result (generously: the machine may be loaded).
    const xImage* RunPreview() {
        if (!function->RunPreviewFilter(nullptr))
            return nullptr;
        // The steady clock keeps the deadline right even if the system time is changed during the
        // wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!function->IsPreviewDone() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Asks once more after the loop, so a run that finishes just as the time expires still
        // counts. A null result means the run was refused or timed out, which callers must check.
        return function->IsPreviewDone() ? function->GetPreviewResult() : nullptr;
    }
    // Mean absolute Laplacian of the green samples over the rectangle: how much fine
    // texture it holds.
    static double Texture(const xImage& image, const FaceRect& r) {
        double sum = 0;
        uint64_t count = 0;
        // The rectangle is inset by one pixel, so the four neighbours read stay within it. A flat
        // area gives 0; a lone pixel 10 levels brighter adds 40 at itself and 10 at each of its
        // four neighbours.
        for (int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
            const uint8_t* above = image.GetBuffer()->RowPointer(y - 1);
            const uint8_t* row = image.GetBuffer()->RowPointer(y);
            const uint8_t* below = image.GetBuffer()->RowPointer(y + 1);
            for (int32_t x = r.left + 1; x < r.right - 1; ++x, ++count) {
                const int32_t i = x * 3 + 1;
                sum += std::abs(4 * row[i] - row[i - 3] - row[i + 3] - above[i] - below[i]);
            }
        }
        return count ? sum / static_cast<double>(count) : 0;
    }
    // The mean of one channel over the rectangle.
    static double MeanSample(const xImage& image, const FaceRect& r, int channel) {
        double sum = 0;
        uint64_t count = 0;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const uint8_t* row = image.GetBuffer()->RowPointer(y);
            for (int32_t x = r.left; x < r.right; ++x, ++count)
                sum += row[x * 3 + channel];
        }
        return count ? sum / static_cast<double>(count) : 0;
    }
};

TEST_F(ReducedPortraitPreview, ACopyIsMadeOnlySmallerAndLargeEnoughForTheEngine) {
    std::unique_ptr<xImage> photo = LoadPortrait(1);  // 512 x 512
    ASSERT_NE(photo, nullptr);
    application.source = photo.get();
    function->PrepareRun();
    ASSERT_NE(function->GetImage(), nullptr);
    velisse::ReducedPortraitRun run;
    const MaskColorMap colours;
    // The refused sizes are the image's own, one smaller in height only, an empty one, and one a
    // pixel short of the 320 accepted as a height below.
    for (const ReducedSize refused :
         {ReducedSize{512, 512}, ReducedSize{512, 400}, ReducedSize{0, 0}, ReducedSize{319, 319}}) {
        EXPECT_FALSE(run.Make(*function->GetImage(), refused, function->GetFaces(),
                              function->GetFeatures(), colours))
            << refused.width << " x " << refused.height;
        // A refusal must leave no half-built run behind, as the same object is tried again with
        // the next size.
        EXPECT_FALSE(run.IsMade());
    }
    // The picture is square but this copy is not: the factors are 400 / 512 = 0.78125 across and
    // 320 / 512 = 0.625 down.
    ASSERT_TRUE(run.Make(*function->GetImage(), {400, 320}, function->GetFaces(),
                         function->GetFeatures(), colours));
    EXPECT_TRUE(run.HasSize({400, 320}));
    EXPECT_FALSE(run.HasSize({400, 321}));
    const FilterDataTab* engine = run.GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->source->GetWidth(), 400u);
    EXPECT_EQ(engine->fullPicture.width, 512u);
    EXPECT_EQ(engine->fullPicture.height, 512u);
    // Compares addresses, not contents: the engine refers to the function's own full-size faces,
    // so that map must stay alive while the engine uses it. The scaled faces are a separate map,
    // checked below.
    EXPECT_EQ(engine->fullPicture.faces, &function->GetFaces());
    // The reduction is taken from the widths, 0.78125; the heights would give 0.625.
    EXPECT_DOUBLE_EQ(engine->fullPicture.reduction, 400.0 / 512.0);
    ASSERT_NE(engine->faces, nullptr);
    EXPECT_EQ(engine->faces->size(), function->GetFaces().size());
    ASSERT_NE(run.GetTarget(), nullptr);
    EXPECT_EQ(run.GetTarget()->GetHeight(), 320u);
    run.Release();
    EXPECT_FALSE(run.IsMade());
    // The photo is a local that dies at the end of this body, before the fixture's teardown. The
    // function is stopped first, then the application's plain pointer to the photo is cleared.
    function->StopFilter();
    application.source = nullptr;
}

// Below 100 % the preview runs on the working image reduced to the size shown, with the
// faces found on the full picture scaled to it, and looks like the full-size run reduced to
// that size: the face smoothed, its tones those of the full run.
TEST_F(ReducedPortraitPreview, LooksLikeTheFullSizeRunShownAtThatSize) {
    std::unique_ptr<xImage> photo = LoadPortrait(3);  // 1536 x 1536
    ASSERT_NE(photo, nullptr);
    application.source = photo.get();
    ASSERT_TRUE(application.GetSession()->ApplyPreset(qv::FourCC("setE")));
    function->PrepareRun();
    ASSERT_NE(function->GetImage(), nullptr);
    FaceRect box;
    for (const auto& [key, face] : function->GetFaces())
        if (key != kWholeImageKey)
            box = face.box;
    ASSERT_GT(box.right - box.left, 300) << "the portrait's face is found";

    // No shown size is set yet, so this run works at full size and serves as the reference.
    const xImage* full = RunPreview();
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->GetWidth(), 1536u);
    constexpr ReducedSize kShown{614, 614};  // 40 %
    // The reference and the untouched source are reduced by the same routine, so the reduction's
    // own loss of texture affects both alike. The copies are made before the next preview run, so
    // the comparison doesn't depend on the first result's pixels remaining.
    ui::image::ReducedImages fullShown = ui::image::MakeReducedImagesOfSize(*full, kShown);
    ui::image::ReducedImages sourceShown =
        ui::image::MakeReducedImagesOfSize(*function->GetImage(), kShown);
    ASSERT_NE(fullShown.source, nullptr);
    ASSERT_NE(sourceShown.source, nullptr);

    function->SetPreviewShownSize(kShown.width, kShown.height);
    const xImage* preview = RunPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->GetWidth(), kShown.width);
    ASSERT_EQ(preview->GetHeight(), kShown.height);
    const double s = 614.0 / 1536.0;
    // The casts drop the fraction: an edge at 500 becomes 199.87, then 199. That is precise enough
    // here, because the same rectangle is measured in all three images.
    const FaceRect shownBox{static_cast<int32_t>(box.left * s), static_cast<int32_t>(box.top * s),
                            static_cast<int32_t>(box.right * s),
                            static_cast<int32_t>(box.bottom * s)};
    // The engine never smooths a pyramid's finest level, which at 40 % holds detail the
    // full-size run smooths on its second level: the preview keeps more of the finest
    // texture, but takes a good share of it away and keeps the tones.
    const double sourceTexture = Texture(*sourceShown.source, shownBox);
    const double fullTexture = Texture(*fullShown.source, shownBox);
    const double previewTexture = Texture(*preview, shownBox);
    // Without a clear drop in the full run, the limit below would sit almost at the source's own
    // texture and prove little.
    ASSERT_LT(fullTexture, sourceTexture * 0.9) << "the full run smooths the face";
    // The preview must remove over a quarter of what the full run removes. With a source texture
    // of 10 and a full run of 6, it has to fall below 10 - 0.25 x 4 = 9.
    EXPECT_LT(previewTexture, sourceTexture - 0.25 * (sourceTexture - fullTexture))
        << "texture " << sourceTexture << ": full run " << fullTexture << ", preview "
        << previewTexture;
    // Channels are compared one by one, so a colour shift that leaves the overall brightness alone
    // is caught too.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(MeanSample(*preview, shownBox, c), MeanSample(*fullShown.source, shownBox, c),
                    1.0)
            << "channel " << c;

    // Back at the working image's size the preview runs on it again.
    function->SetPreviewShownSize(0, 0);
    // A shown size of 0 x 0 lifts the reduction; a reduced copy still in use would show here as a
    // width of 614.
    const xImage* again = RunPreview();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetWidth(), 1536u);
    function->StopFilter();
    application.source = nullptr;
}

}  // namespace
