/*
 * Checks the engine object through its free functions, on pictures of one colour. The fixture's
 * Create builds the picture, makes the engine object from it and points the shared object registry
 * at that object's device; the tests then call the functions on the object and read its fields
 * directly. Some calls depend on earlier ones: the detection image needs the pyramid, and the
 * light curves need a face map with entries. Expected pixels and curve values are worked out by
 * hand from the integer and tanh formulas.
 */
#include "engines/portrait/FilterDataTab.h"

#include <gtest/gtest.h>

#include <memory>

#include "compute/CVLPyramid.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/tests/PortraitImageFixture.h"

namespace {

using qv::filter::xImage;

class EngineObject : public ::testing::Test {
protected:
    // The registry was given this tab's device and outlasts the test, so it must drop its objects
    // and the device before the tab goes.
    void TearDown() override {
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
        tab.reset();
    }

    // Returns null when the engine refuses the picture; the registry's device is then left as it
    // was.
    FilterDataTab* Create(uint64_t w, uint64_t h, bool deep = false) {
        image = picture.Uniform(w, h, 40, 120, 200);
        tab.reset(VLFilterCreate(image, deep));
        if (tab != nullptr) {
            GetObjectRegistry().SetDevice(tab->device);
        }
        return tab.get();
    }

    // The engine object's source aliases these pixels, so picture must outlive tab.
    vl::test::SourcePicture picture;
    xImage* image = nullptr;
    std::unique_ptr<FilterDataTab> tab;
};

// 320 itself is accepted. Each refused size has one side of 319 and the other well above the
// limit, so both sides are shown to be checked.
TEST_F(EngineObject, PicturesUnder320PixelsOnASideAreRefused) {
    EXPECT_EQ(VLFilterCreate(nullptr, false), nullptr);
    EXPECT_EQ(Create(319, 1000), nullptr);
    EXPECT_EQ(Create(1000, 319), nullptr);
    ASSERT_NE(Create(320, 320, true), nullptr);
    EXPECT_TRUE(tab->deepOutput);
    EXPECT_FALSE(tab->plainSampling);
    EXPECT_TRUE(tab->sampleFaceRegion);
    EXPECT_TRUE(tab->weightedSampling);
    ASSERT_NE(tab->device, nullptr);
    EXPECT_EQ(tab->device->GetKernelCount(), vl::VLKernels().size());
    ASSERT_NE(tab->kernel, nullptr);
    // The source is an alias: the caller's pixels, not a copy.
    EXPECT_EQ(tab->source->GetBuffer()->RowPointer(0), image->GetBuffer()->RowPointer(0));
    EXPECT_EQ(tab->pyramid, nullptr);
}

TEST_F(EngineObject, CreateImageHasTheSourceLayout) {
    EXPECT_EQ(VLFilterCreateImage(nullptr), nullptr);
    ASSERT_NE(Create(333, 321), nullptr);
    std::unique_ptr<xImage> target(VLFilterCreateImage(tab.get()));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetWidth(), 333u);
    EXPECT_EQ(target->GetHeight(), 321u);
    EXPECT_EQ(target->GetFormat(), 0x501);
    EXPECT_EQ(target->GetRowBytes(), image->GetRowBytes());
    EXPECT_EQ(target->GetDevice(), tab->device);
    EXPECT_NE(target->GetBuffer()->RowPointer(0), image->GetBuffer()->RowPointer(0));
}

TEST_F(EngineObject, DetectionImageIsLevelOneInBlueGreenRed) {
    ASSERT_NE(Create(1001, 801), nullptr);
    EXPECT_EQ(VLFilterCreateBGR24Image(tab.get()), nullptr);  // no pyramid yet
    ASSERT_TRUE(VLFilterInitPyramid(tab.get()));
    std::unique_ptr<xImage> bgr(VLFilterCreateBGR24Image(tab.get()));
    ASSERT_NE(bgr, nullptr);
    // Level one halves the size and rounds up: (1001 + 1) / 2 = 501 and (801 + 1) / 2 = 401.
    EXPECT_EQ(bgr->GetWidth(), 501u);
    EXPECT_EQ(bgr->GetHeight(), 401u);
    EXPECT_EQ(bgr->GetFormat(), 0x501);
    // (R, G, B) = (200, 120, 40) as Y 23162, Cr 8163, Cb -9389 and back:
    // R = ((1526 Y + 2092 Cr + 512) >> 10) >> 8 = 51194 >> 8 = 199,
    // G = ((1526 Y - 1066 Cr - 516 Cb + 512) >> 10) >> 8 = 30750 >> 8 = 120,
    // B = ((1526 Y + 2644 Cb + 512) >> 10) >> 8 = 10274 >> 8 = 40.
    for (int32_t y : {0, 200, 400}) {
        const uint8_t* row = bgr->GetBuffer()->RowPointer(y);
        for (int32_t x : {0, 250, 500}) {
            EXPECT_EQ(row[3 * x], 40) << x << ", " << y;
            EXPECT_EQ(row[3 * x + 1], 120) << x << ", " << y;
            // Red comes back as 199, not 200, because the last shift cuts: 51194 / 256 = 199.98.
            EXPECT_EQ(row[3 * x + 2], 199) << x << ", " << y;
        }
    }
}

