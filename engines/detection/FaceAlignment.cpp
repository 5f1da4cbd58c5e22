/*
 * Measures how far each face is tilted and where its eye and nose regions lie, working on 8-bit
 * masks. AlignFaces takes the tilt from mask 6, stores it in the face's record, then uses that
 * stored angle for mask 4, so the eyes must come first. Both steps turn the mask level, box the
 * regions there and turn the box corners back, which only works because both rotations share one
 * angle and one centre.
 */
#include "engines/detection/FaceAlignment.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/Guarded.h"
#include "engines/detection/PixelMatrix.h"

namespace qv::cvmodel {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int32_t kEyesMask = 6;
constexpr int32_t kNoseMask = 4;

using Contours = std::vector<std::vector<cv::Point>>;

// Outer borders alone count, so a hole inside a region adds no contour. Any non-zero pixel belongs
// to a region, including the grey edges that linear interpolation leaves after a rotation.
Contours OuterContours(const cv::Mat& mask) {
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    return contours;
}

// Truncated to whole pixels: a mask 256 wide gives 127, not 127.5. RotateMask and the turn back
// both take the centre from here; a different rounding in one of them would shift the corners.
cv::Point RotationCentre(const cv::Mat& mask) {
    return {static_cast<int>((mask.cols - 1) * 0.5), static_cast<int>((mask.rows - 1) * 0.5)};
}

// The angle's sine and cosine in single precision, from the angle in radians.
void SineCosine(float angle, float& s, float& c) {
    const double radians = angle * kPi / 180.0;
    s = static_cast<float>(std::sin(radians));
    c = static_cast<float>(std::cos(radians));
}

FaceRect BoundingRect(const std::vector<cv::Point>& contour) {
    if (contour.empty()) {
        return {};
    }
    const cv::Rect box = cv::boundingRect(contour);
    return {box.x, box.y, box.x + box.width, box.y + box.height};
}

}  // namespace

bool RotateMask(const cv::Mat& source, cv::Mat& destination, float angle) {
    if (source.empty()) {
        return false;
    }
    const cv::Point centre = RotationCentre(source);
    const cv::Mat rotation = cv::getRotationMatrix2D(
        cv::Point2f(static_cast<float>(centre.x), static_cast<float>(centre.y)), angle, 1.0);
    cv::warpAffine(source, destination, rotation, source.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar(0));
    return !destination.empty();
}

