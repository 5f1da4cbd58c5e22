#pragma once
// The steps of face alignment: tilt from the two regions of the eyes mask, and the corners
// of the regions' upright boxes turned back into the mask's own frame.

#include <cstdint>

#include <opencv2/core.hpp>

#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"

namespace qv::cvmodel {

// The tilt of the line through the centres of the mask's two regions, in degrees (-90..90;
// 0 when the centres coincide), and points A and B: the corners of the left and the right
// region's upright boxes. False, the angle set to 0 when the mask exists, unless the mask
// has exactly two regions; the point lists are set only when the upright mask has two too.
bool MeasurePairTilt(const FaceMaskEntry& entry, float& angle, FacePointList& pointsA,
                     FacePointList& pointsB);

// Points C: the corners of the upright box of the mask's one region, turned back by angle.
// False, points untouched, unless the upright mask has exactly one region.
bool AlignSingleRegion(const FaceMaskEntry& entry, float angle, FacePointList& pointsC);

// The source rotated by angle degrees about int((cols - 1) / 2), int((rows - 1) / 2)
// (linear, black outside); false when either is empty.
bool RotateMask(const cv::Mat& source, cv::Mat& destination, float angle);

// The box's corners (left, top), (right, top), (right, bottom), (left, bottom), each
// rotated about centre with sine s and cosine c and truncated.
void RotateBoxCorners(const FaceRect& box, cv::Point centre, float s, float c,
                      FacePointList& points);

// Smallest box holding the points, right and bottom exclusive; all zero for no points.
FaceRect BoundingBoxOfPoints(const std::vector<cv::Point>& points);

}  // namespace qv::cvmodel