TEST_F(EngineObject, FacesFeaturesAndMaskColours) {
    FaceMap faces;
    FaceFeatureData features;
    EXPECT_FALSE(VLFilterSetFaces(nullptr, &faces));
    EXPECT_FALSE(VLFilterSetFaceFeatures(nullptr, &features));
    ASSERT_NE(Create(320, 320), nullptr);
    EXPECT_TRUE(VLFilterSetFaces(tab.get(), &faces));
    EXPECT_TRUE(VLFilterSetFaceFeatures(tab.get(), &features));
    // Faces and features are kept by address, so the caller's objects must outlive their use; the
    // colours are held in the object's own map.
    EXPECT_EQ(tab->faces, &faces);
    EXPECT_EQ(tab->faceFeatures, &features);

    MaskColorMap colors;
    colors[-1][0].hue = 123;
    EXPECT_FALSE(VLFilterSetMaskColors(nullptr, colors));
    EXPECT_TRUE(VLFilterSetMaskColors(tab.get(), colors));
    EXPECT_EQ(tab->maskColors.at(-1).at(0).hue, 123);
    EXPECT_FALSE(VLFilterSetMaskColors(tab.get(), MaskColorMap()));  // refused, colours kept
    EXPECT_EQ(tab->maskColors.size(), 1u);
    EXPECT_TRUE(VLFilterSetMaskColors(tab.get(), tab->maskColors));  // itself: unchanged
    EXPECT_EQ(tab->maskColors.at(-1).at(0).hue, 123);
}

TEST_F(EngineObject, AReducedCopyKnowsThePictureItWasReducedFrom) {
    FaceMap faces;
    EXPECT_FALSE(VLFilterSetFullPicture(nullptr, 1000, 800, &faces));
    ASSERT_NE(Create(400, 320), nullptr);
    EXPECT_FALSE(tab->fullPicture.IsReduced());
    EXPECT_FALSE(VLFilterSetFullPicture(tab.get(), 1000, 800, nullptr));
    EXPECT_FALSE(VLFilterSetFullPicture(tab.get(), 400, 800, &faces));   // not wider
    EXPECT_FALSE(VLFilterSetFullPicture(tab.get(), 1000, 320, &faces));  // not higher
    EXPECT_FALSE(tab->fullPicture.IsReduced());
    ASSERT_TRUE(VLFilterSetFullPicture(tab.get(), 1000, 800, &faces));
    EXPECT_TRUE(tab->fullPicture.IsReduced());
    EXPECT_EQ(tab->fullPicture.width, 1000u);
    EXPECT_EQ(tab->fullPicture.height, 800u);
    EXPECT_EQ(tab->fullPicture.faces, &faces);
    // 400 / 1000 and 320 / 800 both give 0.4.
    EXPECT_DOUBLE_EQ(tab->fullPicture.reduction, 0.4);
}

TEST_F(EngineObject, LightCurves) {
    ASSERT_NE(Create(320, 320), nullptr);
    EXPECT_FALSE(BuildLightCurves(tab.get(), 0));  // no faces
    FaceMap faces;
    VLFilterSetFaces(tab.get(), &faces);
    EXPECT_FALSE(BuildLightCurves(tab.get(), 0));  // no entries: nothing to hold
    // The object holds the map by address, so entries added here are seen without another
    // VLFilterSetFaces. The keys sort as -1, then 0, which puts the whole image's curve first.
    faces[kWholeImageKey].tone = 2.0f;
    faces[0].tone = 1.0f;
    ASSERT_TRUE(BuildLightCurves(tab.get(), 0));
    ASSERT_EQ(tab->lightCurves.size(), 2u);
    const int32_t* whole = tab->lightCurves.at(-1);
    const int32_t* face = tab->lightCurves.at(0);
    // A curve has one entry for each v from -49151 to 65534, which makes 49151 + 65534 + 1 =
    // 114686, and v is found at index v + 49151.
    EXPECT_EQ(face - whole, 114686);  // back to back in key order
    EXPECT_EQ(whole, reinterpret_cast<int32_t*>(tab->lightCurveBuffer->GetData()));
    EXPECT_EQ(whole[0], -49151);  // intensity 0: the identity
    EXPECT_EQ(whole[114685], 65534);
    EXPECT_EQ(face[49151], 0);

    // Intensity 128: k = tone; 43983 x tanh(k x v / 43983), truncated toward zero.
    ASSERT_TRUE(BuildLightCurves(tab.get(), 128));
    // Fetched again, because the rebuild may have moved the curves.
    whole = tab->lightCurves.at(-1);
    face = tab->lightCurves.at(0);
    EXPECT_EQ(whole[49151 + 43983], 42400);  // tanh(2) = 0.9640276
    // 43983 x -0.9773647 = -42987.4, so truncation gives -42987 where rounding down would give
    // -42988.
    EXPECT_EQ(whole[0], -42987);             // tanh(-2.235023) = -0.9773647
    EXPECT_EQ(face[49151 + 43983], 33497);   // tanh(1) = 0.7615942
    EXPECT_EQ(face[49151], 0);
    // Intensity 64 and tone 1: k = (64 + 64) / 128 = 1 as well.
    faces[kWholeImageKey].tone = 1.0f;
    ASSERT_TRUE(BuildLightCurves(tab.get(), 64));
    EXPECT_EQ(tab->lightCurves.at(-1)[49151 + 43983], 33497);
}

}  // namespace
