/*
 * Loads the three detection networks from a module's resources and keeps them for the process.
 * Each load returns at once if its slot is filled; otherwise it reads the bytes with their digest,
 * restores them where needed and hands them to Install. Install fills the slot only after the
 * network has loaded, so a failed load leaves it empty and can be tried again. There is no lock
 * around the slots.
 */
#include "engines/detection/DetectionHelper.h"

#include "ModelDigests.h"
#include "engines/detection/FaceDetector.h"
#include "engines/detection/FaceFeatures.h"
#include "engines/detection/Guarded.h"
#include "engines/detection/HumanDetector.h"
#include "engines/detection/ModelCoding.h"
#include "engines/detection/ModelResource.h"

namespace qv::fd::api {

namespace {

constexpr std::string_view kModelType = "MODEL";
constexpr int32_t kFaceDetectorId = 301;
constexpr int32_t kFaceFeaturesId = 601;
constexpr int32_t kPersonDetectorId = 701;

// Makes the model from the restored bytes and loads it; the model is kept only when that
// succeeds.
template <typename Model>
bool Install(std::unique_ptr<Model>& slot, std::vector<uint8_t> bytes) {
    auto model = std::make_unique<Model>(std::move(bytes));
    // On failure the local pointer deletes the half-made model and the slot is not touched.
    if (!qv::cvmodel::Guarded([&] { return model->Load(); })) {
        return false;
    }
    slot = std::move(model);
    return true;
}

// The face detector and the face-features model: deciphered head, digest as stored.
template <typename Model>
bool LoadEnciphered(std::unique_ptr<Model>& slot, const qv::platform::ResourceModule* module,
                    int32_t id, uint64_t digest) {
    // Checked before the module is looked at, so once the model is loaded the module argument no
    // longer matters.
    if (slot != nullptr) {
        return true;
    }
    std::vector<uint8_t> bytes;
    return qv::cvmodel::LoadModelResource(module, id, kModelType, bytes,
                                          qv::cvmodel::kModelHeadLength, digest) &&
           Install(slot, std::move(bytes));
}

}  // namespace

helper::helper() = default;

// Explicit because members would otherwise go in reverse order of declaration, the face-features
// model first. The destructor also has to stand here, where the model classes are complete; the
// header only declares them.
helper::~helper() {
    faceDetector_.reset();
    personDetector_.reset();
    faceFeatures_.reset();
}

helper& helper::Instance() {
    // Made on the first call; the language guarantees a single construction even when threads
    // arrive together.
    static helper instance;
    return instance;
}

bool helper::LoadFaceDetector(const qv::platform::ResourceModule* module) {
    return LoadEnciphered(faceDetector_, module, kFaceDetectorId, qv::cvmodel::kFaceDetectorDigest);
}

bool helper::LoadFaceFeatures(const qv::platform::ResourceModule* module) {
    return LoadEnciphered(faceFeatures_, module, kFaceFeaturesId, qv::cvmodel::kFaceFeaturesDigest);
}

bool helper::LoadFaceModels(const qv::platform::ResourceModule* module) {
    // If the second load fails, the face detector stays loaded, and a repeated call retries only
    // the face-features model.
    return LoadFaceDetector(module) && LoadFaceFeatures(module);
}

bool helper::LoadPersonDetector(const qv::platform::ResourceModule* module) {
    if (personDetector_ != nullptr) {
        return true;
    }
    std::vector<uint8_t> bytes;
    // The order of the chain matters: a head length of 0 is passed, the bytes are then unscrambled
    // in place, and only after that may Install move them into the model.
    return qv::cvmodel::LoadModelResource(module, kPersonDetectorId, kModelType, bytes, 0,
                                          qv::cvmodel::kPersonDetectorDigest) &&
           qv::cvmodel::UnscramblePersonModel(bytes.data(), bytes.size(),
                                              qv::cvmodel::kPersonBlockTable,
                                              qv::cvmodel::kPersonTrailer) &&
           Install(personDetector_, std::move(bytes));
}

}  // namespace qv::fd::api
