#pragma once
// The process-wide owner of the detection networks and the compute device, behind FaceApi.
//
// Rules all operations share: they return true on success and report nothing else; a
// missing model, bad input or anything OpenCV throws makes the operation fail, and an
// operation never loads a model itself. There is no lock: the networks keep per-call
// working state, so one thread at a time calls the operations (Instance itself may be
// called from any thread). Coordinates in face records are full-picture pixels.

#include <cstdint>
#include <memory>

#include "engines/detection/DetectionImage.h"
#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"

namespace qv::platform {
struct ResourceModule;
}

namespace qv::cvmodel {
class face_detector;
class face_features;
class human_detector;
}  // namespace qv::cvmodel

namespace qv::fd::api {

class helper {
public:
    helper();
    helper(const helper&) = delete;
    helper& operator=(const helper&) = delete;
    // Deletes the face detector, then the person detector, then the face-features model.
    virtual ~helper();

    // The process's object, destroyed at exit.
    static helper& Instance();

    void SetDevice(qv::parallel::x_device* device) { device_ = device; }
    qv::parallel::x_device* GetDevice() const { return device_; }

    // Each loads its network from the module's "MODEL" resource (301, 601, 701) once: with
    // the model loaded it succeeds at once without reading anything. A failed load leaves
    // no model behind.
    bool LoadFaceDetector(const qv::platform::ResourceModule* module);
    bool LoadFaceFeatures(const qv::platform::ResourceModule* module);
    bool LoadPersonDetector(const qv::platform::ResourceModule* module);
    // The face detector, then, when that succeeded, the face-features model.
    bool LoadFaceModels(const qv::platform::ResourceModule* module);

    qv::cvmodel::face_detector* GetFaceDetector() const { return faceDetector_.get(); }
    qv::cvmodel::human_detector* GetPersonDetector() const { return personDetector_.get(); }
    qv::cvmodel::face_features* GetFaceFeatures() const { return faceFeatures_.get(); }

    // Replaces faces with the detected faces (keys 0 .. 6, decreasing score; box squared,
    // region grown by margin percent) and the whole-image entry; false when no face was
    // found (only the whole-image entry is left) or without image or detector.
    bool DetectFaces(const DetectionImage* image, uint32_t margin, FaceMap& faces);
    // The eleven face masks of every face, at 1 / divisor of the picture size. Every mask is
    // allocated (all zero where the network gave nothing); false when any face's inference
    // failed, with fewer than two face map entries, without image, device or model.
    bool SegmentFaceFeatures(const DetectionImage* image, const FaceMap& faces, float divisor,
                             FaceFeatureData& features);
    // The four person masks under key -1, at the detection image's size (divisor unused).
    // Allocated even when the inference fails, which makes the operation fail.
    bool DetectPersons(const DetectionImage* image, const FaceMap& faces, float divisor,
                       FaceFeatureData& features);
    // Brightness stretch of the picture inside and outside person mask 13, and the tone of
    // every face from mask 2.
    bool MeasureFaceColors(const DetectionImage* image, FaceMap& faces, FaceFeatureData& features);
    // Tilt of every face from mask 6 and the corner lists of masks 6 and 4.
    bool AlignFaces(FaceFeatureData& features, FaceMap& faces);

private:
    bool SegmentOneFace(const DetectionImage& image, const FaceRecord& face, float divisor,
                        FaceFeatureData& features);
    bool SegmentPersons(const DetectionImage& image, int64_t index, FaceFeatureData& features);

    qv::parallel::x_device* device_ = nullptr;
    std::unique_ptr<qv::cvmodel::face_detector> faceDetector_;
    std::unique_ptr<qv::cvmodel::human_detector> personDetector_;
    std::unique_ptr<qv::cvmodel::face_features> faceFeatures_;
};

}  // namespace qv::fd::api
