#pragma once
// The door to face and person detection for the portrait product. FaceApi has no state:
// every operation forwards to the process-wide qv::fd::api::helper, whose rules apply
// (DetectionHelper.h): true is success, failures are reported by the result only, and the
// operations run on one thread at a time.
//
// Order of use while preparing an image: SetDevice, LoadFaceModels, LoadPersonModel; then,
// with an empty face map, DetectFaces; then, with empty feature data, SegmentFaceFeatures,
// DetectPersons, MeasureFaceColors and AlignFaces.

#include <cstdint>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/DetectionImage.h"
#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"

namespace qv::platform {
struct ResourceModule;
}

class FaceApi {
public:
    // Stores the device on which mask images are made; answers the helper.
    qv::fd::api::helper* SetDevice(qv::parallel::x_device* device);
    // The face detector (resource 301), then, when that loaded, the face-features model
    // (601). Models loaded before count as success without reading anything.
    bool LoadFaceModels(const qv::platform::ResourceModule* module);
    // The person detector (resource 701).
    bool LoadPersonModel(const qv::platform::ResourceModule* module);

    bool IsEmpty(const FaceMap& faces) const { return faces.empty(); }
    bool IsEmpty(const FaceFeatureData& features) const { return features.empty(); }

    bool DetectFaces(const DetectionImage* image, uint32_t margin, FaceMap& faces);
    bool SegmentFaceFeatures(const DetectionImage* image, const FaceMap& faces, float divisor,
                             FaceFeatureData& features);
    bool DetectPersons(const DetectionImage* image, const FaceMap& faces, float divisor,
                       FaceFeatureData& features);
    bool MeasureFaceColors(const DetectionImage* image, FaceMap& faces, FaceFeatureData& features);
    bool AlignFaces(FaceFeatureData& features, FaceMap& faces);
};

// The one instance.
FaceApi* GetFaceApi();
