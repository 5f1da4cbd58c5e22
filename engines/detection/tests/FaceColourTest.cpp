#include <gtest/gtest.h>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/tests/DetectionTestSupport.h"

namespace {

using detection_test::FlatPicture;
using detection_test::MakeMask;

class FaceColour : public testing::Test {
protected:
    // A 40 x 40 detection image of brightness 100 with a darker 10 x 10 square at (10, 10)
    // of brightness (30 + 30 + 30) / 3 = 30; one face whose box covers that square at
    // half-scale (picture box (20, 20)-(40, 40)), and the whole-image entry.
    void SetUp() override {
        picture_ = FlatPicture(40, 40, 100, 100, 100, device_.get());
        for (int y = 10; y < 20; ++y) {
            for (int x = 10; x < 20; ++x) {
                std::fill_n(picture_.pixels.begin() + (y * 40 + x) * 3, 3, uint8_t{30});
            }
        }
        faces_[kWholeImageKey].tone = 2.0f;
        faces_[0].box = {20, 20, 40, 40};
        faces_[0].tone = 2.0f;
    }

    detection_test::DevicePtr device_ = detection_test::MakeDevice();
    detection_test::TestPicture picture_;
    FaceMap faces_;
    FaceFeatureData features_;
    qv::fd::api::helper helper_;
};

TEST_F(FaceColour, FaceToneComesFromTheSkinUnderItsBox) {
    // Skin mask 2 over the whole image: inside the box every pixel is 30, so j = 30, k = 29,
    // gain 2, offset -60; t = 2.5 x 226 / 256 = 2.20703125, limit 2.5.
    auto skin = MakeMask(device_.get(), 40, 40);
    qv::cvmodel::ViewMask(skin.get()).setTo(255);
    features_[0][2].image = skin;
    ASSERT_TRUE(helper_.MeasureFaceColors(&picture_.image, faces_, features_));
    EXPECT_FLOAT_EQ(faces_[0].tone, 2.20703125f);
    EXPECT_FLOAT_EQ(faces_[0].toneOffset, -60.0f);
    EXPECT_EQ(faces_[kWholeImageKey].tone, 2.0f) << "no person mask: the whole image keeps it";
}

TEST_F(FaceColour, PictureStretchInsideAndOutsideThePerson) {
    // Person mask 13 set over the dark square only: inside all 30 (gain 2, offset -60),
    // outside all 100 (gain 2, offset -200).
    auto person = MakeMask(device_.get(), 40, 40);
    qv::cvmodel::ViewMask(person.get())(cv::Rect(10, 10, 10, 10)).setTo(255);
    features_[kWholeImageKey][13].image = person;
    ASSERT_TRUE(helper_.MeasureFaceColors(&picture_.image, faces_, features_));
    EXPECT_FLOAT_EQ(faces_[kWholeImageKey].tone, 2.0f);
    EXPECT_FLOAT_EQ(faces_[kWholeImageKey].toneOffset, -60.0f);
    EXPECT_FLOAT_EQ(features_[kWholeImageKey][13].gain, 2.0f);
    EXPECT_FLOAT_EQ(features_[kWholeImageKey][13].offset, -200.0f);
    EXPECT_EQ(faces_[0].tone, 2.0f) << "no mask 2: the face keeps its tone";
}

TEST_F(FaceColour, PersonMaskOfAnotherSizeStoresTheDefaults) {
    features_[kWholeImageKey][13].image = MakeMask(device_.get(), 39, 40);
    ASSERT_TRUE(helper_.MeasureFaceColors(&picture_.image, faces_, features_));
    EXPECT_EQ(faces_[kWholeImageKey].tone, 1.0f);
    EXPECT_EQ(faces_[kWholeImageKey].toneOffset, 0.0f);
    EXPECT_EQ(features_[kWholeImageKey][13].gain, 1.0f);
    EXPECT_EQ(features_[kWholeImageKey][13].offset, 0.0f);
}

TEST_F(FaceColour, MasksWithoutPixelsAndBoxesOutsideAreSkipped) {
    features_[kWholeImageKey][13].image = std::make_shared<qv::filter::xImage>(device_.get());
    features_[0][2].image = std::make_shared<qv::filter::xImage>(device_.get());
    auto skin = MakeMask(device_.get(), 40, 40);
    qv::cvmodel::ViewMask(skin.get()).setTo(255);
    features_[1][2].image = skin;
    faces_[1].box = {200, 200, 260, 260};  // half-scale (100, 100): outside the image
    faces_[1].tone = 2.0f;
    ASSERT_TRUE(helper_.MeasureFaceColors(&picture_.image, faces_, features_));
    EXPECT_EQ(faces_[kWholeImageKey].tone, 2.0f);
    EXPECT_EQ(faces_[0].tone, 2.0f);
    EXPECT_EQ(faces_[1].tone, 2.0f);
}

}  // namespace
