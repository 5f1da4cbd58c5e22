#include "products/grain/PreviewCrop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "compute/xBuffer.h"
#include "foundation/FourCC.h"
#include "platform/loop/UiLoop.h"
#include "platform/loop/tests/PumpUntil.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "ui/viewer/FilterImageProvider.h"
#include "ui/viewer/FilterQueue.h"

namespace {

using kelvadi::PreviewCrop;
using qv::FourCC;
using qv::filter::xImage;
using Rect = PreviewCrop::Rect;

bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The visible rectangle grown by 64 pixels, its top left corner moved back to a multiple of
// 1024 and its right and bottom edges on to a multiple of 512, all within the image.
TEST(PreviewCropPart, GrowsTheVisibleRectangleFromAGrainPlaneCorner) {
    const struct {
        Rect visible;
        uint64_t width, height;
        Rect part;
    } cases[] = {
        {{1100, 50, 1300, 250}, 2800, 300, {1024, 0, 1536, 300}},
        {{10, 10, 100, 100}, 2800, 300, {0, 0, 512, 300}},
        // 2036 lies in the plane that starts at 1024.
        {{2100, 2100, 2200, 2200}, 4000, 3000, {1024, 1024, 2560, 2560}},
        // 1088 - 64 = 1024 is a plane corner itself.
        {{1088, 2048, 1500, 2900}, 4000, 3000, {1024, 1024, 2048, 3000}},
        // A view larger than the image (the image centred in it) covers all of it.
        {{-300, -200, 4300, 3200}, 4000, 3000, {0, 0, 4000, 3000}},
        // Nothing of the image shows.
        {{5000, 0, 6000, 100}, 4000, 3000, {}},
        {{100, 100, 100, 400}, 4000, 3000, {}},
    };
    for (const auto& c : cases) {
        const Rect part = PreviewCrop::PartFor(c.visible, c.width, c.height);
        EXPECT_TRUE(part == c.part) << c.visible.left << "," << c.visible.top << " -> " << part.left
                                    << "," << part.top << "," << part.right << "," << part.bottom;
    }
}

class PreviewCropTest : public kdproduct::FilmGrainApplicationTest {
protected:
    // Wide enough that a part starts at the second grain plane, and on "35mm" wide enough
    // that automatic resolution gives the whole image 1900 where a part gets 1800.
    static constexpr int32_t kWidth = 2800, kHeight = 300;

    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureHeadlessApplication());
        FilmGrainApplicationTest::SetUp();
        picture = OpenPicture(kWidth, kHeight, [](int32_t x, int32_t y, uint8_t* pixel) {
            pixel[0] = static_cast<uint8_t>(x * 7 + y);
            pixel[1] = static_cast<uint8_t>(x + y * 3);
            pixel[2] = static_cast<uint8_t>((x ^ y) * 5);
        });
        ASSERT_NE(picture, nullptr);
        source = function->GetImage();
        target = function->GetPreviewTargetImage();
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
    }
    void TearDown() override { application.source = nullptr; }

    // The preview image the provider shows once its job for the values is delivered.
    const PreviewImage* Render(FilterImageProvider& provider, const CValueList& values) {
        provider.SetParameters(&values);
        const bool delivered = qv::platform::test::PumpUntil([&] { return provider.IsReady(); },
                                                             std::chrono::seconds(60));
        return delivered ? provider.GetImage() : nullptr;
    }

    static const uint8_t* PixelAt(const PreviewImage& image, int32_t x, int32_t y) {
        for (int32_t i = 0; i < image.TileCount(); ++i) {
            const ui::image::CImageTile* tile = image.GetTile(i);
            if (x >= tile->left && x < tile->right && y >= tile->top && y < tile->bottom)
                return tile->pixels + int64_t{y - tile->top} * tile->GetRowBytes() +
                       int64_t{x - tile->left} * tile->GetPixelBytes();
        }
        return nullptr;
    }

    // Pixels of the rectangle in which the two images differ, and how many were compared.
    static int64_t Differences(const PreviewImage& a, const PreviewImage& b, const Rect& r) {
        int64_t differ = 0;
        for (int32_t y = static_cast<int32_t>(r.top); y < r.bottom; ++y)
            for (int32_t x = static_cast<int32_t>(r.left); x < r.right; ++x) {
                const uint8_t* p = PixelAt(a, x, y);
                const uint8_t* q = PixelAt(b, x, y);
                if (p == nullptr || q == nullptr || std::memcmp(p, q, 3) != 0)
                    ++differ;
            }
        return differ;
    }

    static const uint8_t* SourcePixel(const xImage& image, int32_t x, int32_t y) {
        return image.GetBuffer()->RowPointer(y) + 3 * x;
    }

    std::unique_ptr<xImage> picture;
    xImage* source = nullptr;  // the function object's working image
    xImage* target = nullptr;
    FilterQueue queue{kelvadi::FilmGrainEngineKeys()};
};

