/*
 * Checks the segmentation pre- and post-processing helpers on small inputs whose results can be
 * worked out by hand: fitting an image centred into a square and cutting it out again, viewing raw
 * pixels, choosing a class per pixel and normalising a blob. The placement tests read pixels on
 * both sides of the padding edges, so an offset wrong by one fails. Refused input shows as an
 * empty matrix.
 */
#include <gtest/gtest.h>

#include "engines/detection/PixelMatrix.h"
#include "engines/detection/SegmentationModel.h"
#include "engines/detection/SquareImage.h"

namespace {

using qv::cvmodel::make_image_square;
using qv::cvmodel::restore_image_from_square;

TEST(SquareImage, LandscapeImagesAreCentredVertically) {
    const cv::Mat image(500, 1000, CV_8UC3, cv::Scalar(10, 20, 30));
    const qv::cvmodel::SquareImage square = make_image_square(image, 512, 8);
    // f = 1000 / 512: scaled 512 x 256, placed at (0, 128).
    EXPECT_EQ(square.scaledWidth, 512);
    EXPECT_EQ(square.scaledHeight, 256);
    ASSERT_EQ(square.square.size(), cv::Size(512, 512));
    EXPECT_EQ(square.square.at<cv::Vec3b>(127, 256), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(square.square.at<cv::Vec3b>(128, 0), cv::Vec3b(10, 20, 30));
    // The image fills rows 128 to 128 + 256 - 1 = 383, so this is its last pixel and row 384 is
    // padding again.
    EXPECT_EQ(square.square.at<cv::Vec3b>(383, 511), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(square.square.at<cv::Vec3b>(384, 256), cv::Vec3b(0, 0, 0));

    const cv::Mat restored = restore_image_from_square(square.square, 512, 256);
    ASSERT_EQ(restored.size(), cv::Size(512, 256));
    // countNonZero takes one channel only, so reshape(1) lays the three channels side by side; the
    // full count shows that no black padding was cut out with the image.
    EXPECT_EQ(cv::countNonZero(restored.reshape(1) != 0), 512 * 256 * 3);
}

TEST(SquareImage, PortraitAndSquareImages) {
    const cv::Mat portrait(300, 100, CV_8UC1, cv::Scalar(7));
    const auto tall = make_image_square(portrait, 30, 0);
    // f = 10: 10 x 30 at (10, 0).
    EXPECT_EQ(tall.scaledWidth, 10);
    EXPECT_EQ(tall.scaledHeight, 30);
    // (30 - 10) / 2 = 10 columns of padding on each side leave columns 10 to 19 for the image.
    EXPECT_EQ(tall.square.at<uint8_t>(0, 9), 0);
    EXPECT_EQ(tall.square.at<uint8_t>(0, 10), 7);
    EXPECT_EQ(tall.square.at<uint8_t>(29, 19), 7);
    EXPECT_EQ(tall.square.at<uint8_t>(29, 20), 0);

    const cv::Mat flat(64, 64, CV_8UC1, cv::Scalar(9));
    const auto full = make_image_square(flat, 32, 0);
    EXPECT_EQ(full.scaledWidth, 32);
    EXPECT_EQ(full.scaledHeight, 32);
    EXPECT_EQ(cv::countNonZero(full.square), 32 * 32) << "no padding";
}

TEST(SquareImage, RefusesWhatItCannotScale) {
    EXPECT_TRUE(make_image_square(cv::Mat(), 512, 8).square.empty());
    // 2000 : 1 at side 512 would be 512 x 0.
    const auto thin = make_image_square(cv::Mat(1, 2000, CV_8UC3, cv::Scalar(1)), 512, 8);
    EXPECT_TRUE(thin.square.empty());
    EXPECT_EQ(thin.scaledWidth, 0);
    EXPECT_EQ(thin.scaledHeight, 0);

    const cv::Mat square(8, 8, CV_8UC1, cv::Scalar(1));
    EXPECT_TRUE(restore_image_from_square(cv::Mat(), 4, 4).empty());
    EXPECT_TRUE(restore_image_from_square(square, 0, 4).empty());
    EXPECT_TRUE(restore_image_from_square(square, 4, -1).empty());
    EXPECT_TRUE(restore_image_from_square(square, 9, 4).empty()) << "larger than the square";
    EXPECT_EQ(restore_image_from_square(square, 8, 2).size(), cv::Size(8, 2));
}

TEST(ViewPixels, RefusesLayoutsThatDoNotHoldTheirPixels) {
    uint8_t pixels[64] = {};
    EXPECT_FALSE(qv::cvmodel::ViewPixels(4, 2, CV_8UC3, 12, pixels).empty());
    EXPECT_TRUE(qv::cvmodel::ViewPixels(4, 2, CV_8UC3, 11, pixels).empty()) << "short rows";
    // Two pixels of three 2-byte samples need 12 bytes, so 13 is long enough and only its oddness
    // is left to refuse.
    EXPECT_TRUE(qv::cvmodel::ViewPixels(2, 2, CV_16UC3, 13, pixels).empty()) << "odd step";
    EXPECT_TRUE(qv::cvmodel::ViewPixels(0, 2, CV_8UC1, 4, pixels).empty());
    EXPECT_TRUE(qv::cvmodel::ViewPixels(2, 2, CV_8UC1, 4, nullptr).empty());
    // The step matches the width, so the row length is no ground for refusal; 2^32 does not fit
    // the int in which cv::Mat keeps its column count.
    EXPECT_TRUE(
        qv::cvmodel::ViewPixels(int64_t{1} << 32, 1, CV_8UC1, int64_t{1} << 32, pixels).empty());
}

TEST(ArgMaxLabels, HighestScoreWinsAndTiesGoToTheLowerClass) {
    // Three classes over four pixels.
    const float scores[] = {
        1.0f, 5.0f, -20000.0f, 2.0f,  // class 0
        3.0f, 5.0f, -20000.0f, 2.0f,  // class 1
        2.0f, 4.0f, -20000.0f, 9.0f,  // class 2
    };
    // 9 is no class here, so an expected 0 must have been written by the call.
    uint8_t labels[4] = {9, 9, 9, 9};
    qv::cvmodel::ArgMaxLabels(scores, 3, 4, labels);
    EXPECT_EQ(labels[0], 1);
    EXPECT_EQ(labels[1], 0) << "equal scores: the lower class";
    EXPECT_EQ(labels[2], 0) << "nothing above -10000: class 0";
    EXPECT_EQ(labels[3], 2);
}

TEST(NormaliseImageNet, ScalesEachPlaneByItsChannel) {
    const int sizes[] = {1, 3, 1, 2};
    cv::Mat blob(4, sizes, CV_32F, cv::Scalar(255.0f));
    blob.ptr<float>(0, 1)[1] = 0.0f;
    qv::cvmodel::NormaliseImageNet(blob);
    // 255 is scaled to 1 before the channel's mean is subtracted and the result divided by its
    // deviation: (1 - 0.485) / 0.229 is about 2.249.
    EXPECT_NEAR(blob.ptr<float>(0, 0)[0], (1.0 - 0.485) / 0.229, 1e-5);
    EXPECT_NEAR(blob.ptr<float>(0, 1)[0], (1.0 - 0.456) / 0.224, 1e-5);
    EXPECT_NEAR(blob.ptr<float>(0, 1)[1], -0.456 / 0.224, 1e-5);
    EXPECT_NEAR(blob.ptr<float>(0, 2)[1], (1.0 - 0.406) / 0.225, 1e-5);
}

}  // namespace
