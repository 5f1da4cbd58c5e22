/*
 * Labels each pixel of a picture with one of the person network's classes and turns the labels
 * into masks. Segment must succeed before BuildPersonClassMasks has labels to work on, and the
 * masks keep the size of the square input. The scaled size is kept so that the caller can cut the
 * borders off them again.
 */
#include "engines/detection/HumanDetector.h"

#include "engines/detection/SquareImage.h"

namespace qv::cvmodel {

namespace {

// Label refuses a network output whose number of score planes differs from this.
constexpr int32_t kPersonClasses = 4;

}  // namespace

human_detector::human_detector(std::vector<uint8_t> modelBytes)
    : segmentation_model(std::move(modelBytes), kPersonClasses) {}

bool human_detector::Segment(int32_t width, int32_t height, uint32_t bitsPerPixel, int32_t rowBytes,
                             void* pixels) {
    const cv::Mat image = ViewInput(width, height, bitsPerPixel, rowBytes, pixels);
    if (!HasNetwork() || image.empty() || !GetSettings().IsValid()) {
        return false;
    }
    // Cleared here because Label returns before its own clearing when the square comes out empty;
    // older labels would otherwise survive.
    ClearWorkingState();
    const int side = GetSettings().inputWidth;
    const SquareImage square = make_image_square(image, side, side / 64);
    scaledWidth_ = square.scaledWidth;
    scaledHeight_ = square.scaledHeight;
    return Label(square.square);
}

void human_detector::BuildPersonClassMasks(std::span<const PersonMaskDefinition> table) {
    if (labelMap_.empty()) {
        return;
    }
    maskCache_.clear();
    // Masks are kept by class, so a class named twice gets one mask.
    for (const PersonMaskDefinition& definition : table) {
        cv::compare(labelMap_, cv::Scalar(definition.personClass),
                    maskCache_[definition.personClass], cv::CMP_EQ);
    }
}

}  // namespace qv::cvmodel
