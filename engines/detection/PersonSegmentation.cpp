/*
 * Makes the person masks of the whole picture. DetectPersons looks up the whole-image record and
 * calls SegmentPersons under its index, which runs the network once and scales each class mask
 * back to the size of the detection image. OpenCV's exceptions end as false, and the detector's
 * working state is cleared either way.
 */
#include <opencv2/imgproc.hpp>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/FaceMaskTables.h"
#include "engines/detection/Guarded.h"
#include "engines/detection/HumanDetector.h"
#include "engines/detection/PixelMatrix.h"
#include "engines/detection/SquareImage.h"

namespace qv::fd::api {

bool helper::DetectPersons(const DetectionImage* image, const FaceMap& faces, float /*divisor*/,
                           FaceFeatureData& features) {
    if (image == nullptr || personDetector_ == nullptr || image->device == nullptr ||
        image->bitsPerPixel != 24) {
        return false;
    }
    bool ok = true;
    const auto whole = faces.find(kWholeImageKey);
    // Without a whole-image record there is nothing to do, and that counts as success.
    if (whole != faces.end()) {
        const int64_t index = whole->second.index;
        ok = qv::cvmodel::Guarded([&] { return SegmentPersons(*image, index, features); });
    }
    personDetector_->ClearWorkingState();
    return ok;
}

bool helper::SegmentPersons(const DetectionImage& image, int64_t index, FaceFeatureData& features) {
    FaceMaskSet& masks = features[index];
    // Allocated before the network runs, so when Segment fails the entries already hold zeroed
    // masks.
    for (const PersonMaskDefinition& definition : PersonMaskTable) {
        FaceMaskEntry& entry = masks[definition.id];
        entry.image = std::make_shared<qv::filter::xImage>(image.device);
        if (!qv::cvmodel::AllocateMask(*entry.image, image.width, image.height)) {
            return false;
        }
    }
    if (!personDetector_->Segment(image.width, image.height, 24, image.rowBytes, image.pixels)) {
        return false;
    }
    personDetector_->BuildPersonClassMasks(PersonMaskTable);
    for (const PersonMaskDefinition& definition : PersonMaskTable) {
        const cv::Mat classMask = personDetector_->GetClassMask(definition.personClass);
        // Cuts off the borders that squared the picture: for 1024 x 768 the scaled picture is 512
        // x 384, so rows 64 to 447 of the 512 x 512 mask are kept.
        const cv::Mat restored = qv::cvmodel::restore_image_from_square(
            classMask, personDetector_->GetScaledWidth(), personDetector_->GetScaledHeight());
        if (restored.empty()) {
            continue;
        }
        cv::Mat view = qv::cvmodel::ViewMask(masks[definition.id].image.get());
        // The view already has the requested size and the mask's 8-bit type, so cv::resize writes
        // straight into the mask image's memory instead of allocating a new matrix.
        cv::resize(restored, view, view.size(), 0, 0, cv::INTER_CUBIC);
    }
    return true;
}

}  // namespace qv::fd::api