// The part renders the pixels a run on the whole image gives where the pane shows them, with
// the grain and the blur read around them; elsewhere the preview image keeps the image as
// loaded. With automatic resolution the part gets the whole image's resolution and blur.
TEST_F(PreviewCropTest, APartRendersTheWholeImagesPixelsWhereTheyShow) {
    const struct {
        const char* name;
        int32_t autoResolution, blur;
    } cases[] = {{"automatic resolution", 1, 0}, {"blur 200", 0, 200}};
    const Rect visible{1100, 50, 1300, 250};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CValueList values;
        values.AssignValues(Values());
        values.SetRawValue(FourCC("kdAr"), c.autoResolution);
        values.SetRawValue(FourCC("kdFf"), 0);  // 35mm
        values.SetRawValue(FourCC("kdBl"), c.blur);
        values.SetRawValue(FourCC("stvK"), 60);
        values.SetRawValue(FourCC("stvL"), 40);
        values.SetRawValue(FourCC("kdBs"), 30);

        FilterImageProvider whole(&queue);
        whole.SetImages(source, target);
        const PreviewImage* expected = Render(whole, values);
        ASSERT_NE(expected, nullptr);

        PreviewCrop crop;
        crop.SetImage(source);
        ASSERT_TRUE(crop.Follow(visible));
        EXPECT_FALSE(crop.Follow(visible));  // the part held covers it
        // So it does 100 pixels further right, within its step.
        EXPECT_FALSE(crop.Follow({visible.left + 100, 50, visible.right + 100, 250}));
        ASSERT_TRUE(crop.GetPart() == (Rect{1024, 0, 1536, 300}));
        FilterImageProvider part(&queue);
        part.SetImages(crop.GetSource(), crop.GetTarget());
        part.SetPlacement(source, 1024, 0);
        CValueList adjusted;
        crop.AdjustValues(values, adjusted);
        const PreviewImage* shown = Render(part, adjusted);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->width, kWidth);
        ASSERT_EQ(shown->height, kHeight);

        EXPECT_EQ(Differences(*shown, *expected, visible), 0);
        // The filter changed these pixels, so the comparison means something.
        EXPECT_NE(std::memcmp(PixelAt(*shown, 1200, 100), SourcePixel(*source, 1200, 100), 3), 0);
        // Outside the part the image as loaded.
        EXPECT_EQ(std::memcmp(PixelAt(*shown, 500, 100), SourcePixel(*source, 500, 100), 3), 0);
        EXPECT_EQ(std::memcmp(PixelAt(*shown, 1536, 299), SourcePixel(*source, 1536, 299), 3), 0);
    }
}

// Automatic resolution on: the part is sent with it off and the whole image's resolution and
// blur; off, or without a part, the values go as they are.
TEST_F(PreviewCropTest, AutomaticResolutionIsTheWholeImages) {
    CValueList values;
    values.AssignValues(Values());
    values.SetRawValue(FourCC("kdAr"), 1);
    values.SetRawValue(FourCC("kdFf"), 0);
    values.SetRawValue(FourCC("kdGd"), 1);
    values.SetRawValue(FourCC("stvK"), 60);
    values.SetRawValue(FourCC("kdRs"), 1800);
    values.SetRawValue(FourCC("kdBl"), 5);
    PreviewCrop crop;
    crop.SetImage(source);
    CValueList adjusted;
    crop.AdjustValues(values, adjusted);  // no part yet
    EXPECT_EQ(adjusted.GetLevelValue(-1, FourCC("kdAr")), 1);
    EXPECT_EQ(adjusted.GetLevelValue(-1, FourCC("kdBl")), 5);

    ASSERT_TRUE(crop.Follow({1100, 50, 1300, 250}));
    crop.AdjustValues(values, adjusted);
    // 2800 / (36 / 25.4) = 1975.5: 1900; blur 60 x (7 x 1900 / 180) / (100 x 1.2) = 36.9.
    EXPECT_EQ(adjusted.GetLevelValue(-1, FourCC("kdAr")), 0);
    EXPECT_EQ(adjusted.GetLevelValue(-1, FourCC("kdRs")), 1900);
    EXPECT_EQ(adjusted.GetLevelValue(-1, FourCC("kdBl")), 36);
    EXPECT_EQ(values.GetLevelValue(-1, FourCC("kdAr")), 1);  // the given list is untouched

    values.SetRawValue(FourCC("kdAr"), 0);
    crop.AdjustValues(values, adjusted);
    EXPECT_EQ(adjusted.GetLevelValue(-1, FourCC("kdRs")), 1800);
    EXPECT_EQ(adjusted.GetLevelValue(-1, FourCC("kdBl")), 5);
}

}  // namespace
