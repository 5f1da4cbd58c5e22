#include <opencv2/core.hpp>

#include "engines/detection/BrightnessStretch.h"
#include "engines/detection/DetectionHelper.h"
#include "engines/detection/Guarded.h"
#include "engines/detection/PixelMatrix.h"

namespace qv::fd::api {

namespace {

constexpr int32_t kPersonMask = 13;
constexpr int32_t kFaceSkinMask = 2;
constexpr int32_t kMaskFormat = 0x413;

// The picture's stretch inside and outside the person: inside into the whole-image record,
// outside into the person mask.
void MeasurePicture(const cv::Mat& detection, FaceMaskEntry& person, FaceRecord& whole) {
    const cv::Mat mask = qv::cvmodel::ViewMask(person.image.get());
    if (mask.empty()) {
        return;
    }
    const std::array<float, 4> s = qv::cvmodel::MeasureBrightnessStretch(detection, mask, 1);
    person.gain = s[3];
    person.offset = s[2];
    whole.tone = s[1];
    whole.toneOffset = s[0];
}

// A face's tone from the stretch of its skin (mask 2, which covers the detection image)
// within its box at half the picture scale, the part inside both images; a box wholly
// outside them leaves the tone as it was.
void MeasureFace(const cv::Mat& detection, const FaceMaskEntry& skin, FaceRecord& face) {
    if (skin.image == nullptr || skin.image->GetFormat() != kMaskFormat) {
        return;
    }
    const cv::Mat mask = qv::cvmodel::ViewMask(skin.image.get());
    if (mask.empty()) {
        return;
    }
    const FaceRect& box = face.box;
    const cv::Rect rect(static_cast<int>(static_cast<float>(box.left) * 0.5f),
                        static_cast<int>(static_cast<float>(box.top) * 0.5f),
                        static_cast<int>(static_cast<float>(box.right - box.left) * 0.5f),
                        static_cast<int>(static_cast<float>(box.bottom - box.top) * 0.5f));
    const cv::Rect inside = rect & cv::Rect(0, 0, detection.cols, detection.rows) &
                            cv::Rect(0, 0, mask.cols, mask.rows);
    if (inside.empty()) {
        return;
    }
    const std::array<float, 4> s =
        qv::cvmodel::MeasureBrightnessStretch(detection(inside), mask(inside), 0);
    face.tone = qv::cvmodel::FaceToneFromStretch(s[2], s[3]);
    face.toneOffset = s[2];
}

}  // namespace

bool helper::MeasureFaceColors(const DetectionImage* image, FaceMap& faces,
                               FaceFeatureData& features) {
    if (features.empty() || image == nullptr || faces.size() < 2 || image->bitsPerPixel != 24) {
        return false;
    }
    const cv::Mat detection = qv::cvmodel::ViewPixels(image->width, image->height, CV_8UC3,
                                                      image->rowBytes, image->pixels);
    return qv::cvmodel::Guarded([&] {
        for (auto& [key, masks] : features) {
            if (key == kWholeImageKey) {
                MeasurePicture(detection, masks[kPersonMask], faces[kWholeImageKey]);
            } else {
                FaceRecord& face = faces[key];
                MeasureFace(detection, masks[kFaceSkinMask], face);
            }
        }
        return true;
    });
}

}  // namespace qv::fd::api
