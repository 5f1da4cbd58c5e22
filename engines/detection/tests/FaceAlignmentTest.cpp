#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/FaceAlignment.h"
#include "engines/detection/tests/DetectionTestSupport.h"

namespace {

using detection_test::MakeMask;

class FaceAlignment : public testing::Test {
protected:
    // A mask of 64 x 64 with filled rectangles (x, y, w, h).
    std::shared_ptr<qv::filter::xImage> Mask(std::initializer_list<cv::Rect> blobs) {
        auto image = MakeMask(device_.get(), 64, 64);
        cv::Mat view = qv::cvmodel::ViewMask(image.get());
        for (const cv::Rect& blob : blobs) {
            view(blob).setTo(255);
        }
        return image;
    }

    detection_test::DevicePtr device_ = detection_test::MakeDevice();
};

TEST_F(FaceAlignment, LevelPairHasNoTiltAndALeftRegionA) {
    FaceMaskEntry entry;
    // Right region first in the image's scan order does not matter: A is the left one.
    entry.image = Mask({{40, 20, 8, 6}, {10, 20, 8, 6}});
    float angle = 99.0f;
    ASSERT_TRUE(qv::cvmodel::MeasurePairTilt(entry, angle, entry.pointsA, entry.pointsB));
    EXPECT_EQ(angle, 0.0f);
    // Angle 0: the corners are the upright boxes themselves.
    EXPECT_EQ(entry.pointsA, (FacePointList{{10, 20}, {18, 20}, {18, 26}, {10, 26}}));
    EXPECT_EQ(entry.pointsB, (FacePointList{{40, 20}, {48, 20}, {48, 26}, {40, 26}}));
}

TEST_F(FaceAlignment, CentresOnADiagonalGiveFortyFiveDegrees) {
    // Boxes (5, 15)-(15, 25) and (25, 35)-(35, 45): centres (10, 20) and (30, 40).
    FaceMaskEntry entry;
    entry.image = Mask({{5, 15, 10, 10}, {25, 35, 10, 10}});
    float angle = 0.0f;
    FacePointList a;
    FacePointList b;
    ASSERT_TRUE(qv::cvmodel::MeasurePairTilt(entry, angle, a, b));
    EXPECT_FLOAT_EQ(angle, 45.0f);
}

TEST_F(FaceAlignment, CentresOnAVerticalGiveNinety) {
    FaceMaskEntry vertical;
    vertical.image = Mask({{20, 5, 10, 10}, {20, 40, 10, 10}});
    float angle = 0.0f;
    FacePointList a;
    FacePointList b;
    ASSERT_TRUE(qv::cvmodel::MeasurePairTilt(vertical, angle, a, b));
    EXPECT_FLOAT_EQ(std::abs(angle), 90.0f);
}

TEST_F(FaceAlignment, RegionsSharingOneCentreGiveNoTilt) {
    // An open frame (10, 10)-(30, 30), two pixels thick with a gap in its right side, and a
    // dot (19, 19)-(21, 21) inside it: two outer regions, both centred on (20, 20).
    FaceMaskEntry entry;
    entry.image = Mask({{10, 10, 20, 2},
                        {10, 28, 20, 2},
                        {10, 10, 2, 20},
                        {28, 10, 2, 8},
                        {28, 22, 2, 8},
                        {19, 19, 2, 2}});
    float angle = 5.0f;
    FacePointList a;
    FacePointList b;
    ASSERT_TRUE(qv::cvmodel::MeasurePairTilt(entry, angle, a, b));
    EXPECT_EQ(angle, 0.0f) << "never a NaN into the rotation";
    EXPECT_EQ(a.size(), 4u);
}

TEST(RotateBoxCorners, TurnsCornersAboutTheCentre) {
    FacePointList points;
    // 90 degrees about (10, 10): (dx, dy) -> (-dy, dx).
    qv::cvmodel::RotateBoxCorners({12, 10, 14, 11}, {10, 10}, 1.0f, 0.0f, points);
    EXPECT_EQ(points, (FacePointList{{10, 12}, {10, 14}, {9, 14}, {9, 12}}));
    // Angle 0 keeps them.
    qv::cvmodel::RotateBoxCorners({1, 2, 3, 4}, {50, 50}, 0.0f, 1.0f, points);
    EXPECT_EQ(points, (FacePointList{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));
    // Truncation toward zero: 30 degrees of (0, 0) about (1, 1): dx = dy = -1,
    // x' = -0.866 + 0.5 + 1 = 0.634 -> 0, y' = -0.866 - 0.5 + 1 = -0.366 -> 0.
    qv::cvmodel::RotateBoxCorners({0, 0, 0, 0}, {1, 1}, 0.5f, 0.8660254f, points);
    EXPECT_EQ(points[0], (FacePoint{0, 0}));
}

TEST(BoundingBoxOfPoints, RightAndBottomAreExclusive) {
    EXPECT_EQ(qv::cvmodel::BoundingBoxOfPoints({}), FaceRect{});
    EXPECT_EQ(qv::cvmodel::BoundingBoxOfPoints({{3, 4}}), (FaceRect{3, 4, 4, 5}));
    EXPECT_EQ(qv::cvmodel::BoundingBoxOfPoints({{3, 9}, {7, 2}, {5, 5}}), (FaceRect{3, 2, 8, 10}));
}

TEST_F(FaceAlignment, AlignFacesKeepsTheOldAngleWhenTheEyesDoNotSplitInTwo) {
    FaceMap faces;
    faces[kWholeImageKey] = FaceRecord{};
    faces[0].angle = 7.0f;
    FaceFeatureData features;
    features[0][6].image = Mask({{5, 5, 4, 4}, {20, 5, 4, 4}, {40, 5, 4, 4}});
    features[0][4].image = Mask({{20, 20, 10, 16}});
    qv::fd::api::helper helper;
    ASSERT_TRUE(helper.AlignFaces(features, faces));
    EXPECT_EQ(faces[0].angle, 7.0f);
    EXPECT_TRUE(features[0][6].pointsA.empty());
    // Mask 4 is aligned with the old angle, not with 0, whose corners are the box itself.
    FacePointList withOldAngle;
    ASSERT_TRUE(qv::cvmodel::AlignSingleRegion(features[0][4], 7.0f, withOldAngle));
    EXPECT_EQ(features[0][4].pointsC, withOldAngle);
    FacePointList upright;
    ASSERT_TRUE(qv::cvmodel::AlignSingleRegion(features[0][4], 0.0f, upright));
    EXPECT_EQ(upright, (FacePointList{{20, 20}, {30, 20}, {30, 36}, {20, 36}}));
    EXPECT_NE(features[0][4].pointsC, upright);
}

TEST_F(FaceAlignment, AlignFacesSkipsMissingAndEmptyMasks) {
    FaceMap faces;
    faces[kWholeImageKey] = FaceRecord{};
    faces[0].angle = 3.0f;
    FaceFeatureData features;
    features[0][6].image = std::make_shared<qv::filter::xImage>(device_.get());  // no memory
    features[0][4].image = MakeMask(device_.get(), 64, 64);                      // no region
    features[0][4].pointsC = {{1, 1}};
    // A feature set for a key the face map lacks gets a default record.
    features[5][6].image = Mask({{10, 20, 8, 6}, {40, 20, 8, 6}});
    qv::fd::api::helper helper;
    ASSERT_TRUE(helper.AlignFaces(features, faces));
    EXPECT_EQ(faces[0].angle, 3.0f);
    EXPECT_EQ(features[0][4].pointsC, (FacePointList{{1, 1}}));
    ASSERT_EQ(faces.count(5), 1u);
    EXPECT_EQ(faces[5].angle, 0.0f);
    EXPECT_EQ(faces[5].weight, 1.0f);
    EXPECT_EQ(features[5][6].pointsA.size(), 4u);
}

}  // namespace