void RotateBoxCorners(const FaceRect& box, cv::Point centre, float s, float c,
                      FacePointList& points) {
    points = {
        {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
    const float cx = static_cast<float>(centre.x);
    const float cy = static_cast<float>(centre.y);
    for (FacePoint& point : points) {
        const float dx = static_cast<float>(point.x) - cx;
        const float dy = static_cast<float>(point.y) - cy;
        // Inverse of the warp in RotateMask for the same angle, hence the opposite signs of s to
        // those in OpenCV's matrix. With centre (10, 10), s = 1 and c = 0, the corner (14, 10)
        // becomes (10, 14). Corners may land outside the mask, even at negative coordinates.
        point.x = static_cast<int32_t>(dx * c - dy * s + cx);
        point.y = static_cast<int32_t>(dy * c + dx * s + cy);
    }
}

FaceRect BoundingBoxOfPoints(const std::vector<cv::Point>& points) {
    if (points.empty()) {
        return {};
    }
    FaceRect box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const cv::Point& point : points) {
        box.left = std::min(box.left, point.x);
        box.top = std::min(box.top, point.y);
        box.right = std::max(box.right, point.x);
        box.bottom = std::max(box.bottom, point.y);
    }
    box.right += 1;
    box.bottom += 1;
    return box;
}

bool MeasurePairTilt(const FaceMaskEntry& entry, float& angle, FacePointList& pointsA,
                     FacePointList& pointsB) {
    if (entry.image == nullptr) {
        return false;
    }
    angle = 0.0f;
    const cv::Mat mask = ViewMask(entry.image.get());
    if (mask.empty()) {
        return false;
    }
    const Contours contours = OuterContours(mask);
    if (contours.size() != 2) {
        return false;
    }
    float cx[2];
    float cy[2];
    for (int i = 0; i < 2; ++i) {
        const FaceRect box = BoundingRect(contours[i]);
        cx[i] = static_cast<float>(box.right - box.left) * 0.5f + static_cast<float>(box.left);
        cy[i] = static_cast<float>(box.bottom - box.top) * 0.5f + static_cast<float>(box.top);
    }
    // Swapping the two contours flips both signs and leaves the quotient alone, so their order
    // does not matter here. Centres (10, 10) and (30, 30) give atan(1), 45 degrees; one centre
    // straight above the other divides to an infinity and gives 90 or -90.
    const float dy = cy[0] - cy[1];
    const float dx = cx[0] - cx[1];
    // Coinciding centres have no direction: no tilt rather than a NaN in the rotation.
    if (dx != 0.0f || dy != 0.0f) {
        angle = static_cast<float>(std::atan(dy / dx) * 180.0f / kPi);
    }

    cv::Mat upright;
    // The tilt is already valid here, so failing to find two regions in the levelled mask still
    // answers true and leaves the point lists as they were.
    if (!RotateMask(mask, upright, angle)) {
        return true;
    }
    const Contours rotated = OuterContours(upright);
    if (rotated.size() != 2) {
        return true;
    }
    const cv::Point centre = RotationCentre(mask);
    const FaceRect first = BoundingBoxOfPoints(rotated[0]);
    const FaceRect second = BoundingBoxOfPoints(rotated[1]);
    float s;
    float c;
    SineCosine(angle, s, c);
    FacePointList firstCorners;
    FacePointList secondCorners;
    RotateBoxCorners(first, centre, s, c, firstCorners);
    RotateBoxCorners(second, centre, s, c, secondCorners);
    // Contour order says nothing about position, so the midpoints in the levelled mask decide
    // which region is left.
    const bool firstIsLeft = (first.left + first.right) / 2 < (second.left + second.right) / 2;
    pointsA = firstIsLeft ? firstCorners : secondCorners;
    pointsB = firstIsLeft ? secondCorners : firstCorners;
    return true;
}

bool AlignSingleRegion(const FaceMaskEntry& entry, float angle, FacePointList& pointsC) {
    const cv::Mat mask = ViewMask(entry.image.get());
    if (mask.empty()) {
        return false;
    }
    cv::Mat upright;
    if (!RotateMask(mask, upright, angle)) {
        return false;
    }
    const Contours contours = OuterContours(upright);
    if (contours.size() != 1) {
        return false;
    }
    float s;
    float c;
    SineCosine(angle, s, c);
    RotateBoxCorners(BoundingRect(contours[0]), RotationCentre(mask), s, c, pointsC);
    return true;
}

}  // namespace qv::cvmodel

namespace qv::fd::api {

bool helper::AlignFaces(FaceFeatureData& features, FaceMap& faces) {
    // The map also holds the whole-picture record, so fewer than two entries means no face.
    if (features.empty() || faces.size() < 2) {
        return false;
    }
    return qv::cvmodel::Guarded([&] {
        for (auto& [key, masks] : features) {
            if (key == kWholeImageKey) {
                continue;
            }
            FaceRecord& face = faces[key];
            const auto eyes = masks.find(qv::cvmodel::kEyesMask);
            if (eyes != masks.end()) {
                float angle = 0.0f;
                FaceMaskEntry& entry = eyes->second;
                if (qv::cvmodel::MeasurePairTilt(entry, angle, entry.pointsA, entry.pointsB)) {
                    face.angle = angle;
                }
            }
            const auto nose = masks.find(qv::cvmodel::kNoseMask);
            if (nose != masks.end()) {
                // Uses the angle just measured, or the one already in the record when the eyes
                // gave none. The result is ignored, so a face without a usable region here does
                // not stop the others.
                qv::cvmodel::AlignSingleRegion(nose->second, face.angle, nose->second.pointsC);
            }
        }
        return true;
    });
}

}  // namespace qv::fd::api
