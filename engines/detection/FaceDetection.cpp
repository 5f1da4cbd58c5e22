/*
 * Runs the face detector on the detection image and turns its boxes into picture coordinates.
 * DetectFaces replaces the caller's map, adds the whole-picture record under its own key, then has
 * PlaceFaceBox scale, square and clip each face and derive its region. The picture limits come
 * from the same scale factors as the boxes and must be known before a box is placed.
 */
#include <algorithm>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/FaceDetector.h"
#include "engines/detection/FacePlacement.h"
#include "engines/detection/Guarded.h"
#include "engines/detection/Truncate.h"

namespace {

// Takes 64-bit edges so that adding margins cannot overflow before the clamp. The limits must not
// be negative, since std::clamp needs its lower bound to be no greater than the upper.
FaceRect Clip(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t limitX,
              int32_t limitY) {
    return {static_cast<int32_t>(std::clamp<int64_t>(left, 0, limitX)),
            static_cast<int32_t>(std::clamp<int64_t>(top, 0, limitY)),
            static_cast<int32_t>(std::clamp<int64_t>(right, 0, limitX)),
            static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, limitY))};
}

int32_t Scaled(int32_t value, float scale) {
    return qv::cvmodel::TruncateToInt32(static_cast<float>(value) * scale);
}

}  // namespace

void PlaceFaceBox(FaceRecord& face, float scaleX, float scaleY, int32_t limitX, int32_t limitY,
                  uint32_t margin) {
    int64_t left = Scaled(face.box.left, scaleX);
    int64_t top = Scaled(face.box.top, scaleY);
    int64_t right = Scaled(face.box.right, scaleX);
    int64_t bottom = Scaled(face.box.bottom, scaleY);
    const int64_t w = right - left;
    const int64_t h = bottom - top;
    const int64_t side = std::max(w, h);
    // Half the difference on each side: an odd difference leaves the box one pixel short.
    const int64_t dx = (side - w) / 2;
    // A box 50 wide and 21 high gets dy = 14 and ends up 49 high.
    const int64_t dy = (side - h) / 2;
    face.box = Clip(left - dx, top - dy, right + dx, bottom + dy, limitX, limitY);

    // Measured on the clipped box: a width of 50 with margin 20 adds 10 on each side.
    const int64_t mx = int64_t{face.box.right - face.box.left} * margin / 100;
    const int64_t my = int64_t{face.box.bottom - face.box.top} * margin / 100;
    face.region = Clip(face.box.left - mx, face.box.top - my, face.box.right + mx,
                       face.box.bottom + my, limitX, limitY);
}

namespace qv::fd::api {

bool helper::DetectFaces(const DetectionImage* image, uint32_t margin, FaceMap& faces) {
    if (image == nullptr || faceDetector_ == nullptr) {
        return false;
    }
    FaceMap found;
    // A detector that throws finds nothing; the map is replaced all the same.
    qv::cvmodel::Guarded([&] {
        found = faceDetector_->Detect(image->width, image->height, image->bitsPerPixel,
                                      image->rowBytes, image->pixels);
        return true;
    });
    faces = std::move(found);

    const int32_t limitX = std::max(0, Scaled(image->width, image->scaleX));
    const int32_t limitY = std::max(0, Scaled(image->height, image->scaleY));
    FaceRecord whole;
    whole.box = {0, 0, limitX, limitY};
    whole.region = whole.box;
    whole.tone = 2.0f;
    whole.index = kWholeImageKey;
    faces[kWholeImageKey] = whole;

    // Only the whole-picture record is present, so no face was found; the record stays in the map
    // although the answer is false.
    if (faces.size() <= 1) {
        return false;
    }
    for (auto& [key, face] : faces) {
        if (key != kWholeImageKey) {
            PlaceFaceBox(face, image->scaleX, image->scaleY, limitX, limitY, margin);
        }
    }
    return true;
}

}  // namespace qv::fd::api
