/*
 * Passes each detection call straight to the one shared helper and hands back its result, adding
 * no checks or state of its own.
 */
#include "engines/detection/FaceApi.h"

namespace {

qv::fd::api::helper& Helper() {
    return qv::fd::api::helper::Instance();
}

}  // namespace

FaceApi* GetFaceApi() {
    // Built once, on the first call, even if several threads arrive together, and kept until the
    // program ends; callers must not delete it.
    static FaceApi api;
    return &api;
}

// The device is stored before the helper is returned, so the caller can go on using the helper
// directly; the pointer is borrowed, not owned.
qv::fd::api::helper* FaceApi::SetDevice(qv::parallel::x_device* device) {
    Helper().SetDevice(device);
    return &Helper();
}

bool FaceApi::LoadFaceModels(const qv::platform::ResourceModule* module) {
    return Helper().LoadFaceModels(module);
}

bool FaceApi::LoadPersonModel(const qv::platform::ResourceModule* module) {
    return Helper().LoadPersonDetector(module);
}

bool FaceApi::DetectFaces(const DetectionImage* image, uint32_t margin, FaceMap& faces) {
    return Helper().DetectFaces(image, margin, faces);
}

bool FaceApi::SegmentFaceFeatures(const DetectionImage* image, const FaceMap& faces, float divisor,
                                  FaceFeatureData& features) {
    return Helper().SegmentFaceFeatures(image, faces, divisor, features);
}

bool FaceApi::DetectPersons(const DetectionImage* image, const FaceMap& faces, float divisor,
                            FaceFeatureData& features) {
    return Helper().DetectPersons(image, faces, divisor, features);
}

bool FaceApi::MeasureFaceColors(const DetectionImage* image, FaceMap& faces,
                                FaceFeatureData& features) {
    return Helper().MeasureFaceColors(image, faces, features);
}

bool FaceApi::AlignFaces(FaceFeatureData& features, FaceMap& faces) {
    return Helper().AlignFaces(features, faces);
}
