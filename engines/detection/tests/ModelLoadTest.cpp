/*
 * Follows a network from a resource module to a loaded model: finding and checking the bytes,
 * deciphering the head, and building the network behind a helper. The first tests call
 * LoadModelResource directly on modules made by hand; most of the later ones go through a helper,
 * whose getter returns null until the load has succeeded. A failed load may be repeated with good
 * bytes. A successful one is kept, so later load calls return true without needing a module.
 */
#include <gtest/gtest.h>

#include "engines/detection/DetectionHelper.h"
#include "engines/detection/FaceDetector.h"
#include "engines/detection/FaceFeatures.h"
#include "engines/detection/HumanDetector.h"
#include "engines/detection/ModelCoding.h"
#include "engines/detection/ModelResource.h"
#include "engines/detection/tests/DetectionTestSupport.h"
#include "platform/resources/ResourceModule.h"

namespace {

using detection_test::HandModule;
using qv::cvmodel::Fnv1a64;
using qv::cvmodel::LoadModelResource;

const qv::platform::ResourceModule* Shipped() {
    return qv::platform::CurrentResourceModule();
}

// Returns a copy, so a test can damage the bytes without touching the shipped module.
std::vector<uint8_t> StoredResource(int id) {
    auto stored = qv::platform::FindResource(Shipped(), "MODEL", id);
    return {stored.begin(), stored.end()};
}

TEST(LoadModelResource, CopiesAndDecipheresTheHead) {
    std::vector<uint8_t> plain(10000);
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<uint8_t>(i * 7);
    }
    std::vector<uint8_t> stored = plain;
    // Since the cipher is its own inverse, decoding the plain head produces the stored form. Only
    // 8192 of the 10000 bytes are passed through it; the last 1808 show that bytes after the head
    // are loaded as they are.
    const auto head = qv::cvmodel::DecodeModelHead(stored.data(), 8192);
    std::copy(head.begin(), head.end(), stored.begin());
    const HandModule module("MODEL", 301, stored);

    std::vector<uint8_t> bytes = {1, 2, 3};
    // The digest is taken over the stored bytes, before deciphering, so the same value serves both
    // decode lengths. The three bytes already in the vector are replaced, not appended to.
    ASSERT_TRUE(LoadModelResource(module.get(), 301, "MODEL", bytes, 8192, Fnv1a64(stored)));
    EXPECT_EQ(bytes, plain);
    ASSERT_TRUE(LoadModelResource(module.get(), 301, "MODEL", bytes, 0, Fnv1a64(stored)));
    EXPECT_EQ(bytes, stored) << "decode length 0 keeps the bytes as stored";
}

TEST(LoadModelResource, RefusesWithoutTouchingTheBytes) {
    const std::vector<uint8_t> stored(100, 9);
    const HandModule module("MODEL", 701, stored);
    const uint64_t digest = Fnv1a64(stored);
    struct Case {
        const qv::platform::ResourceModule* module;
        int32_t id;
        const char* type;
        size_t decodeLength;
        uint64_t digest;
        const char* why;
    };
    // Each row departs in one point from a call that would succeed, so every refusal has a single
    // cause. With 100 stored bytes, 101 is the smallest decode length that is too long.
    const Case cases[] = {
        {nullptr, 701, "MODEL", 0, digest, "null module"},
        {module.get(), 701, "", 0, digest, "empty type"},
        {module.get(), 702, "MODEL", 0, digest, "missing id"},
        {module.get(), 701, "PNG", 0, digest, "other type"},
        {module.get(), 701, "MODEL", 0, digest ^ 1, "digest differs"},
        {module.get(), 701, "MODEL", 101, digest, "shorter than the decode length"},
    };
    for (const Case& c : cases) {
        // The marker byte shows whether a refused load wrote to the caller's vector.
        std::vector<uint8_t> bytes = {5};
        EXPECT_FALSE(LoadModelResource(c.module, c.id, c.type, bytes, c.decodeLength, c.digest))
            << c.why;
        EXPECT_EQ(bytes, std::vector<uint8_t>{5}) << c.why;
    }
    std::vector<uint8_t> bytes;
    // The lower-case type finds the resource too, so the type is matched without regard to case.
    EXPECT_TRUE(LoadModelResource(module.get(), 701, "model", bytes, 100, digest))
        << "a resource exactly as long as the decode length";

    const std::vector<uint8_t> empty;
    const HandModule emptyModule("MODEL", 701, empty);
    // The digest passed is the right one for zero bytes, so it is the emptiness of the resource
    // that makes the load fail.
    EXPECT_FALSE(LoadModelResource(emptyModule.get(), 701, "MODEL", bytes, 0, Fnv1a64(empty)));
}

