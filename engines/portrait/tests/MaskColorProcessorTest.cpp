#include "engines/portrait/MaskColorProcessor.h"

#include <gtest/gtest.h>

#include <memory>

#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/FilterDataTab.h"

namespace {

using qv::filter::xImage;

int32_t Bin(int32_t l, int32_t t, int32_t m) {
    return (l * 32 + t) * 32 + m;
}

// The hue the mask stage makes of a hue key: value x 7680 / 100 - 4608, wrapped.
int32_t MaskStageHue(int32_t key) {
    const int32_t h = key * 7680 / 100 - 4608;
    return h < 0 ? h + 65535 : h;
}

TEST(HistogramToColorRange, EmptyHistogram) {
    MASK_HSLL out;
    HistogramToColorRange(out, 0, SkinHistogram(kSkinHistogramBins, 0), 60, 2.0);
    const MASK_HSLL_RANGE& r = out.at(0);
    // Every bin weighs 0: the first 5000 in bin order span hue bins 0..4 and all saturation
    // and luminance bins: spread max(31, 31 / 2, 4 x 25600 / 19200) = 31, latitude
    // min(100, 62) = 62, + 38 / 4 = 71. Means 0: luminance (0 + 0.5) x 800 / 255 = 1.
    EXPECT_EQ(r.saturation, 0);
    EXPECT_EQ(r.luminance, 1);
    EXPECT_EQ(r.latitude, 71);
    EXPECT_EQ(r.hueFuzziness, 100);
    EXPECT_EQ(r.lumaFuzziness, 50);
    // Hue bin 0 holds hues 0..255: the key maps back to its centre, 62 x 76.8 - 4608 = 153.
    EXPECT_EQ(r.hue, 62);
}

TEST(HistogramToColorRange, OnePopulatedBin) {
    SkinHistogram histogram(kSkinHistogramBins, 0);
    histogram[Bin(1, 16, 20)] = 1000000;
    MASK_HSLL out;
    HistogramToColorRange(out, 3, histogram, 60, 2.0);
    const MASK_HSLL_RANGE& r = out.at(3);
    EXPECT_EQ(r.hue, 65);         // (256 + 128 + 4608) / 76.8 = 65.0: hue 384, bin 1's centre
    EXPECT_EQ(r.saturation, 50);  // 16 x 800 / 255 = 50.2
    EXPECT_EQ(r.luminance, 64);   // 20.5 x 800 / 255 = 64.3
    EXPECT_EQ(r.latitude, 71);    // the next 4999 bins in bin order span 0..31 again
    EXPECT_FALSE(out.count(0));
    MASK_HSLL untouched;
    HistogramToColorRange(untouched, 0, histogram, 0, 2.0);
    HistogramToColorRange(untouched, 0, histogram, 60, 0.0);
    EXPECT_TRUE(untouched.empty());
}

// The sampled hue comes back as the mask stage reads the key: inside the bin it came from.
TEST(HistogramToColorRange, HueKeyReturnsTheSampledBin) {
    for (int32_t l = 0; l < 32; ++l) {
        SkinHistogram histogram(kSkinHistogramBins, 0);
        histogram[Bin(l, 10, 20)] = 5000000;
        MASK_HSLL out;
        HistogramToColorRange(out, 0, histogram, 60, 2.0);
        const int32_t hue = MaskStageHue(out.at(0).hue);
        EXPECT_GE(hue, 256 * l) << l;
        EXPECT_LT(hue, 256 * l + 256) << l;
    }
}

class ColourSampling : public ::testing::Test {
protected:
    void SetUp() override {
        picture = std::make_unique<xImage>(device.get());
        ASSERT_TRUE(picture->Allocate(640, 480, 0x501, 0, nullptr, true, true, 32, true, false));
        for (int32_t y = 0; y < 480; ++y) {
            uint8_t* row = picture->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < 640; ++x) {
                const double dx = (x - 320) / 120.0, dy = (y - 240) / 160.0;
                const bool skin = dx * dx + dy * dy <= 1.0;
                // Skin (R, G, B) = (220, 170, 140): H = 7680 x 10922 / 20480 = 4095, bin 15.
                row[3 * x] = skin ? 140 : 200;
                row[3 * x + 1] = skin ? 170 : 80;
                row[3 * x + 2] = skin ? 220 : 40;
            }
        }
        tab.reset(VLFilterCreate(picture.get(), false));
        ASSERT_NE(tab, nullptr);
        faces[kWholeImageKey].region = {0, 0, 640, 480};
        faces[0].region = {200, 80, 440, 400};
        VLFilterSetFaces(tab.get(), &faces);
        VLFilterSetFaceFeatures(tab.get(), &features);
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{qv::parallel::CreateCpuDevice("pic", 2)};
    std::unique_ptr<xImage> picture;
    std::unique_ptr<FilterDataTab> tab;
    FaceMap faces;
    FaceFeatureData features;
};

TEST_F(ColourSampling, FaceHueComesBackWithinOneBin) {
    ASSERT_TRUE(VLFilterBuildColorMask(tab.get()));
    ASSERT_TRUE(tab->maskColors.count(0));
    ASSERT_TRUE(tab->maskColors.count(-1));
    const MASK_HSLL_RANGE& face = tab->maskColors.at(0).at(0);
    const int32_t hue = MaskStageHue(face.hue);
    EXPECT_NEAR(hue, 4095, 256) << face.hue;
    EXPECT_GE(face.latitude, 60);
    EXPECT_LE(face.latitude, 100);
    // The face record carries its colours, and the whole image takes the face's.
    EXPECT_EQ(faces.at(0).settings.at(0).hue, face.hue);
    EXPECT_EQ(tab->maskColors.at(-1).at(0).hue, face.hue);
    // The whole-image entry is not sampled when faces exist.
    EXPECT_TRUE(faces.at(-1).settings.empty());
}

TEST_F(ColourSampling, WholeImageOnlyAndFacesWithoutArea) {
    faces.erase(0);
    ASSERT_TRUE(VLFilterBuildColorMask(tab.get()));
    EXPECT_NEAR(MaskStageHue(tab->maskColors.at(-1).at(0).hue), 4095, 256);

    faces[5].region = {10, 10, 10, 40};  // no area: key -1 is not given its colours
    faces.erase(kWholeImageKey);
    ASSERT_TRUE(VLFilterBuildColorMask(tab.get()));
    EXPECT_TRUE(tab->maskColors.at(-1).empty());
    EXPECT_TRUE(tab->maskColors.count(5));

    EXPECT_FALSE(VLFilterBuildColorMask(nullptr));
    MaskColorProcessor stage(nullptr);
    StageInput input;
    StageOutput output;
    EXPECT_FALSE(stage.Process(&input, &output));  // no image
}

TEST(FaceMaskValueAt, MaskBytesAndAbsentMasks) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("m", 2));
    auto mask = std::make_shared<xImage>(device.get());
    ASSERT_TRUE(mask->Allocate(4, 3, 0x413, 0, nullptr, true, true, 32, true, false));
    mask->GetBuffer()->RowPointer(2)[3] = 77;
    FaceMask1Map masks;
    masks[0][1].image = mask;
    masks[1][1].image = std::make_shared<xImage>(device.get());  // no pixels
    EXPECT_EQ(FaceMaskValueAt(0, masks, 3, 2), 77);
    EXPECT_EQ(FaceMaskValueAt(0, masks, 4, 2), 0);  // outside
    EXPECT_EQ(FaceMaskValueAt(0, masks, -1, 0), 0);
    EXPECT_EQ(FaceMaskValueAt(1, masks, 0, 0), 0);  // without pixels
    EXPECT_EQ(FaceMaskValueAt(9, masks, 0, 0), 0);  // no masks
}

}  // namespace
