/*
 * Segments the features of each face found in a picture and leaves one mask image per table entry
 * in the caller's feature data. SegmentFaceFeatures checks the arguments once and hands each face
 * to SegmentOneFace, which allocates the masks, runs the network on the face's crop and pastes the
 * class masks in. Two scales are in play: the image's scaleX and scaleY turn box coordinates into
 * detection pixels, while divisor turns them into mask pixels. The network's working state is
 * shared by all faces, so one face is finished before the next begins.
 */
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/FaceFeatures.h"
#include "engines/detection/FaceMaskTables.h"
#include "engines/detection/Guarded.h"
#include "engines/detection/PixelMatrix.h"
#include "engines/detection/Truncate.h"

namespace qv::fd::api {

namespace {

using qv::cvmodel::TruncateToInt32;

int32_t Divided(int32_t value, float divisor) {
    return TruncateToInt32(static_cast<float>(value) / divisor);
}

// The part of the detection image a face box covers, inside the image.
cv::Rect CropRect(const DetectionImage& image, const FaceRect& box) {
    const cv::Rect crop(Divided(box.left, image.scaleX), Divided(box.top, image.scaleY),
                        Divided(box.right - box.left, image.scaleX),
                        Divided(box.bottom - box.top, image.scaleY));
    // The intersection is empty when the box misses the image entirely; SegmentOneFace then fails
    // that face.
    return crop & cv::Rect(0, 0, image.width, image.height);
}

// Where the face lies in its mask image, and how big the mask image is.
struct MaskPlacement {
    cv::Size size;
    // May reach past size or start below zero; WriteMask does the cutting.
    cv::Rect target;
};

MaskPlacement PlaceMask(const DetectionImage& image, const FaceRecord& face, float divisor,
                        bool cropped) {
    const FaceRect& box = face.box;
    const FaceRect& region = face.region;
    MaskPlacement placement;
    placement.target = {Divided(box.left, divisor), Divided(box.top, divisor),
                        Divided(box.right - box.left, divisor),
                        Divided(box.bottom - box.top, divisor)};
    // A cropped mask covers only the face's region, so the target is measured from the region's
    // corner: box.left 200, region.left 100 and divisor 2 give x = 50. The added 0.5 rounds the
    // size to the nearest pixel, so a region 301 wide gives 150.5 + 0.5 = 151.
    if (cropped) {
        placement.size = {
            TruncateToInt32(static_cast<float>(region.right - region.left) / divisor + 0.5f),
            TruncateToInt32(static_cast<float>(region.bottom - region.top) / divisor + 0.5f)};
        placement.target.x = Divided(box.left - region.left, divisor);
        placement.target.y = Divided(box.top - region.top, divisor);
    } else {
        placement.size = {image.width, image.height};
    }
    return placement;
}

// Writes the 512 x 512 class mask, resized to the target, into the zeroed mask image; the
// part of the target outside the image (rounding at the picture's edge) is cut off.
void WriteMask(const cv::Mat& classMask, const cv::Rect& target, cv::Mat& view) {
    if (target.width < 1 || target.height < 1) {
        return;
    }
    cv::Mat resized;
    // Scaled to the whole target before cutting, so a face at the edge keeps its proportions
    // instead of being squeezed into the visible part.
    cv::resize(classMask, resized, target.size(), 0, 0, cv::INTER_CUBIC);
    const cv::Rect inside = target & cv::Rect(0, 0, view.cols, view.rows);
    if (inside.empty()) {
        return;
    }
    // Subtracting the target's corner turns image coordinates into those of resized: a target at x
    // = -3, 100 wide, leaves 97 columns, read from column 3 on.
    resized(inside - target.tl()).copyTo(view(inside));
}

}  // namespace

bool helper::SegmentFaceFeatures(const DetectionImage* image, const FaceMap& faces, float divisor,
                                 FaceFeatureData& features) {
    // The negated comparisons also refuse NaN, which a plain "<= 0" test would let through.
    if (faces.size() < 2 || image == nullptr || faceFeatures_ == nullptr ||
        image->device == nullptr || image->bitsPerPixel != 24 || !(divisor > 0.0f) ||
        !std::isfinite(divisor) || !(image->scaleX > 0.0f) || !(image->scaleY > 0.0f)) {
        return false;
    }
    bool ok = true;
    for (const auto& [key, face] : faces) {
        if (key != kWholeImageKey) {
            // The call stands left of && so that it runs even after an earlier face has failed;
            // the other faces still get their masks.
            ok = qv::cvmodel::Guarded(
                     [&] { return SegmentOneFace(*image, face, divisor, features); }) &&
                 ok;
        }
    }
    faceFeatures_->ClearWorkingState();
    return ok;
}

bool helper::SegmentOneFace(const DetectionImage& image, const FaceRecord& face, float divisor,
                            FaceFeatureData& features) {
    FaceMaskSet& masks = features[face.index];
    // views[i] belongs to FaceMaskTable[i] and borrows the pixels that entry.image owns. Every
    // mask is allocated, all zero, before the network runs.
    std::vector<cv::Mat> views;
    for (const FaceMaskDefinition& definition : FaceMaskTable) {
        FaceMaskEntry& entry = masks[definition.id];
        entry.image = std::make_shared<qv::filter::xImage>(image.device);
        entry.cropped = definition.cropped;
        const MaskPlacement placement = PlaceMask(image, face, divisor, definition.cropped != 0);
        if (!qv::cvmodel::AllocateMask(*entry.image, placement.size.width, placement.size.height)) {
            return false;
        }
        views.push_back(qv::cvmodel::ViewMask(entry.image.get()));
    }

    const cv::Mat detection =
        qv::cvmodel::ViewPixels(image.width, image.height, CV_8UC3, image.rowBytes, image.pixels);
    const cv::Rect cropRect = CropRect(image, face.box);
    if (detection.empty() || cropRect.empty()) {
        return false;
    }
    cv::Mat crop = detection(cropRect);
    // The crop is a window into the detection image, so its rows lie a full image row apart;
    // step[0] passes that distance, not the crop's own width in bytes.
    if (!faceFeatures_->Segment(crop.cols, crop.rows, 24, static_cast<int32_t>(crop.step[0]),
                                crop.data)) {
        return false;
    }
    faceFeatures_->BuildFaceClassMasks(FaceMaskTable);
    for (size_t i = 0; i < FaceMaskTable.size(); ++i) {
        const FaceMaskDefinition& definition = FaceMaskTable[i];
        const cv::Mat classMask = faceFeatures_->GetClassMask(definition.id);
        // A class without a mask leaves its image zero and does not fail the face.
        if (!classMask.empty()) {
            WriteMask(classMask, PlaceMask(image, face, divisor, definition.cropped != 0).target,
                      views[i]);
        }
    }
    return true;
}

}  // namespace qv::fd::api