TEST(ModelLoading, ShippedModelsLoadOnceAndStayLoaded) {
    qv::fd::api::helper helper;
    ASSERT_TRUE(helper.LoadFaceDetector(Shipped()));
    ASSERT_TRUE(helper.LoadFaceFeatures(Shipped()));
    ASSERT_TRUE(helper.LoadPersonDetector(Shipped()));
    // Kept for the comparison at the end: an equal pointer shows that loading again did not
    // replace the model, so a pointer taken earlier stays usable.
    auto* detector = helper.GetFaceDetector();
    EXPECT_EQ(detector->GetThresholds().score, 0.4f);
    EXPECT_EQ(detector->GetThresholds().confidence, 0.5f);
    EXPECT_EQ(detector->GetThresholds().faceLimit, 5);
    EXPECT_EQ(detector->GetSettings().inputWidth, 256);
    EXPECT_EQ(helper.GetFaceFeatures()->GetSettings().classCount, 11);
    EXPECT_EQ(helper.GetPersonDetector()->GetSettings().classCount, 4);

    // Loaded models read no resource again: a null module would fail any reading.
    EXPECT_TRUE(helper.LoadFaceDetector(nullptr));
    EXPECT_TRUE(helper.LoadFaceFeatures(nullptr));
    EXPECT_TRUE(helper.LoadPersonDetector(nullptr));
    EXPECT_EQ(helper.GetFaceDetector(), detector);
}

TEST(ModelLoading, DamagedPersonModelStaysUnloadedAndFacesStillLoad) {
    std::vector<uint8_t> damaged = StoredResource(701);
    ASSERT_FALSE(damaged.empty());
    // One flipped bit is enough to change the digest. For a given byte each FNV-1a step is
    // reversible, so two inputs of equal length that differ in a single byte never hash alike.
    damaged[damaged.size() / 2] ^= 0x01;
    const HandModule module("MODEL", 701, damaged);

    qv::fd::api::helper helper;
    EXPECT_FALSE(helper.LoadPersonDetector(module.get()));
    EXPECT_EQ(helper.GetPersonDetector(), nullptr);
    EXPECT_TRUE(helper.LoadFaceDetector(Shipped()));
    EXPECT_TRUE(helper.LoadPersonDetector(Shipped())) << "a later load with good bytes works";
}

TEST(ModelLoading, DamagedOrMissingFaceModelsStayUnloaded) {
    std::vector<uint8_t> damaged = StoredResource(301);
    damaged[100] ^= 0x80;
    const HandModule module("MODEL", 301, damaged);
    qv::fd::api::helper helper;
    EXPECT_FALSE(helper.LoadFaceDetector(module.get()));
    EXPECT_FALSE(helper.LoadFaceFeatures(module.get())) << "no resource 601 in this module";
    EXPECT_EQ(helper.GetFaceDetector(), nullptr);
    EXPECT_EQ(helper.GetFaceFeatures(), nullptr);
    EXPECT_FALSE(helper.LoadFaceDetector(nullptr));
}

// The face-features model is loaded only after the face detector loaded.
TEST(ModelLoading, FaceModelsNeedTheDetectorFirst) {
    // This module could supply the features network, so a null features model afterwards shows
    // that LoadFaceModels stopped at the missing detector.
    const std::vector<uint8_t> features = StoredResource(601);
    const HandModule onlyFeatures("MODEL", 601, features);
    qv::fd::api::helper helper;
    EXPECT_FALSE(helper.LoadFaceModels(onlyFeatures.get()));
    EXPECT_EQ(helper.GetFaceFeatures(), nullptr) << "not attempted without the detector";
    EXPECT_TRUE(helper.LoadFaceModels(Shipped()));
    EXPECT_NE(helper.GetFaceFeatures(), nullptr);
}

TEST(ModelLoading, ModelsWithoutSettingsOrBytesBuildNothing) {
    qv::cvmodel::model noKind(StoredResource(701));
    EXPECT_FALSE(noKind.Load()) << "kind 4 builds no network";
    EXPECT_FALSE(noKind.HasNetwork());

    // Load reports failures by its return value, here for no bytes at all and below for bytes that
    // are no network; an exception leaving it would fail the test.
    qv::cvmodel::face_detector noBytes({});
    EXPECT_FALSE(noBytes.Load());

    qv::cvmodel::face_features garbage(std::vector<uint8_t>(5000, 0x5A));
    EXPECT_FALSE(garbage.Load()) << "what the reader throws ends as a failure";
    EXPECT_FALSE(garbage.HasNetwork());
}

}  // namespace
