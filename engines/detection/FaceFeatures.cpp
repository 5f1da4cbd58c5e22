/*
 * Labels the pixels of a face crop by class and turns the label map into one mask per table entry;
 * the labels must exist before BuildFaceClassMasks, which otherwise leaves the cached masks alone.
 */
#include "engines/detection/FaceFeatures.h"

namespace qv::cvmodel {

namespace {

constexpr int32_t kFaceClasses = 11;

}  // namespace

face_features::face_features(std::vector<uint8_t> modelBytes)
    : segmentation_model(std::move(modelBytes), kFaceClasses) {}

bool face_features::Segment(int32_t width, int32_t height, uint32_t bitsPerPixel, int32_t rowBytes,
                            void* pixels) {
    return Label(ViewInput(width, height, bitsPerPixel, rowBytes, pixels));
}

void face_features::BuildFaceClassMasks(std::span<const FaceMaskDefinition> table) {
    if (labelMap_.empty()) {
        return;
    }
    maskCache_.clear();
    for (const FaceMaskDefinition& definition : table) {
        cv::Mat lut(1, 256, CV_8UC1, cv::Scalar(0));
        for (int label = 0; label < 256; ++label) {
            // For mask 4, whose one class is 3, just entry 3 is 255, so only pixels labelled 3 are
            // set.
            lut.at<uint8_t>(label) = definition.HasClass(label) ? 255 : 0;
        }
        cv::LUT(labelMap_, lut, maskCache_[definition.id]);
    }
}

}  // namespace qv::cvmodel
